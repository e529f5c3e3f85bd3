// Fixtures for the block-rendering tests: an engine instance driven exactly
// as the plug-in drives one (set-up once, then submit, support and produce
// for every block); the plug-in's instances are configured by
// plugin_instance_configs.h. Noise, relative errors and direct convolution come from the
// work-area fixtures; prepared HRTF sets, hashes and the generated bank from
// the HRTF set fixtures.
#ifndef TEST_RENDER_SUPPORT_H
#define TEST_RENDER_SUPPORT_H

#include "plugin_instance_configs.h"
#include "test_hrtf_support.h"
#include "test_work_area_support.h"
#include "engine_status_assertions.h"
#include "zqengine_internal.h"  // kernel sets

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine_test {

// One prepared work area with its configuration; every call goes through
// the public entry points. The HRTF set (and hash) belong to the caller.
class RenderRig {
 public:
  RenderRig(const zqengine_config& config, const zqengine_hrtf_data* hrtf, float* pool = nullptr)
      : cfg(config), hrtf_(hrtf) {
    std::memset(&work, 0, sizeof work);
    status = _zqengine_prepare_work_area(&cfg, &work, hrtf, pool);
  }
  ~RenderRig() {
    if (work.kind_tag == ZQENGINE_TAG_WORK_AREA) {
      EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
    }
  }
  RenderRig(const RenderRig&) = delete;
  RenderRig& operator=(const RenderRig&) = delete;

  int32_t setup(const void* bank = nullptr, int32_t bank_size = 0) {
    return _zqengine_setup_source(&cfg, &work, hrtf_, bank, bank_size);
  }

  // Submit, support and produce one block; returns the first failing status.
  int32_t block(const float* input, float* left, float* right, const zqengine_hrtf_hash* hash = nullptr,
                zqengine_info* info = nullptr) {
    int32_t s = _zqengine_submit_idata(&cfg, &work, input);
    if (s == ZQENGINE_OK) s = _zqengine_produce_support(&cfg, &work);
    if (s == ZQENGINE_OK) s = _zqengine_produce_odata(&cfg, &work, hrtf_, hash, left, right, info);
    return s;
  }

  // Renders the input (a whole number of blocks) and appends both ears;
  // returns the number of blocks that did not render with status OK.
  int32_t run(const std::vector<float>& input, const zqengine_hrtf_hash* hash = nullptr) {
    const int32_t n = cfg.block_size;
    std::vector<float> l(n), r(n);
    int32_t failures = 0;
    for (size_t start = 0; start + n <= input.size(); start += n) {
      failures += block(input.data() + start, l.data(), r.data(), hash) != ZQENGINE_OK;
      left.insert(left.end(), l.begin(), l.end());
      right.insert(right.end(), r.begin(), r.end());
    }
    return failures;
  }

  void set_source(double x, double y, double z) {
    cfg.geometry.source_position[0] = x;
    cfg.geometry.source_position[1] = y;
    cfg.geometry.source_position[2] = z;
  }

  zqengine_config cfg;
  zqengine_work_area work;
  int32_t status = ZQENGINE_ERR_PROCESSING;
  std::vector<float> left, right;

 private:
  const zqengine_hrtf_data* hrtf_;
};

// Puts the kernel set chosen at load back at the end of a test that forced one.
struct KernelSetRestorer {
  KernelSetRestorer() = default;
  KernelSetRestorer(const KernelSetRestorer&) = delete;
  KernelSetRestorer& operator=(const KernelSetRestorer&) = delete;
  ~KernelSetRestorer() { _use_best_kernel_set(); }
};

inline std::vector<float> impulse_signal(size_t count, size_t at = 0, float value = 1.0f) {
  std::vector<float> signal(count, 0.0f);
  signal[at] = value;
  return signal;
}

inline std::vector<double> widen(const std::vector<float>& a) { return std::vector<double>(a.begin(), a.end()); }

inline double peak_of(const std::vector<float>& a, size_t from = 0, size_t to = SIZE_MAX) {
  double peak = 0.0;
  for (size_t i = from; i < a.size() && i < to; ++i) peak = std::max(peak, std::fabs(static_cast<double>(a[i])));
  return peak;
}

}  // namespace engine_test

#endif  // TEST_RENDER_SUPPORT_H
