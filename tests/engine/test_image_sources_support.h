// Fixtures for the response-construction tests: an impulse HRTF set (every
// measured response a unit impulse at sample 0, so an image shows up as its
// exact gain at its exact delay), a shoebox configuration, a prepared work
// area that runs builds the way set-up and rendering do, and an independent
// enumeration of a shoebox room's image sources to check the lattice search
// against.
#ifndef TEST_IMAGE_SOURCES_SUPPORT_H
#define TEST_IMAGE_SOURCES_SUPPORT_H

#include "engine_test_support.h"
#include "synthetic_hrtf.h"
#include "zqengine_internal.h"
#include "engine_status_assertions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine_test {

constexpr int32_t kImpulseRate = 48000;
constexpr int32_t kImpulseLength = 128;  // longer than the 96-tap wall filter

// Directions every 30 degrees at five elevations and the poles: every
// direction has a measurement within reach.
inline SyntheticHrtf& impulse_hrtf() {
  static SyntheticHrtf set(kImpulseRate, kImpulseLength, SyntheticHrtf::grid(30.0, {-60, -30, 0, 30, 60}, 0));
  return set;
}

// 10 x 8 x 6 m, listener at the centre, source 3.43 m in front (engine y
// points to the back), only the floor reflecting, at 0.5 in every band; the
// plain distance law 1/d (no softening, no minimum); nearest HRIRs only;
// orders 0..1 rebuilt, no static part.
inline zqengine_config floor_only_config() {
  zqengine_config cfg = valid_config();
  cfg.block_size = 256;
  cfg.response_length = 4096;
  cfg.max_order = 4;
  cfg.split_order = 2;
  cfg.top_order = 2;
  cfg.interpolate_direct = 0;
  cfg.listener_pose_mode = 2;
  cfg.distance_softening = 0.0;
  cfg.min_distance = 0.0;
  cfg.geometry.room_size[0] = 10.0;
  cfg.geometry.room_size[1] = 8.0;
  cfg.geometry.room_size[2] = 6.0;
  cfg.geometry.source_position[0] = 0.0;
  cfg.geometry.source_position[1] = -3.43;
  cfg.geometry.source_position[2] = 0.0;
  for (auto& wall : cfg.wall_reflectance) {
    for (double& coefficient : wall) coefficient = 0.0;
  }
  for (double& coefficient : cfg.wall_reflectance[ZQENGINE_WALL_FLOOR]) coefficient = 0.5;
  return cfg;
}

// A room-mode-1 work area prepared for cfg with the given HRTF set.
class BuildBench {
 public:
  explicit BuildBench(const zqengine_config& config, zqengine_hrtf_data* hrtf = impulse_hrtf().get())
      : cfg(config), hrtf_(hrtf) {
    std::memset(&work, 0, sizeof work);
    status = _zqengine_prepare_work_area(&cfg, &work, hrtf_, nullptr);
  }
  ~BuildBench() {
    if (work.kind_tag == ZQENGINE_TAG_WORK_AREA) {
      EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
    }
  }
  BuildBench(const BuildBench&) = delete;
  BuildBench& operator=(const BuildBench&) = delete;

  // One build as set-up and rendering run it: the checks, the geometry copy
  // and hard-wall flag, the response brought back to zero, then the build.
  int32_t build(int32_t static_part, const zqengine_hrtf_hash* hash = nullptr) {
    const int32_t checked = _check_configuration_for(&cfg, &work);
    if (checked != ZQENGINE_OK) return checked;
    _s0_internal_copy(&cfg, &work);
    _s0_hardwall_setup(&cfg, &work);
    _clear_touched_response(&work);
    _make_hrir_with_reflections(&cfg, &work, hrtf_, hash, static_part);
    return ZQENGINE_OK;
  }

  // The response in forward time (sample t of the response).
  std::vector<float> left() const { return forward(work.response_left); }
  std::vector<float> right() const { return forward(work.response_right); }
  std::vector<int> touched() const {
    std::vector<int> marks;
    for (int32_t k = 0; k < work.response_partitions; ++k) {
      if (work.touched_partitions[k] != 0) marks.push_back(k);
    }
    return marks;
  }
  int32_t hrir_length() const { return hrtf_->hrir_length; }

  zqengine_config cfg;
  zqengine_work_area work;
  int32_t status = ZQENGINE_ERR_PROCESSING;

 private:
  std::vector<float> forward(const float* reversed) const {
    const int32_t l = work.response_length;
    std::vector<float> result(l);
    for (int32_t t = 0; t < l; ++t) result[t] = reversed[l - 1 - t];
    return result;
  }
  zqengine_hrtf_data* hrtf_;
};

struct Sample {
  int index;
  float value;
};

inline std::vector<Sample> nonzero_samples(const std::vector<float>& signal) {
  std::vector<Sample> result;
  for (size_t i = 0; i < signal.size(); ++i) {
    if (signal[i] != 0.0f) result.push_back({static_cast<int>(i), signal[i]});
  }
  return result;
}

// An image source of a shoebox room, enumerated without the engine's search.
struct ExpectedImage {
  int order;
  double position[3];
  double wall_product;  // product of the flat coefficients of the walls met
};

// Image n along one axis of size `size` for a source at s: n size + s for
// even n, n size - s for odd n. It met ceil(|n|/2) walls on the side of n's
// sign and floor(|n|/2) on the other.
inline std::vector<ExpectedImage> shoebox_images(const double room[3], const double source[3],
                                                 const double flat_walls[6], int first_order, int order_bound) {
  std::vector<ExpectedImage> images;
  const int b = order_bound;
  for (int i = -b; i <= b; ++i) {
    for (int j = -b; j <= b; ++j) {
      for (int k = -b; k <= b; ++k) {
        const int n[3] = {i, j, k};
        const int order = std::abs(i) + std::abs(j) + std::abs(k);
        if (order < first_order || order >= order_bound) continue;
        ExpectedImage image{order, {0, 0, 0}, 1.0};
        for (int axis = 0; axis < 3; ++axis) {
          const int m = n[axis], a = std::abs(m);
          image.position[axis] = m * room[axis] + (a % 2 == 0 ? source[axis] : -source[axis]);
          const double minus = flat_walls[2 * axis], plus = flat_walls[2 * axis + 1];
          const int same_side = (a + 1) / 2, other_side = a / 2;
          image.wall_product *= std::pow(m > 0 ? plus : minus, same_side) * std::pow(m > 0 ? minus : plus, other_side);
        }
        images.push_back(image);
      }
    }
  }
  return images;
}

inline double distance_between(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Delay in samples of a path of d metres at the impulse set's rate.
inline double path_delay(double d) { return d / 343.0 * kImpulseRate; }

// Park and Miller's generator behind a 32-entry shuffle table, written out
// here on its own to check the engine's sequence against.
class ReferenceJitter {
 public:
  explicit ReferenceJitter(long long seed) : state_(seed) {
    for (int i = 0; i < 8; ++i) advance();
    for (int k = 0; k < 32; ++k) table_[k] = advance();
    last_ = table_[31];
  }
  long long next() {
    const long long fresh = advance();
    const long long q = 32 * last_ / kModulus;
    const int slot = q <= 31 ? 31 - static_cast<int>(q) : 0;
    const long long out = table_[slot];
    table_[slot] = fresh;
    last_ = out;
    return out;
  }

 private:
  static constexpr long long kModulus = 2147483647LL;
  long long advance() { return state_ = state_ * 16807LL % kModulus; }
  long long state_, last_ = 0, table_[32] = {};
};

}  // namespace engine_test

#endif  // TEST_IMAGE_SOURCES_SUPPORT_H
