// Fixtures for the work-area tests: a prepared work area that cleans itself
// up, a static part placed into it exactly as source set-up places one, the
// inverse transform that turns the static-part spectrum S5 into a block, and
// the direct linear convolution the results are checked against.
#ifndef TEST_WORK_AREA_SUPPORT_H
#define TEST_WORK_AREA_SUPPORT_H

#include "engine_test_support.h"
#include "synthetic_hrtf.h"
#include "zqengine_internal.h"
#include "engine_status_assertions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace engine_test {

// A room configuration with a small image lattice (max_order 4) for block
// size n and response length l.
inline zqengine_config room_config(int32_t n, int32_t l) {
  zqengine_config cfg = valid_config();
  cfg.block_size = n;
  cfg.response_length = l;
  cfg.max_order = 4;
  cfg.split_order = 1;
  cfg.top_order = 4;
  return cfg;
}

// Two directions are enough: these tests read only the set's sizes and tag.
inline std::unique_ptr<SyntheticHrtf> small_hrtf(int32_t hrir_length) {
  return std::make_unique<SyntheticHrtf>(48000, hrir_length,
                                         std::vector<SyntheticDirection>{{0, 0, 3, 5}, {90, 0, 1, 9}}, 2);
}

// A work area prepared for cfg, optionally from a pool, released at the end
// of the test whatever the test did to the configuration.
class PreparedWorkArea {
 public:
  PreparedWorkArea(const zqengine_config& config, int32_t hrir_length, bool use_pool = false)
      : cfg(config), hrtf_(small_hrtf(hrir_length)) {
    std::memset(&work, 0, sizeof work);
    float* pool = nullptr;
    if (use_pool) {
      uint32_t size = 0;
      query_status = _zqengine_query_work_area_mempool_size(&cfg, hrtf_->get(), &size);
      pool_.assign(size / sizeof(float) + 1, 0.0f);
      pool = pool_.data();
    }
    status = _zqengine_prepare_work_area(&cfg, &work, hrtf_->get(), pool);
  }
  ~PreparedWorkArea() {
    if (work.kind_tag == ZQENGINE_TAG_WORK_AREA) {
      EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
    }
  }
  PreparedWorkArea(const PreparedWorkArea&) = delete;
  PreparedWorkArea& operator=(const PreparedWorkArea&) = delete;

  zqengine_hrtf_data* hrtf() { return hrtf_->get(); }

  zqengine_config cfg;
  zqengine_work_area work;
  int32_t status = ZQENGINE_ERR_PROCESSING;
  int32_t query_status = ZQENGINE_OK;

 private:
  std::unique_ptr<SyntheticHrtf> hrtf_;
  std::vector<float> pool_;
};

// The tail-bank record header a configuration's static part is stored
// under: sizes, orders, room size and each wall's first-band coefficient.
inline zqengine_tail_record tail_header_for(const zqengine_config& cfg) {
  zqengine_tail_record header;
  std::memset(&header, 0, sizeof header);
  header.block_size = cfg.block_size;
  header.response_length = cfg.response_length;
  header.split_order = cfg.split_order;
  header.top_order = cfg.top_order;
  for (int axis = 0; axis < 3; ++axis) header.room_size[axis] = static_cast<float>(cfg.geometry.room_size[axis]);
  for (int wall = 0; wall < ZQENGINE_WALL_COUNT; ++wall) {
    header.wall_coefficients[wall] = static_cast<float>(cfg.wall_reflectance[wall][0]);
  }
  return header;
}

// Places a forward-time binaural response (L samples per ear) into the static
// part the way source set-up does: the response is held time-reversed
// (element L-1-t holds time t); stored partition j (elements jN..jN+N-1) is
// written at frame points (N + 1 + i) mod 2N, left in the real part and right
// in the imaginary part, transformed forward into support_spectra[j];
// support_present[k] marks forward-time partitions k with content. Uses its
// own transform, not the work area's, so the engine's layout is checked
// against this independent one.
inline void place_static_part(zqengine_work_area& work, const std::vector<float>& left,
                              const std::vector<float>& right) {
  const int32_t n = work.block_size, l = work.response_length, p = work.response_partitions;
  std::vector<float> reversed_left(l), reversed_right(l);
  for (int32_t t = 0; t < l; ++t) {
    reversed_left[l - 1 - t] = left[t];
    reversed_right[l - 1 - t] = right[t];
  }
  zqengine_complex* frame = static_cast<zqengine_complex*>(fftwf_malloc(sizeof(zqengine_complex) * 2 * n));
  zqengine_complex* spectrum = static_cast<zqengine_complex*>(fftwf_malloc(sizeof(zqengine_complex) * 2 * n));
  fftwf_plan plan = _fft_plan_dft_1d(2 * n, frame, spectrum, FFTW_FORWARD);
  for (int32_t j = 0; j < p; ++j) {
    std::memset(frame, 0, sizeof(zqengine_complex) * 2 * n);
    for (int32_t i = 0; i < n; ++i) {
      frame[(n + 1 + i) % (2 * n)][0] = reversed_left[j * n + i];
      frame[(n + 1 + i) % (2 * n)][1] = reversed_right[j * n + i];
    }
    fftwf_execute(plan);
    std::memcpy(work.support_spectra[j], spectrum, sizeof(zqengine_complex) * 2 * n);
  }
  for (int32_t k = 0; k < p; ++k) {
    bool content = false;
    for (int32_t t = k * n; t < (k + 1) * n; ++t) content = content || left[t] != 0.0f || right[t] != 0.0f;
    work.support_present[k] = content ? 1 : 0;
  }
  _fft_destroy_plan(&plan);
  fftwf_free(frame);
  fftwf_free(spectrum);
}

// The static part's contribution to the current block, as rendering takes it
// from S5: backward transform S5 -> S4, left = real part of point N + p, right
// = minus the imaginary part, both divided by 2N.
inline void static_block_output(zqengine_work_area& work, float* left, float* right) {
  const int32_t n = work.block_size;
  fftwf_execute(work.plan_s5_to_s4);
  const zqengine_complex* s4 = work.scratch_spectra[4];
  const float scale = 1.0f / (2.0f * n);
  for (int32_t p = 0; p < n; ++p) {
    left[p] = s4[n + p][0] * scale;
    right[p] = -s4[n + p][1] * scale;
  }
}

// y[t] = gain * sum over m of x[t - m] h[m], in double, for t < x.size().
inline std::vector<double> direct_convolution(const std::vector<float>& x, const std::vector<float>& h, double gain) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t m = 0; m < h.size(); ++m) {
    if (h[m] == 0.0f) continue;
    for (size_t t = m; t < x.size(); ++t) y[t] += static_cast<double>(x[t - m]) * h[m];
  }
  for (double& v : y) v *= gain;
  return y;
}

// Largest |a - b| over the largest |b|: the relative error of a whole signal.
inline double relative_error(const std::vector<float>& a, const std::vector<double>& b) {
  double error = 0.0, peak = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    error = std::max(error, std::fabs(a[i] - b[i]));
    peak = std::max(peak, std::fabs(b[i]));
  }
  return peak > 0.0 ? error / peak : error;
}

inline std::vector<float> noise(size_t count, unsigned seed, float scale = 1.0f) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> uniform(-scale, scale);
  std::vector<float> result(count);
  for (float& v : result) v = uniform(generator);
  return result;
}

}  // namespace engine_test

#endif  // TEST_WORK_AREA_SUPPORT_H
