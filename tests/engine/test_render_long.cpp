// Ten minutes of noise through the plug-in's standard-quality pair at
// 192 kHz (N = 1024): the room instance in the default room and the direct
// instance with a source circling the head, driven block by block as the
// audio callback drives them. Every block renders, every sample stays
// finite and bounded, and the end is as loud as the start (no state that
// drifts, wraps or decays over 112500 blocks).
#include "test_render_support.h"

#include <gtest/gtest.h>

namespace {

#ifdef SONARITH_HRTF_BANK_PATH

// Cheap uniform noise in [-1, 1): fresh samples for ten minutes.
class noise_source {
 public:
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) * (2.0f / 4294967296.0f) - 1.0f;
  }

 private:
  uint32_t state_ = 2463534242u;
};

struct minute_level {
  double energy = 0.0;
  double peak = 0.0;
};

TEST(RenderLong, TenMinutesOfNoiseAt192kHzStayFinite) {
  const int32_t rate = 192000, n = plugin_configs::frame_length(rate);
  ASSERT_EQ(n, 1024);
  hrtf_test::PreparedSet set(hrtf_test::real_bank(), rate, 1);
  ASSERT_EQ(set.status(), ZQENGINE_OK);
  engine_test::RenderRig room(plugin_configs::default_room_instance(rate, false), set.get());
  engine_test::RenderRig direct(plugin_configs::direct_instance(rate), set.get());
  ASSERT_EQ(room.status, ZQENGINE_OK);
  ASSERT_EQ(direct.status, ZQENGINE_OK);
  ASSERT_EQ(room.setup(), ZQENGINE_OK);
  ASSERT_EQ(direct.setup(), ZQENGINE_OK);

  const int64_t blocks = 10LL * 60 * rate / n;  // 112500
  const int64_t blocks_per_minute = blocks / 10;
  noise_source noise;
  std::vector<float> input(n), room_left(n), room_right(n), direct_left(n), direct_right(n);
  int64_t refused = 0, not_finite = 0;
  minute_level minutes[10];
  for (int64_t b = 0; b < blocks; ++b) {
    for (float& v : input) v = 0.5f * noise.next();
    // Once round the head every seven seconds, 2 m away, a little above.
    const double angle = 2.0 * M_PI * static_cast<double>(b) * n / (7.0 * rate);
    direct.set_source(2.0 * std::sin(angle), -2.0 * std::cos(angle), -0.3);
    refused += room.block(input.data(), room_left.data(), room_right.data()) != ZQENGINE_OK;
    refused += direct.block(input.data(), direct_left.data(), direct_right.data()) != ZQENGINE_OK;
    minute_level& level = minutes[b / blocks_per_minute];
    for (int32_t p = 0; p < n; ++p) {
      const float left = room_left[p] + direct_left[p], right = room_right[p] + direct_right[p];
      if (!std::isfinite(left) || !std::isfinite(right)) {
        ++not_finite;
        continue;
      }
      level.energy += static_cast<double>(left) * left + static_cast<double>(right) * right;
      level.peak = std::max({level.peak, std::fabs(static_cast<double>(left)), std::fabs(static_cast<double>(right))});
    }
  }
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(not_finite, 0);
  for (int m = 0; m < 10; ++m) {
    EXPECT_LT(minutes[m].peak, 20.0) << "minute " << m;
    // Stationary noise in, a still room: once the late part has built up
    // (the first seconds), every minute is as loud as the second.
    if (m > 0) {
      EXPECT_NEAR(minutes[m].energy / minutes[1].energy, 1.0, 0.05) << "minute " << m;
    }
  }
  EXPECT_GT(minutes[9].energy, 0.0);
}

#else

TEST(RenderLong, NeedsTheGeneratedBank) { GTEST_SKIP() << "built without the generated HRTF bank"; }

#endif

}  // namespace
