// The sample-by-sample direct path: the sinc table, the 22-tap read of the
// input ring, and _produce_eXHQ_output against delayed and scaled input.
#include "test_direct_path_support.h"
#include "engine_status_assertions.h"

#include <cstdio>
#include <limits>
#include <string>

namespace engine_test {
namespace {

TEST(SincTable, HoldsSincOnItsThousandthGrid) {
  EXPECT_EQ(sizeof(_zqstable.value) / sizeof(float), 50000u);
  EXPECT_EQ(_zqstable.value[25000], 1.0f);
  // Whole multiples of pi are exact zeros, so whole-sample delays are exact.
  for (int k = 0; k < 50000; k += 1000) {
    if (k == 25000) continue;
    EXPECT_EQ(_zqstable.value[k], 0.0f) << "entry " << k;
  }
  double worst = 0.0;
  for (int k = 0; k < 50000; ++k)
    worst = std::max(worst, std::fabs(_zqstable.value[k] - exact_sinc(k / 1000.0 - 25.0)));
  EXPECT_LT(worst, 1e-7);
  EXPECT_FLOAT_EQ(_zqstable.value[25500], static_cast<float>(2.0 / kPi));  // u = 0.5
  EXPECT_FLOAT_EQ(_zqstable.value[24500], _zqstable.value[25500]);         // even function
}

class FractionalDelayRead : public ::testing::Test {
 protected:
  FractionalDelayRead() : rig(256, 1024, compass()) {}
  void SetUp() override {
    ASSERT_STATUS(rig.status, ZQENGINE_OK);
    const std::vector<float> contents = noise(static_cast<size_t>(rig.work.ring_length), 7);
    std::copy(contents.begin(), contents.end(), rig.work.input_ring);
    rig.work.samples_in = 3 * rig.n();
  }
  DirectPathRig rig;
};

TEST_F(FractionalDelayRead, MatchesTheTapSumFromItsDefinition) {
  const zqengine_work_area& w = rig.work;
  const double ring = w.ring_length;
  const struct {
    const char* what;
    double position;
  } table[] = {
      // clang-format off
      {"newest sample", -1.0},        {"between the two newest", -1.5}, {"fraction", -100.3},
      {"half way rounds up", -5.5},   {"close to the write position", -0.4},
      {"oldest sample", -ring},       {"just after the oldest", -ring + 0.3},
      {"partly past the oldest", -ring - 5.2}, {"deep in the past", -2000.75},
      // clang-format on
  };
  for (const auto& row : table) {
    const float position = static_cast<float>(row.position);
    const double expected = reference_read(w, position, static_cast<long>(std::floor(position + 0.5f)));
    EXPECT_NEAR(_get_icpy_sample(&w, position), expected, 1e-5) << row.what;
  }
  // n = floor(-5.5 + 0.5) = -5, not -6: the other choice sums another tap set.
  const double other = reference_read(w, -5.5f, -6);
  EXPECT_GT(std::fabs(_get_icpy_sample(&w, -5.5f) - other), 1e-4);
}

TEST_F(FractionalDelayRead, WholeSampleDelaysReadTheSampleExactly) {
  const zqengine_work_area& w = rig.work;
  for (int32_t back : {1, 2, 11, 12, 500, w.ring_length - 11, w.ring_length}) {
    const float expected = w.input_ring[_ring_position(w.samples_in - back, w.ring_length)];
    EXPECT_EQ(_get_icpy_sample(&w, static_cast<float>(-back)), expected) << back << " samples back";
  }
}

TEST_F(FractionalDelayRead, NeverReadsWhatTheRingDoesNotHold) {
  const zqengine_work_area& w = rig.work;
  const float ring = static_cast<float>(w.ring_length);
  // From 10.5 on every tap lies at or past the write position.
  for (float position :
       {10.5f, 11.0f, 12.0f, 1e30f, -ring - 12.0f, -ring - 100.0f, -1e30f, std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    double written_taps = 0.0;
    if (std::fabs(position) < 1e6f) {
      written_taps = reference_read(w, position, static_cast<long>(std::floor(position + 0.5f)));
    }
    EXPECT_EQ(written_taps, 0.0) << position;
    EXPECT_EQ(_get_icpy_sample(&w, position), 0.0f) << position;
  }
}

TEST_F(FractionalDelayRead, InterpolatesASineBetweenItsSamples) {
  zqengine_work_area& w = rig.work;
  const double omega = 2.0 * kPi * 1000.0 / kRate;
  // Sample at ring offset k (k < 0) is time k relative to the write position.
  for (int32_t k = -w.ring_length; k < 0; ++k) {
    w.input_ring[_ring_position(w.samples_in + k, w.ring_length)] = static_cast<float>(std::sin(omega * k));
  }
  for (double position : {-100.3, -37.5, -200.91, -1000.01}) {
    EXPECT_NEAR(_get_icpy_sample(&w, static_cast<float>(position)), std::sin(omega * position), 2e-3) << position;
  }
}

// ---------------------------------------------------------------------------
// The direct path of a room block.
// ---------------------------------------------------------------------------

TEST(DirectPath, StillSourceIsTheInputDelayedAndScaledByTheDistanceLaw) {
  // 3.43 m ahead at 48 kHz: 480 samples of travel after an onset of 20.
  const struct {
    const char* what;
    double softening, min_distance, order_gain;
    double expected_gain;
  } table[] = {
      {"distance alone", 0.0, 0.1, 1.0, 1.0 / 3.43},
      {"softened", 1.0, 0.1, 1.0, 1.0 / std::hypot(1.0, 3.43)},
      {"inside the least distance", 0.0, 5.0, 1.0, 1.0 / 5.0},
      {"order gain", 0.0, 0.1, 0.5, 0.5 / 3.43},
      {"order gain 0", 0.0, 0.1, 0.0, 0.0},
  };
  const std::vector<float> input = noise(8 * 256, 11);
  for (const auto& row : table) {
    DirectPathRig rig(256, 2048, compass());
    ASSERT_STATUS(rig.status, ZQENGINE_OK);
    rig.cfg.distance_softening = row.softening;
    rig.cfg.min_distance = row.min_distance;
    rig.cfg.order_gain[0] = row.order_gain;
    rig.run(input);
    for (size_t t = 0; t < input.size(); ++t) {
      const double expected = t >= 500 ? row.expected_gain * input[t - 500] : 0.0;
      ASSERT_NEAR(rig.left[t], expected, 1e-6) << row.what << " left sample " << t;
      ASSERT_NEAR(rig.right[t], expected, 1e-6) << row.what << " right sample " << t;
    }
    if (row.order_gain == 0.0) {
      EXPECT_EQ(first_sound(rig.left), -1);
      EXPECT_EQ(first_sound(rig.right), -1);
    }
  }
}

TEST(DirectPath, GainsRampLinearlyAcrossTheBlock) {
  DirectPathRig rig(256, 2048, compass());
  ASSERT_STATUS(rig.status, ZQENGINE_OK);
  const std::vector<float> input = noise(6 * 256, 12);
  for (int b = 0; b < 5; ++b) rig.block(input.data() + b * 256, 0.0f);  // faded out
  rig.block(input.data() + 5 * 256, 1.0f);                              // fades in over this block
  for (int32_t i = 0; i < 256; ++i) {
    const size_t t = 5 * 256 + i;
    const double expected = (i / 256.0) / 3.43 * input[t - 500];
    ASSERT_NEAR(rig.left[t], expected, 1e-5) << i;
    ASSERT_NEAR(rig.right[t], expected, 1e-5) << i;
  }
}

TEST(DirectPath, HeadsCrossFadeBetweenMeasuredDirections) {
  // Front: unit impulses; right: 0.5 left and 0.25 right, same onsets, so the
  // delay stays put and only the heads change.
  std::vector<SyntheticDirection> directions = compass();
  directions[1] = {90, 0, 20, 20, 0.5f, 0.25f};
  DirectPathRig rig(256, 2048, directions);
  ASSERT_STATUS(rig.status, ZQENGINE_OK);
  const std::vector<float> ones(256, 1.0f);
  for (int b = 0; b < 4; ++b) rig.block(ones.data());
  rig.set_source(3.43, 0.0, 0.0);  // same distance, 90 degrees to the right
  rig.block(ones.data());
  rig.block(ones.data());
  const double g = 1.0 / 3.43;
  for (int32_t i = 0; i < 256; ++i) {
    const double w = i / 256.0;
    ASSERT_NEAR(rig.left[4 * 256 + i], g * ((1.0 - w) * 1.0 + w * 0.5), 1e-5) << i;
    ASSERT_NEAR(rig.right[4 * 256 + i], g * ((1.0 - w) * 1.0 + w * 0.25), 1e-5) << i;
    ASSERT_NEAR(rig.left[5 * 256 + i], g * 0.5, 1e-5) << i;
    ASSERT_NEAR(rig.right[5 * 256 + i], g * 0.25, 1e-5) << i;
  }
}

TEST(DirectPath, MovingSourceStaysContinuousAndFollowsTheDelay) {
  DirectPathRig rig(256, 2048, compass());
  ASSERT_STATUS(rig.status, ZQENGINE_OK);
  const int blocks = 24;
  const double omega = 2.0 * kPi * 500.0 / kRate;
  std::vector<float> input(blocks * 256);
  for (size_t t = 0; t < input.size(); ++t) input[t] = static_cast<float>(std::sin(omega * t));
  // Away from 1.5 m to 3.5 m in 16 blocks, then back in 4 (faster).
  std::vector<double> distance(blocks);
  for (int b = 0; b < blocks; ++b) distance[b] = b < 4 ? 1.5 : b < 20 ? 1.5 + (b - 3) * 0.125 : 3.5 - (b - 19) * 0.5;
  for (int b = 0; b < blocks; ++b) {
    rig.set_source(0.0, -distance[b], 0.0);
    rig.block(input.data() + b * 256);
  }
  // Each block's delay and gain move linearly from the previous block's end.
  double worst_error = 0.0, worst_step = 0.0, allowed_step = 0.0;
  for (int b = 4; b < blocks; ++b) {
    const double d0 = distance[b - 1], d1 = distance[b];
    for (int32_t i = 0; i < 256; ++i) {
      const size_t t = b * 256 + i;
      const double w = i / 256.0;
      const double delay = 20.0 + ((1.0 - w) * d0 + w * d1) / 343.0 * kRate;
      const double gain = (1.0 - w) / d0 + w / d1;
      worst_error = std::max(worst_error, std::fabs(rig.left[t] - gain * std::sin(omega * (t - delay))));
      // What the signal's own slope allows: the gain, the sine's slope and
      // the read's speed (1 minus the delay's step per sample).
      const double speed = 1.0 - (d1 - d0) / 343.0 * kRate / 256.0;
      allowed_step = std::max(allowed_step, gain * omega * std::fabs(speed) + std::fabs(1.0 / d1 - 1.0 / d0) / 256.0);
      worst_step = std::max(worst_step, static_cast<double>(std::fabs(rig.left[t] - rig.left[t - 1])));
    }
  }
  EXPECT_LT(worst_error, 2e-3);
  EXPECT_LT(worst_step, 1.05 * allowed_step);
}

TEST(DirectPath, TapsAtOrPastTheWritePositionReadZero) {
  // Onset 0 and 3.5 samples of travel: the read of the block's last samples
  // has its upper taps at and past the newest sample, where the ring still
  // holds what it took a whole ring ago. That audio must not come back.
  DirectPathRig rig(256, 1024, compass(0));
  ASSERT_STATUS(rig.status, ZQENGINE_OK);
  rig.set_source(0.0, -3.5 * 343.0 / kRate, 0.0);  // inside min_distance: gain 1/0.1
  const int32_t ring_blocks = rig.work.ring_length / 256;
  const std::vector<float> loud = noise(256, 5);
  const std::vector<float> silence(256, 0.0f);
  rig.block(loud.data());
  for (int b = 1; b < ring_blocks; ++b) rig.block(silence.data());
  // The samples at and after the write position are the loud block's.
  for (int32_t k = 0; k < 12; ++k) ASSERT_NE(rig.work.input_ring[rig.work.samples_in + k], 0.0f);
  EXPECT_EQ(first_sound(rig.left, rig.left.size() - 256), -1);
  EXPECT_EQ(first_sound(rig.right, rig.right.size() - 256), -1);
  // And the path is live: new input comes through 3.5 samples later at 10x.
  rig.block(loud.data());
  for (int32_t i = 0; i < 256; ++i) {
    const float position = static_cast<float>(i - 256) - 3.5f;
    const double expected = 10.0 * reference_read(rig.work, position, static_cast<long>(std::floor(position + 0.5f)));
    ASSERT_NEAR(rig.left[rig.left.size() - 256 + i], expected, 1e-4) << i;
  }
}

TEST(DirectPath, PoseEntersDirectionAndLengthAsEachModeSays) {
  // Compass onsets (left, right): front 20/20, right 30/10, left 10/30, so the
  // chosen pair shows in the ear delays. Travel: 3.43 m 480 samples, 3.087 m
  // 432, 3.773 m 528.
  const double quarter = kPi / 2.0;
  const struct {
    const char* what;
    int32_t mode;
    double rotation[3], offset[3], translation[3], listener[3];
    int left_delay, right_delay;
    double length;
  } table[] = {
      {"mode 2, plain", 2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 500, 500, 3.43},
      {"mode 2, translation turns, not lengthens", 2, {0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {0, 0, 0}, 510, 490, 3.43},
      {"mode 2, rotation turns front to left", 2, {quarter, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 490, 510, 3.43},
      {"mode 2, offset shortens", 2, {0, 0, 0}, {0, -0.343, 0}, {0, 0, 0}, {0, 0, 0}, 452, 452, 3.087},
      {"mode 2, listener shortens", 2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, -0.343, 0}, 452, 452, 3.087},
      {"mode 0, offset shortens", 0, {0, 0, 0}, {0, -0.343, 0}, {0, 0, 0}, {0, 0, 0}, 452, 452, 3.087},
      {"mode 0, translation lengthens", 0, {0, 0, 0}, {0, 0, 0}, {0, -0.343, 0}, {0, 0, 0}, 548, 548, 3.773},
      {"mode 0, rotation turns front to left", 0, {quarter, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 490, 510, 3.43},
      {"mode 0, listener position not in the length", 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, 500, 500, 3.43},
  };
  const std::vector<float> input = noise(6 * 256, 13);
  for (const auto& row : table) {
    DirectPathRig rig(256, 2048, compass());
    ASSERT_STATUS(rig.status, ZQENGINE_OK);
    rig.cfg.listener_pose_mode = row.mode;
    for (int i = 0; i < 3; ++i) {
      rig.cfg.geometry.pose_rotation[i] = row.rotation[i];
      rig.cfg.geometry.listener_offset[i] = row.offset[i];
      rig.cfg.geometry.pose_translation[i] = row.translation[i];
      rig.cfg.geometry.listener_position[i] = row.listener[i];
    }
    rig.run(input);
    const std::vector<double> left = delayed_fir(input, row.left_delay, {1.0f}, 1.0 / row.length);
    const std::vector<double> right = delayed_fir(input, row.right_delay, {1.0f}, 1.0 / row.length);
    EXPECT_LT(largest_difference(rig.left, left), 1e-5) << row.what;
    EXPECT_LT(largest_difference(rig.right, right), 1e-5) << row.what;
  }
}

// A 2 m square across the path half way between listener and source, in the
// plane y = -1.5, placed and projected as a response build leaves it.
zqengine_occluder square_occluder(double centre_x, double transmission) {
  zqengine_occluder occ;
  std::memset(&occ, 0, sizeof occ);
  occ.vertex_count = 4;
  occ.active = 1;
  occ.transmission = transmission;
  const double xs[4] = {-1, 1, 1, -1}, zs[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    occ.vertex_x[i] = centre_x + xs[i];
    occ.vertex_y[i] = -1.5;
    occ.vertex_z[i] = zs[i];
  }
  return occ;
}

TEST(DirectPath, OccludersWeakenThePathTheyCross) {
  const struct {
    const char* what;
    double centre_x, transmission;
    int32_t active;
    double factor;
  } table[] = {
      {"opaque across the path", 0.0, 0.0, 1, 0.0},
      {"a quarter let through", 0.0, 0.25, 1, 0.25},
      {"inactive", 0.0, 0.0, 0, 1.0},
      {"beside the path", 5.0, 0.0, 1, 1.0},
  };
  const std::vector<float> input = noise(4 * 256, 17);
  for (const auto& row : table) {
    DirectPathRig rig(256, 2048, compass());
    ASSERT_STATUS(rig.status, ZQENGINE_OK);
    zqengine_occluder occ = square_occluder(row.centre_x, row.transmission);
    ASSERT_STATUS(_zqengine_check_occluder(&occ), ZQENGINE_OK) << row.what;
    _prepare_occluders_for_build(&occ, &rig.cfg.geometry, rig.cfg.listener_pose_mode);
    occ.active = row.active;
    rig.cfg.occluders = &occ;
    rig.run(input);
    const std::vector<double> expected = delayed_fir(input, 500, {1.0f}, row.factor / 3.43);
    EXPECT_LT(largest_difference(rig.left, expected), 1e-6) << row.what;
    EXPECT_LT(largest_difference(rig.right, expected), 1e-6) << row.what;
  }
}

// ---------------------------------------------------------------------------
// Paths that cannot be rendered give a silent block and one diagnostic line.
// ---------------------------------------------------------------------------

// Runs blocks of noise through the rig, checks that both ears stay silent,
// and returns how often the event was counted meanwhile.
uint64_t events_of_a_silent_run(DirectPathRig& rig, int blocks, zqengine_diagnostic event) {
  const uint64_t before = _diag_total(event);
  rig.run(noise(static_cast<size_t>(blocks) * rig.n(), 19));
  EXPECT_EQ(first_sound(rig.left), -1);
  EXPECT_EQ(first_sound(rig.right), -1);
  _diag_flush();
  return _diag_total(event) - before;
}

TEST(DirectPathFaults, PathsLongerThanTheRingHoldsAreSilent) {
  // L = 1024: the ring holds 2048 samples, about 14 m of path; the source is
  // 35 m away in a long room.
  DirectPathRig rig(256, 1024, compass());
  ASSERT_STATUS(rig.status, ZQENGINE_OK);
  rig.cfg.geometry.room_size[1] = 80.0;
  rig.set_source(0.0, -35.0, 0.0);
  EXPECT_EQ(events_of_a_silent_run(rig, 4, ZQDIAG_NAN_ATTACK), 4u);
}

TEST(DirectPathFaults, NonFiniteOrHugeLengthsAreSilentAndPrintedOnce) {
  DirectPathRig rig(256, 2048, compass());
  ASSERT_STATUS(rig.status, ZQENGINE_OK);
  const std::vector<float> input = noise(256, 23);
  for (double coordinate : {1e300, 1.5e308, -1.7e308}) {
    ASSERT_STATUS(_zqengine_submit_idata(&rig.cfg, &rig.work, input.data()), ZQENGINE_OK);
    // Coordinates no configuration check would pass reach the snapshots
    // only through arithmetic; set them directly.
    for (zqengine_geometry* g : {rig.work.previous_geometry, rig.work.current_geometry}) {
      g->source_position[0] = g->source_position[1] = g->source_position[2] = coordinate;
    }
    rig.work.snapshot_taken = 1;
    rig.work.previous_gain = rig.work.current_gain = 1.0f;
    std::fill(rig.work.extra_left, rig.work.extra_left + 256, 7.0f);
    std::fill(rig.work.extra_right, rig.work.extra_right + 256, 7.0f);
    const uint64_t before = _diag_total(ZQDIAG_NAN_ATTACK);
    _produce_eXHQ_output(&rig.cfg, &rig.work, rig.hrtf().get());
    EXPECT_EQ(_diag_total(ZQDIAG_NAN_ATTACK), before + 1) << coordinate;
    for (int32_t i = 0; i < 256; ++i) {
      ASSERT_EQ(rig.work.extra_left[i], 0.0f) << coordinate;
      ASSERT_EQ(rig.work.extra_right[i], 0.0f) << coordinate;
    }
  }
  // Rendering only counted; the line is printed once, by the next flush.
  testing::internal::CaptureStdout();
  _diag_flush();
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string line = "*** ACHTUNG: NaN ATTACK *** KCATTA NaN :GNUTHCA ***\n";
  EXPECT_NE(printed.find(line), std::string::npos);
  EXPECT_EQ(printed.find(line), printed.rfind(line));
  testing::internal::CaptureStdout();
  _diag_flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout().find(line), std::string::npos);
}

TEST(DirectPathFaults, NoMeasuredDirectionWithinReachIsSilent) {
  // Only frontal measurements: a source behind has none within 60 degrees.
  DirectPathRig rig(256, 2048, {{0, 0, 20, 20}, {20, 0, 20, 20}, {340, 0, 20, 20}});
  ASSERT_STATUS(rig.status, ZQENGINE_OK);
  rig.set_source(0.0, 3.43, 0.0);
  EXPECT_EQ(events_of_a_silent_run(rig, 3, ZQDIAG_RH02), 3u);  // the block's start fails first
}

}  // namespace
}  // namespace engine_test
