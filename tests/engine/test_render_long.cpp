// Ten minutes of noise through the plug-in's standard-quality pair at
// 192 kHz (N = 1024): the room instance in a small room (5 x 4 x 3 m, the
// default walls) and the direct instance with a source circling the head,
// each driven block by block as the audio callback drives it, on a thread of
// its own. Every block renders, every sample stays finite and bounded, and
// the end is as loud as the start (no state that drifts, wraps or decays over
// 112500 blocks). The room is small so that the run stays short; the length
// of its late part does not change what is checked.
#include "test_render_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

#ifdef SONARITH_HRTF_BANK_PATH

// Cheap uniform noise in [-1, 1): fresh samples for ten minutes, the same
// sequence for both instances.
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

struct long_run {
  int64_t refused = 0, not_finite = 0;
  minute_level minutes[10];
};

constexpr int32_t kRate = 192000;

// Renders ten minutes through one instance; `moving` circles the source
// round the head once every seven seconds, 2 m away, a little above.
void render_ten_minutes(engine_test::RenderRig* rig, bool moving, long_run* result) {
  const int32_t n = rig->cfg.block_size;
  const int64_t blocks = 10LL * 60 * kRate / n;
  const int64_t blocks_per_minute = blocks / 10;
  noise_source noise;
  std::vector<float> input(n), left(n), right(n);
  for (int64_t b = 0; b < blocks; ++b) {
    for (float& v : input) v = 0.5f * noise.next();
    if (moving) {
      const double angle = 2.0 * M_PI * static_cast<double>(b) * n / (7.0 * kRate);
      rig->set_source(2.0 * std::sin(angle), -2.0 * std::cos(angle), -0.3);
    }
    result->refused += rig->block(input.data(), left.data(), right.data()) != ZQENGINE_OK;
    minute_level& level = result->minutes[b / blocks_per_minute];
    for (int32_t p = 0; p < n; ++p) {
      if (!std::isfinite(left[p]) || !std::isfinite(right[p])) {
        ++result->not_finite;
        continue;
      }
      level.energy += static_cast<double>(left[p]) * left[p] + static_cast<double>(right[p]) * right[p];
      level.peak =
          std::max({level.peak, std::fabs(static_cast<double>(left[p])), std::fabs(static_cast<double>(right[p]))});
    }
  }
}

TEST(RenderLong, TenMinutesOfNoiseAt192kHzStayFinite) {
  ASSERT_EQ(plugin_configs::frame_length(kRate), 1024);
  hrtf_test::PreparedSet set(hrtf_test::real_bank(), kRate, 1);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  const double small_room[3] = {5.0, 4.0, 3.0};
  engine_test::RenderRig room(plugin_configs::room_instance(kRate, false, small_room, plugin_configs::kDefaultWalls),
                              set.get());
  engine_test::RenderRig direct(plugin_configs::direct_instance(kRate), set.get());
  ASSERT_STATUS(room.status, ZQENGINE_OK);
  ASSERT_STATUS(direct.status, ZQENGINE_OK);
  ASSERT_STATUS(room.setup(), ZQENGINE_OK);
  ASSERT_STATUS(direct.setup(), ZQENGINE_OK);

  // The instances share the HRTF set (read only) and nothing else.
  long_run room_run, direct_run;
  std::thread room_thread(render_ten_minutes, &room, false, &room_run);
  render_ten_minutes(&direct, true, &direct_run);
  room_thread.join();

  for (const long_run* run : {&room_run, &direct_run}) {
    const char* name = run == &room_run ? "room" : "direct";
    EXPECT_EQ(run->refused, 0) << name;
    EXPECT_EQ(run->not_finite, 0) << name;
    for (int m = 0; m < 10; ++m) {
      EXPECT_LT(run->minutes[m].peak, 20.0) << name << ", minute " << m;
      // Stationary noise in: once the late part has built up (the first
      // seconds), every minute is as loud as the second.
      if (m > 0) {
        EXPECT_NEAR(run->minutes[m].energy / run->minutes[1].energy, 1.0, 0.05) << name << ", minute " << m;
      }
    }
    EXPECT_GT(run->minutes[9].energy, 0.0) << name;
  }
}

#else

TEST(RenderLong, NeedsTheGeneratedBank) { GTEST_SKIP() << "built without the generated HRTF bank"; }

#endif

}  // namespace
