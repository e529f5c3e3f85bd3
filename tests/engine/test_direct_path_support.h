// Fixtures for the sample-by-sample direct path tests: a room work area with
// exhq_output set over a synthetic HRTF set, driven block by block the way
// block rendering drives it (geometry snapshots and gains carried from block
// to block), and the references the output is checked against.
#ifndef TEST_DIRECT_PATH_SUPPORT_H
#define TEST_DIRECT_PATH_SUPPORT_H

#include "test_work_area_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace engine_test {

constexpr int32_t kRate = 48000;

// Four horizontal directions and the poles; each direction's responses are
// impulses at its own onsets, so which pair was chosen shows in the timing.
inline std::vector<SyntheticDirection> compass(int front_onset = 20) {
  return {{0, 0, front_onset, front_onset},
          {90, 0, 30, 10},
          {180, 0, 25, 25},
          {270, 0, 10, 30},
          {0, 90, 40, 40},
          {0, -90, 45, 45}};
}

// Index of the first sample in [from, end) that is not exactly 0, or -1.
inline long first_sound(const std::vector<float>& samples, size_t from = 0) {
  for (size_t t = from; t < samples.size(); ++t) {
    if (samples[t] != 0.0f) return static_cast<long>(t);
  }
  return -1;
}

// A prepared room work area (exhq_output 1) and its HRTF set. Each block()
// call submits N input samples and renders the direct path as block
// rendering does: the first block starts from its own geometry and gain 1;
// afterwards the previous block's geometry and gain carry over.
class DirectPathRig {
 public:
  DirectPathRig(int32_t block_size, int32_t response_length, std::vector<SyntheticDirection> directions,
                int32_t hrir_length = 256)
      : hrtf_(std::make_unique<SyntheticHrtf>(kRate, hrir_length, std::move(directions))) {
    cfg = valid_config();
    cfg.block_size = block_size;
    cfg.response_length = response_length;
    cfg.max_order = 2;
    cfg.split_order = 1;
    cfg.top_order = 2;
    cfg.exhq_output = 1;
    cfg.distance_softening = 0.0;
    cfg.min_distance = 0.1;
    cfg.geometry.room_size[0] = 20.0;
    cfg.geometry.room_size[1] = 20.0;
    cfg.geometry.room_size[2] = 10.0;
    set_source(0.0, -3.43, 0.0);
    std::memset(&work, 0, sizeof work);
    status = _zqengine_prepare_work_area(&cfg, &work, hrtf_->get(), nullptr);
  }
  ~DirectPathRig() {
    if (work.kind_tag == ZQENGINE_TAG_WORK_AREA) {
      EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
    }
  }
  DirectPathRig(const DirectPathRig&) = delete;
  DirectPathRig& operator=(const DirectPathRig&) = delete;

  void set_source(double x, double y, double z) {
    cfg.geometry.source_position[0] = x;
    cfg.geometry.source_position[1] = y;
    cfg.geometry.source_position[2] = z;
  }

  SyntheticHrtf& hrtf() { return *hrtf_; }
  int32_t n() const { return cfg.block_size; }

  // Submits input and renders one block with this block's distance fade;
  // appends both ears to left/right.
  void block(const float* input, float fade = 1.0f) {
    ASSERT_STATUS(_zqengine_submit_idata(&cfg, &work, input), ZQENGINE_OK);
    if (work.snapshot_taken == 0) {
      *work.previous_geometry = *work.current_geometry;
      work.snapshot_taken = 1;
    }
    work.current_gain = fade;
    if (work.started == 0) work.previous_gain = 1.0f;
    _produce_eXHQ_output(&cfg, &work, hrtf_->get());
    left.insert(left.end(), work.extra_left, work.extra_left + n());
    right.insert(right.end(), work.extra_right, work.extra_right + n());
    *work.previous_geometry = *work.current_geometry;
    work.previous_gain = work.current_gain;
    work.started = 1;
  }

  // Runs the whole signal through, block by block, with the source still.
  void run(const std::vector<float>& input) {
    for (size_t start = 0; start + n() <= input.size(); start += n()) block(input.data() + start);
  }

  zqengine_config cfg;
  zqengine_work_area work;
  int32_t status = ZQENGINE_ERR_PROCESSING;
  std::vector<float> left, right;

 private:
  std::unique_ptr<SyntheticHrtf> hrtf_;
};

// out[t] = gain x sum over m of head[m] x in[t - delay - m], in double.
inline std::vector<double> delayed_fir(const std::vector<float>& in, int delay, const std::vector<float>& head,
                                       double gain) {
  std::vector<double> out(in.size(), 0.0);
  for (size_t t = 0; t < in.size(); ++t) {
    for (size_t m = 0; m < head.size(); ++m) {
      const long source = static_cast<long>(t) - delay - static_cast<long>(m);
      if (source >= 0) out[t] += gain * head[m] * in[source];
    }
  }
  return out;
}

constexpr double kPi = 3.14159265358979323846;

inline double exact_sinc(double u) { return u == 0.0 ? 1.0 : std::sin(kPi * u) / (kPi * u); }

// The table's value at u: entry trunc((u + 25) x 1000) computed in float,
// as the table is read, but the sinc itself in double.
inline double table_sinc(float u) {
  const int entry = static_cast<int>((u + 25.0f) * 1000.0f);
  return exact_sinc(entry / 1000.0 - 25.0);
}

// The fractional-delay read written out from its definition (u = position -
// k in float), in double, taps outside the written part of the ring left
// out; `nearest` overrides n = floor(position + 0.5).
inline double reference_read(const zqengine_work_area& work, float position, long nearest) {
  double sum = 0.0;
  for (long k = nearest - 10; k <= nearest + 11; ++k) {
    if (k >= 0 || k < -work.ring_length) continue;
    const float u = position - static_cast<float>(k);
    sum +=
        table_sinc(u) * table_sinc(u / 11.0f) * work.input_ring[_ring_position(work.samples_in + k, work.ring_length)];
  }
  return sum;
}

inline double reference_read(const zqengine_work_area& work, float position) {
  return reference_read(work, position, static_cast<long>(std::floor(position + 0.5f)));
}

inline double largest_difference(const std::vector<float>& a, const std::vector<double>& b) {
  double worst = 0.0;
  for (size_t i = 0; i < b.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

}  // namespace engine_test

#endif  // TEST_DIRECT_PATH_SUPPORT_H
