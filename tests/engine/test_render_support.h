// Fixtures for the block-rendering tests: an engine instance driven exactly
// as the plug-in drives one (set-up once, then submit, support and produce
// for every block) and the plug-in's configurations of its room and direct
// instances. Noise, relative errors and direct convolution come from the
// work-area fixtures; prepared HRTF sets, hashes and the generated bank from
// the HRTF set fixtures.
#ifndef TEST_RENDER_SUPPORT_H
#define TEST_RENDER_SUPPORT_H

#include "test_hrtf_support.h"
#include "test_work_area_support.h"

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
    if (work.kind_tag == ZQENGINE_TAG_WORK_AREA) _zqengine_cleanup_work_area(&cfg, &work);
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

// --- The plug-in's configurations (room rebuild) -------------------------------

// Frame length N = 256 x floor(rate / 44100).
inline int32_t plugin_frame(int32_t rate) { return 256 * (rate / 44100); }

// Room instance, both qualities, for a room of width x length x height
// metres whose six walls all reflect `wall`.
inline zqengine_config plugin_room_config(int32_t rate, bool high_quality, double width, double length,
                                          double height, double wall) {
  const int32_t n = plugin_frame(rate);
  zqengine_config cfg;
  std::memset(&cfg, 0, sizeof cfg);
  cfg.block_size = n;
  cfg.split_order = 1;
  cfg.top_order = 48;
  cfg.max_order = 48;
  cfg.response_length = n * (4 * rate / n + 1);
  cfg.room_mode = 1;
  cfg.interpolate_direct = high_quality ? 1 : 0;
  cfg.listener_pose_mode = 2;
  cfg.distance_softening = 1.0;
  cfg.max_distance = 3.08567758e16;
  cfg.exhq_output = high_quality ? 1 : 0;
  cfg.direct_gain = 1.0;
  cfg.delay_jitter = 0.1;
  cfg.tail_shelf_gain = 0.0;
  cfg.tail_shelf_frequency = 20.01;
  cfg.geometry.room_size[0] = width;
  cfg.geometry.room_size[1] = length;
  cfg.geometry.room_size[2] = height;
  const double standard_source[3] = {0.125, 0.5, 0.275}, standard_listener[3] = {0.575, 0.68, -0.145};
  const double high_listener[3] = {0.00018, 0.00001, -0.00003};
  for (int axis = 0; axis < 3; ++axis) {
    cfg.geometry.source_position[axis] = high_quality ? 0.0 : standard_source[axis];
    cfg.geometry.listener_position[axis] = high_quality ? high_listener[axis] : standard_listener[axis];
  }
  for (auto& coefficients : cfg.wall_reflectance) std::fill(std::begin(coefficients), std::end(coefficients), wall);
  std::fill(std::begin(cfg.order_gain), std::end(cfg.order_gain), 1.0);
  if (!high_quality) {
    cfg.order_gain[0] = 0.0;
    cfg.order_gain[1] = static_cast<double>(0.5012f);
    cfg.order_gain[2] = static_cast<double>(0.7079f);
  }
  cfg.support_gain = 1.0;  // written by the audio callback before every frame
  return cfg;
}

// Direct instance (standard quality only): a free field, sample by sample.
inline zqengine_config plugin_direct_config(int32_t rate) {
  const int32_t n = plugin_frame(rate);
  zqengine_config cfg;
  std::memset(&cfg, 0, sizeof cfg);
  cfg.block_size = n;
  cfg.split_order = 1;
  cfg.top_order = 1;
  cfg.max_order = 1;
  cfg.response_length = 16 * n;
  cfg.room_mode = 0;
  cfg.interpolate_direct = 1;
  cfg.listener_pose_mode = 0;
  cfg.crossfade_length = n < 256 ? 3 * n / 4 : 192;
  cfg.exhq_output = 1;
  cfg.direct_gain = 1.0;
  for (double& size : cfg.geometry.room_size) size = 3.08567758e16;
  return cfg;
}

}  // namespace engine_test

#endif  // TEST_RENDER_SUPPORT_H
