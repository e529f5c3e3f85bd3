// Response construction in a shoebox room, read from the response buffers of
// a prepared work area: where each image lands, with what gain, which
// partitions it marks, and how jitter, orders, poses, walls and directivity
// change that.
#include "test_image_sources_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace engine_test {
namespace {

constexpr double kFloorImageDistance = 6.911215523;  // sqrt(3.43^2 + 6^2)

TEST(ImageSources, DirectPathAndFloorImageLandAtTheirDelaysWithTheirGains) {
  BuildBench bench(floor_only_config());
  ASSERT_STATUS(bench.status, ZQENGINE_OK);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);

  // 3.43 m is 480 samples at 48 kHz; the floor image is 6 m below, 6.9112 m
  // away: 967.16 samples. Gains 1/d and 0.5/d.
  const double floor_distance = std::hypot(3.43, 6.0);
  ASSERT_NEAR(floor_distance, kFloorImageDistance, 1e-9);
  for (const auto& ear : {bench.left(), bench.right()}) {
    const auto samples = nonzero_samples(ear);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].index, 480);
    EXPECT_NEAR(samples[0].value, 1.0 / 3.43, 1e-7);
    EXPECT_NEAR(samples[0].value, 0.29155, 5e-6);
    EXPECT_EQ(samples[1].index, 967);
    EXPECT_NEAR(samples[1].value, 0.5 / floor_distance, 1e-7);
    EXPECT_NEAR(samples[1].value, 0.07235, 5e-6);
  }
  EXPECT_DOUBLE_EQ(bench.work.direct_distance_now, 3.43);
  EXPECT_DOUBLE_EQ(bench.work.direct_azimuth_now, 0.0);
  EXPECT_DOUBLE_EQ(bench.work.direct_elevation_now, 0.0);
}

TEST(ImageSources, FloorImageIsTheSameInTheStaticPartAsInTheRebuiltPart) {
  BuildBench rebuilt(floor_only_config());
  ASSERT_STATUS(rebuilt.build(0), ZQENGINE_OK);

  zqengine_config split = floor_only_config();
  split.split_order = 1;  // direct path alone rebuilt, first order static
  split.top_order = 2;
  BuildBench dynamic(split), fixed(split);
  ASSERT_STATUS(dynamic.build(0), ZQENGINE_OK);
  ASSERT_STATUS(fixed.build(1), ZQENGINE_OK);

  const auto direct_only = nonzero_samples(dynamic.left());
  ASSERT_EQ(direct_only.size(), 1u);
  EXPECT_EQ(direct_only[0].index, 480);
  const auto static_only = nonzero_samples(fixed.left());
  ASSERT_EQ(static_only.size(), 1u);
  EXPECT_EQ(static_only[0].index, 967);
  EXPECT_NEAR(static_only[0].value, 0.07235, 5e-6);
  // A static build adds no direct path and leaves the direct values alone.
  EXPECT_DOUBLE_EQ(fixed.work.direct_distance_now, 0.0);

  const auto both = rebuilt.left();
  const auto a = dynamic.left(), b = fixed.left();
  for (size_t t = 0; t < both.size(); ++t) ASSERT_EQ(both[t], a[t] + b[t]) << "sample " << t;
}

// An off-centre source and listener so that no two images share a delay;
// every wall flat with its own coefficient, each order its own gain.
zqengine_config asymmetric_room_config() {
  zqengine_config cfg = floor_only_config();
  const double walls[6] = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
  for (int w = 0; w < 6; ++w) {
    for (double& coefficient : cfg.wall_reflectance[w]) coefficient = walls[w];
  }
  cfg.geometry.source_position[0] = 1.3;
  cfg.geometry.source_position[1] = -2.1;
  cfg.geometry.source_position[2] = 0.7;
  cfg.geometry.listener_position[0] = 0.4;
  cfg.geometry.listener_position[1] = 0.9;
  cfg.geometry.listener_position[2] = -0.2;
  cfg.order_gain[1] = 0.9;
  cfg.order_gain[2] = 0.75;
  cfg.split_order = 1;
  cfg.top_order = 3;
  return cfg;
}

std::vector<ExpectedImage> expected_images(const zqengine_config& cfg, int first_order, int order_bound) {
  double walls[6];
  for (int w = 0; w < 6; ++w) walls[w] = cfg.wall_reflectance[w][0];
  return shoebox_images(cfg.geometry.room_size, cfg.geometry.source_position, walls, first_order, order_bound);
}

TEST(ImageSources, OrdersOneAndTwoGiveTwentyFourImagesEachAtItsRoundedDelay) {
  BuildBench bench(asymmetric_room_config());
  ASSERT_STATUS(bench.build(1), ZQENGINE_OK);

  const auto images = expected_images(bench.cfg, 1, 3);
  int per_order[3] = {0, 0, 0};
  std::vector<float> expected(bench.cfg.response_length, 0.0f);
  std::set<int> delays;
  for (const auto& image : images) {
    ++per_order[image.order];
    const double d = distance_between(image.position, bench.cfg.geometry.listener_position);
    const int delay = static_cast<int>(std::floor(path_delay(d) + 0.5));
    delays.insert(delay);
    expected[delay] += static_cast<float>(bench.cfg.order_gain[image.order] * image.wall_product / d);
  }
  ASSERT_EQ(per_order[1], 6);   // 4k^2 + 2 for k = 1
  ASSERT_EQ(per_order[2], 18);  // and for k = 2
  ASSERT_EQ(delays.size(), 24u) << "the fixture needs 24 distinct delays";

  for (const auto& ear : {bench.left(), bench.right()}) {
    const auto samples = nonzero_samples(ear);
    ASSERT_EQ(samples.size(), 24u);
    for (const auto& s : samples) {
      ASSERT_TRUE(delays.count(s.index)) << "unexpected sample " << s.index;
      EXPECT_NEAR(s.value, expected[s.index], 1e-7 * std::fabs(expected[s.index]) + 1e-9) << "sample " << s.index;
    }
  }
}

TEST(ImageSources, ImageCountPerOrderFollowsTheLatticeUpToOrderFive) {
  // A large room and a long response so that no image is cut off by time:
  // each order k adds 4k^2 + 2 images, read here as distinct delays.
  zqengine_config cfg = asymmetric_room_config();
  cfg.response_length = 32768;
  cfg.max_order = 6;
  for (int order = 1; order <= 5; ++order) {
    cfg.split_order = order;
    cfg.top_order = order + 1;
    BuildBench bench(cfg);
    ASSERT_STATUS(bench.build(1), ZQENGINE_OK);
    const auto images = expected_images(cfg, order, order + 1);
    std::set<int> delays;
    for (const auto& image : images) {
      delays.insert(static_cast<int>(
          std::floor(path_delay(distance_between(image.position, cfg.geometry.listener_position)) + 0.5)));
    }
    ASSERT_EQ(images.size(), static_cast<size_t>(4 * order * order + 2));
    const auto samples = nonzero_samples(bench.left());
    std::set<int> found;
    for (const auto& s : samples) found.insert(s.index);
    EXPECT_EQ(found, delays) << "order " << order;
  }
}

TEST(ImageSources, MarksEveryPartitionAnImageReachesAndClearingUndoesTheBuild) {
  BuildBench bench(floor_only_config());
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  // Each image marks partitions floor(n/N) .. floor((n + 128)/N), the silent
  // ones (walls at 0) too: direct path at 480: 1, 2; front image at 640: 2,
  // 3; floor and ceiling at 967: 3, 4; left and right at 1479: 5, 6; back at
  // 1600: 6.
  EXPECT_EQ(bench.touched(), (std::vector<int>{1, 2, 3, 4, 5, 6}));

  _clear_touched_response(&bench.work);
  EXPECT_TRUE(bench.touched().empty());
  EXPECT_TRUE(nonzero_samples(bench.left()).empty());
  EXPECT_TRUE(nonzero_samples(bench.right()).empty());
}

TEST(ImageSources, ImageNearTheResponseEndWritesOnlyWhatFitsAndMarksNothingBeyond) {
  zqengine_config cfg = floor_only_config();
  cfg.response_length = 1024;  // the floor image at 967 has 57 samples left
  BuildBench bench(cfg);
  auto& set = impulse_hrtf();
  // A response filling the whole HRIR, to see where writing stops.
  std::vector<float> ramp(kImpulseLength);
  for (int i = 0; i < kImpulseLength; ++i) ramp[i] = 1.0f + i;
  std::vector<std::vector<float>> saved_left, saved_right;
  for (int k = 0; k < set.get()->hrir_count; ++k) {
    saved_left.emplace_back(set.get()->hrirs_left[k], set.get()->hrirs_left[k] + kImpulseLength);
    saved_right.emplace_back(set.get()->hrirs_right[k], set.get()->hrirs_right[k] + kImpulseLength);
    set.set_responses(k, ramp, ramp);
  }
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  for (int k = 0; k < set.get()->hrir_count; ++k) set.set_responses(k, saved_left[k], saved_right[k]);

  const auto left = bench.left();
  const double floor_gain = 0.5 / kFloorImageDistance;
  EXPECT_NEAR(left[1023], (1.0f + 56) * floor_gain, 1e-5);
  EXPECT_EQ(bench.touched(), (std::vector<int>{1, 2, 3}));
}

TEST(ImageSources, ImagesArrivingAfterTheResponseEndAreNotSearched) {
  zqengine_config cfg = floor_only_config();
  cfg.response_length = 512;  // 3.66 m of travel: the floor image is beyond
  for (auto& wall : cfg.wall_reflectance) {
    for (double& coefficient : wall) coefficient = 1.0;
  }
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  const auto samples = nonzero_samples(bench.left());
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].index, 480);
}

TEST(ImageSources, DirectPathBeyondTheResponseLeavesNoDirectPath) {
  zqengine_config cfg = floor_only_config();
  cfg.response_length = 256;  // 1.83 m: the source at 3.43 m is out of reach
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  EXPECT_EQ(bench.work.direct_distance_now, -1.0);
  EXPECT_TRUE(nonzero_samples(bench.left()).empty());
}

TEST(ImageSources, OrderGainsScaleTheirOrderAndAZeroDirectGainStillReportsTheDirectPath) {
  zqengine_config cfg = floor_only_config();
  cfg.order_gain[0] = 0.0;
  cfg.order_gain[1] = 0.25;
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  const auto samples = nonzero_samples(bench.left());
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].index, 967);
  EXPECT_NEAR(samples[0].value, 0.25 * 0.5 / kFloorImageDistance, 1e-7);
  EXPECT_DOUBLE_EQ(bench.work.direct_distance_now, 3.43);
  // The silent direct path still marks its partitions (1 and 2).
  EXPECT_EQ(bench.touched().front(), 1);
}

TEST(ImageSources, SourceOnAWallHasNoImageInThatWall) {
  zqengine_config cfg = floor_only_config();
  for (double& coefficient : cfg.wall_reflectance[ZQENGINE_WALL_FLOOR]) coefficient = 0.0;
  for (double& coefficient : cfg.wall_reflectance[ZQENGINE_WALL_LEFT]) coefficient = 1.0;
  cfg.geometry.source_position[0] = -5.0;  // on the left wall
  BuildBench on_wall(cfg);
  ASSERT_STATUS(on_wall.build(0), ZQENGINE_OK);
  EXPECT_EQ(nonzero_samples(on_wall.left()).size(), 1u);

  cfg.geometry.source_position[0] = -4.9;  // inside: the image appears
  BuildBench inside(cfg);
  ASSERT_STATUS(inside.build(0), ZQENGINE_OK);
  EXPECT_EQ(nonzero_samples(inside.left()).size(), 2u);
}

TEST(ImageSources, ZeroLengthPathStaysFiniteWithNoSofteningAndNoMinimumDistance) {
  // The plug-in's free-field instance and a room may both leave the law at 0.
  zqengine_config cfg = floor_only_config();
  cfg.geometry.source_position[1] = 0.0;  // source at the listener
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  const auto left = bench.left();
  for (float v : left) ASSERT_TRUE(std::isfinite(v));
  EXPECT_FLOAT_EQ(left[0], 1000.0f);  // the law's denominator floored at 1 mm
  EXPECT_EQ(bench.work.direct_distance_now, 0.0);
  // The floor image 6 m away is untouched by the floor.
  EXPECT_NEAR(left[static_cast<int>(std::floor(path_delay(6.0) + 0.5))], 0.5 / 6.0, 1e-7);
}

// --- Jitter ------------------------------------------------------------------

TEST(ImageSourceJitter, FloorImageTakesTheEighthDrawOfTheReseededGenerator) {
  // Reseeding itself draws one value; the search then visits the direct
  // path, left, right, front, back, ceiling and floor: the floor image's
  // delay uses the 8th value, although the five silent walls are never
  // looked up.
  zqengine_config cfg = floor_only_config();
  cfg.delay_jitter = 0.1;
  for (int32_t seed : {1, 12345, 0x7FFF7FFF, 987654321}) {
    BuildBench bench(cfg);
    bench.work.jitter_seed = seed;
    ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
    ReferenceJitter reference(seed);
    long long draw = 0;
    for (int i = 0; i < 8; ++i) draw = reference.next();
    const double j = 0.01 * (1.0 - 2.0 * draw / 2147483647.0);
    const int expected = static_cast<int>(std::floor(path_delay(kFloorImageDistance) * (1.0 - j) + 0.5));
    const auto samples = nonzero_samples(bench.left());
    ASSERT_EQ(samples.size(), 2u) << "seed " << seed;
    EXPECT_EQ(samples[0].index, 480) << "seed " << seed;
    EXPECT_EQ(samples[1].index, expected) << "seed " << seed;
  }
}

TEST(ImageSourceJitter, ZeroSeedShortensEveryReflectionByTheFullJitter) {
  zqengine_config cfg = floor_only_config();
  cfg.delay_jitter = 0.1;
  BuildBench bench(cfg);
  bench.work.jitter_seed = 0;
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  const auto samples = nonzero_samples(bench.left());
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].index, 480);
  EXPECT_EQ(samples[1].index, static_cast<int>(std::floor(path_delay(kFloorImageDistance) * 0.99 + 0.5)));  // 957
}

TEST(ImageSourceJitter, ReflectionsMoveByAtMostOnePercentAndKeepTheirGains) {
  zqengine_config cfg = asymmetric_room_config();
  cfg.delay_jitter = 0.1;
  const auto images = expected_images(cfg, 1, 3);
  double total_gain = 0.0;
  std::vector<double> delays;
  for (const auto& image : images) {
    const double d = distance_between(image.position, cfg.geometry.listener_position);
    delays.push_back(path_delay(d));
    total_gain += cfg.order_gain[image.order] * image.wall_product / d;
  }
  std::set<std::vector<int>> layouts;
  for (int32_t seed : {7, 77, 777, 7777, 77777, 777777}) {
    BuildBench bench(cfg);
    bench.work.jitter_seed = seed;
    ASSERT_STATUS(bench.build(1), ZQENGINE_OK);
    double sum = 0.0;
    std::vector<int> layout;
    for (const auto& s : nonzero_samples(bench.left())) {
      sum += s.value;
      layout.push_back(s.index);
      const bool near_an_image =
          std::any_of(delays.begin(), delays.end(), [&](double d) { return std::fabs(s.index - d) <= 0.01 * d + 0.5; });
      EXPECT_TRUE(near_an_image) << "sample " << s.index << " seed " << seed;
    }
    EXPECT_NEAR(sum, total_gain, 1e-5);
    layouts.insert(layout);
  }
  EXPECT_GT(layouts.size(), 1u) << "jitter moved nothing";
}

TEST(ImageSourceJitter, DirectPathNeverMoves) {
  zqengine_config cfg = floor_only_config();
  cfg.delay_jitter = 1.0;
  for (int32_t seed : {0, 3, 300, 30000, 3000000}) {
    BuildBench bench(cfg);
    bench.work.jitter_seed = seed;
    ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
    const auto samples = nonzero_samples(bench.left());
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples[0].index, 480) << "seed " << seed;
    EXPECT_FLOAT_EQ(samples[0].value, static_cast<float>(1.0 / 3.43));
  }
}

TEST(ImageSourceJitter, StillSceneRepeatsBitForBit) {
  zqengine_config cfg = asymmetric_room_config();
  cfg.delay_jitter = 0.1;
  cfg.split_order = 4;
  cfg.top_order = 4;
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  const auto first_left = bench.left(), first_right = bench.right();
  const auto first_marks = bench.touched();
  for (int block = 0; block < 3; ++block) {
    ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
    const auto left = bench.left(), right = bench.right();
    ASSERT_EQ(0, std::memcmp(left.data(), first_left.data(), sizeof(float) * left.size()));
    ASSERT_EQ(0, std::memcmp(right.data(), first_right.data(), sizeof(float) * right.size()));
    ASSERT_EQ(bench.touched(), first_marks);
  }
}

// --- Savings that change no output ---------------------------------------------

TEST(ImageSourceSavings, BuildClearsOnlyTheLatticeItUsesAndIgnoresWhatLiesThere) {
  zqengine_config cfg = asymmetric_room_config();
  cfg.max_order = 8;
  cfg.split_order = 3;
  BuildBench clean(cfg), dirty(cfg);
  ASSERT_STATUS(clean.build(0), ZQENGINE_OK);
  std::memset(dirty.work.lattice_bits, 0xFF, static_cast<size_t>(dirty.work.lattice_bytes));
  ASSERT_STATUS(dirty.build(0), ZQENGINE_OK);
  EXPECT_EQ(clean.left(), dirty.left());
  EXPECT_EQ(clean.right(), dirty.right());
  // Past the bytes an order bound of 3 uses, the bits are left as they were.
  const int32_t used = _lattice_bytes_for_bound(3);
  ASSERT_EQ(used, 7 * 7 * 7 / 8 + 1);
  ASSERT_LT(used, dirty.work.lattice_bytes);
  for (int32_t i = used; i < dirty.work.lattice_bytes; ++i) ASSERT_EQ(dirty.work.lattice_bits[i], 0xFF) << i;
}

TEST(ImageSourceSavings, SilentImagesAreNotLookedUp) {
  // A set measured only in front: images from behind, above or below find
  // no measurement within reach, which retrieval counts as RH02. Silent
  // images never get that far; audible ones do.
  SyntheticHrtf front_only(kImpulseRate, kImpulseLength,
                           {{0, 0, 0, 0}, {20, 0, 0, 0}, {340, 0, 0, 0}, {0, 20, 0, 0}, {0, -20, 0, 0}}, 5);
  zqengine_config cfg = floor_only_config();
  for (double& coefficient : cfg.wall_reflectance[ZQENGINE_WALL_FLOOR]) coefficient = 0.0;
  cfg.split_order = 3;
  BuildBench silent(cfg, front_only.get());
  const uint64_t before = _diag_total(ZQDIAG_RH02);
  ASSERT_STATUS(silent.build(0), ZQENGINE_OK);
  EXPECT_EQ(_diag_total(ZQDIAG_RH02), before);
  EXPECT_EQ(nonzero_samples(silent.left()).size(), 1u);  // the direct path alone

  for (auto& wall : cfg.wall_reflectance) {
    for (double& coefficient : wall) coefficient = 0.5;
  }
  BuildBench audible(cfg, front_only.get());
  ASSERT_STATUS(audible.build(0), ZQENGINE_OK);
  EXPECT_GT(_diag_total(ZQDIAG_RH02), before);
}

// --- Poses -----------------------------------------------------------------------

TEST(ImageSourcePoses, TurningTheListenerInModeTwoTurnsDirectionsButKeepsDelays) {
  zqengine_config cfg = asymmetric_room_config();
  cfg.split_order = 3;
  cfg.geometry.source_position[0] = 0.4;  // straight ahead of the listener
  BuildBench still(cfg);
  ASSERT_STATUS(still.build(0), ZQENGINE_OK);
  EXPECT_NEAR(still.work.direct_azimuth_now, 0.0, 1e-9);

  cfg.geometry.pose_rotation[0] = M_PI / 2;  // a quarter turn about the vertical
  BuildBench turned(cfg);
  ASSERT_STATUS(turned.build(0), ZQENGINE_OK);
  EXPECT_NEAR(turned.work.direct_azimuth_now, 270.0, 1e-9);  // now on the left
  EXPECT_NEAR(turned.work.direct_distance_now, still.work.direct_distance_now, 1e-12);
  // Impulse HRIRs: only delays and gains show, and neither moves.
  const auto left_turned = turned.left(), left_still = still.left();
  ASSERT_EQ(nonzero_samples(left_turned).size(), nonzero_samples(left_still).size());
  for (size_t t = 0; t < left_still.size(); ++t) ASSERT_NEAR(left_turned[t], left_still[t], 1e-7) << t;
}

TEST(ImageSourcePoses, ModeTwoDirectionsComeFromTheEngineConvention) {
  struct Case {
    double source[3];
    double azimuth, elevation;
    // clang-format off
  };
  const Case cases[] = {{{2.0, 0.0, 0.0}, 90.0, 0.0},     {{-2.0, 0.0, 0.0}, 270.0, 0.0},
                        {{0.0, 2.0, 0.0}, 180.0, 0.0},    {{0.0, 0.0, -2.0}, 0.0, 90.0},
                        // clang-format on
                        {{2.0, -2.0, -2.0 * M_SQRT2}, 45.0, 45.0}};
  for (const auto& c : cases) {
    zqengine_config cfg = floor_only_config();
    cfg.geometry.room_size[2] = 8.0;
    for (int axis = 0; axis < 3; ++axis) cfg.geometry.source_position[axis] = c.source[axis];
    BuildBench bench(cfg);
    ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
    EXPECT_NEAR(bench.work.direct_azimuth_now, c.azimuth, 1e-9);
    EXPECT_NEAR(bench.work.direct_elevation_now, c.elevation, 1e-9);
  }
}

TEST(ImageSourcePoses, TranslationInModeTwoLengthensThePath) {
  zqengine_config cfg = floor_only_config();
  cfg.geometry.pose_translation[1] = -1.0;  // the source one metre further ahead
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  EXPECT_NEAR(bench.work.direct_distance_now, 4.43, 1e-12);
  EXPECT_EQ(nonzero_samples(bench.left())[0].index, static_cast<int>(std::floor(path_delay(4.43) + 0.5)));
}

TEST(ImageSourcePoses, ModeZeroWithTheOffsetAtTheListenerMatchesModeTwo) {
  zqengine_config two = asymmetric_room_config();
  two.split_order = 3;
  zqengine_config zero = two;
  zero.listener_pose_mode = 0;
  for (int axis = 0; axis < 3; ++axis) zero.geometry.listener_offset[axis] = zero.geometry.listener_position[axis];
  BuildBench a(two), b(zero);
  ASSERT_STATUS(a.build(0), ZQENGINE_OK);
  ASSERT_STATUS(b.build(0), ZQENGINE_OK);
  const auto left_a = a.left(), left_b = b.left();
  ASSERT_EQ(nonzero_samples(left_a).size(), nonzero_samples(left_b).size());
  for (size_t t = 0; t < left_a.size(); ++t) ASSERT_NEAR(left_a[t], left_b[t], 1e-7) << t;
  EXPECT_NEAR(a.work.direct_distance_now, b.work.direct_distance_now, 1e-12);
}

TEST(ImageSourcePoses, ModeZeroRotationMovesTheSourceBeforeTheImagesAreFormed) {
  // A quarter turn carries the source 3.43 m ahead to 3.43 m on the left;
  // its left-wall image is then 10 - 3.43 = 6.57 m away (in mode 2 the
  // image would stay where the unturned source puts it, 10.57 m away).
  zqengine_config cfg = floor_only_config();
  for (double& coefficient : cfg.wall_reflectance[ZQENGINE_WALL_FLOOR]) coefficient = 0.0;
  for (double& coefficient : cfg.wall_reflectance[ZQENGINE_WALL_LEFT]) coefficient = 0.5;
  cfg.geometry.pose_rotation[0] = M_PI / 2;
  cfg.listener_pose_mode = 0;
  BuildBench zero(cfg);
  ASSERT_STATUS(zero.build(0), ZQENGINE_OK);
  const auto samples = nonzero_samples(zero.left());
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].index, 480);
  EXPECT_EQ(samples[1].index, static_cast<int>(std::floor(path_delay(6.57) + 0.5)));
  EXPECT_NEAR(samples[1].value, 0.5 / 6.57, 1e-7);
  EXPECT_NEAR(zero.work.direct_azimuth_now, 270.0, 1e-9);

  cfg.listener_pose_mode = 2;
  BuildBench two(cfg);
  ASSERT_STATUS(two.build(0), ZQENGINE_OK);
  EXPECT_EQ(nonzero_samples(two.left())[1].index,
            static_cast<int>(std::floor(path_delay(std::hypot(10.0, 3.43)) + 0.5)));
}

// --- Walls and directivity ---------------------------------------------------------

TEST(ImageSourceBands, WallMixingBlendsTheFourNeighbouringWalls) {
  struct Case {
    double mixing, floor_gain;
  };
  // Floor 0.9; left 0.2, right 0.4, front 0.6, back 0.8 (mean 0.5); ceiling
  // 0. Source 1 m above the floor's mirror line so no image shares a delay.
  const Case cases[] = {{0.0, 0.9}, {1.0, 0.5}, {0.5, 0.7}};
  for (const auto& c : cases) {
    zqengine_config cfg = floor_only_config();
    const double walls[6] = {0.2, 0.4, 0.6, 0.8, 0.0, 0.9};
    for (int w = 0; w < 6; ++w) {
      for (double& coefficient : cfg.wall_reflectance[w]) coefficient = walls[w];
    }
    cfg.geometry.source_position[2] = -1.0;
    cfg.wall_mixing = c.mixing;
    BuildBench bench(cfg);
    ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
    const double d = std::hypot(3.43, 7.0);  // floor image at z = 6 - (-1)
    const int delay = static_cast<int>(std::floor(path_delay(d) + 0.5));
    EXPECT_NEAR(bench.left()[delay], c.floor_gain / d, 1e-7) << "mixing " << c.mixing;
  }
}

// 96-point DFT magnitude of x[start .. start+95] at bin j.
double band_magnitude(const std::vector<float>& x, int start, int bin) {
  double re = 0.0, im = 0.0;
  for (int n = 0; n < 96; ++n) {
    re += x[start + n] * std::cos(2.0 * M_PI * bin * n / 96.0);
    im -= x[start + n] * std::sin(2.0 * M_PI * bin * n / 96.0);
  }
  return std::hypot(re, im);
}

TEST(ImageSourceBands, WallsThatVaryAcrossBandsFilterTheImageAndDelayItBy48Samples) {
  zqengine_config cfg = floor_only_config();
  for (int j = 0; j < ZQENGINE_BANDS; ++j) cfg.wall_reflectance[ZQENGINE_WALL_FLOOR][j] = 0.9 - 0.8 * j / 47.0;
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  ASSERT_EQ(bench.work.all_walls_hard, 0);
  const auto left = bench.left();
  // The direct path's bands are all 1: no filter, no lag.
  EXPECT_NEAR(left[480], 1.0 / 3.43, 1e-7);
  EXPECT_EQ(left[480 + 48], 0.0f);
  // The floor image is a 96-tap linear-phase filter centred 48 samples late.
  const int start = 967;
  double peak = 0.0;
  int peak_at = 0;
  for (int t = start; t < start + 96; ++t) {
    if (std::fabs(left[t]) > peak) {
      peak = std::fabs(left[t]);
      peak_at = t;
    }
  }
  EXPECT_EQ(peak_at, start + 48);
  for (int j : {0, 5, 17, 30, 47}) {
    EXPECT_NEAR(band_magnitude(left, start, j), cfg.wall_reflectance[ZQENGINE_WALL_FLOOR][j] / kFloorImageDistance,
                1e-5)
        << "band " << j;
  }
}

TEST(ImageSourceBands, DirectivityLeavesAFacingSourceAloneAndDimsTheHighsOfATurnedAwayOne) {
  zqengine_config cfg = floor_only_config();
  for (double& coefficient : cfg.wall_reflectance[ZQENGINE_WALL_FLOOR]) coefficient = 0.0;
  cfg.source_directivity = 1;
  cfg.source_orientation = 180.0;  // facing the listener behind it
  BuildBench facing(cfg);
  ASSERT_STATUS(facing.build(0), ZQENGINE_OK);
  const auto samples = nonzero_samples(facing.left());
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].index, 480);
  EXPECT_NEAR(samples[0].value, 1.0 / 3.43, 1e-7);

  cfg.source_orientation = 0.0;  // turned away
  BuildBench away(cfg);
  ASSERT_STATUS(away.build(0), ZQENGINE_OK);
  const auto left = away.left();
  EXPECT_NEAR(band_magnitude(left, 480, 0), 1.0 / 3.43, 1e-5);  // lowest band: no directivity
  for (int j : {10, 24, 40, 47}) {
    EXPECT_NEAR(band_magnitude(left, 480, j), _directional_strength(180.0, j / 48.0) / 3.43, 1e-5) << "band " << j;
  }
  EXPECT_NEAR(band_magnitude(left, 480, 47), std::pow(10.0, -36.0 / 20.0) / 3.43, 1e-5);
  EXPECT_DOUBLE_EQ(away.work.source_heading, 0.0);  // restored after the search
}

TEST(ImageSourceBands, DirectivityTurnsWithTheMirroredHeadingOfEachImage) {
  // A source in front facing the listener: its front-wall image faces away
  // (180 - 180 = 0 is the mirrored facing), so the image's highs are dimmed
  // while the direct path's are not.
  zqengine_config cfg = floor_only_config();
  for (double& coefficient : cfg.wall_reflectance[ZQENGINE_WALL_FLOOR]) coefficient = 0.0;
  for (double& coefficient : cfg.wall_reflectance[ZQENGINE_WALL_FRONT]) coefficient = 1.0;
  cfg.source_directivity = 1;
  cfg.source_orientation = 180.0;
  BuildBench bench(cfg);
  ASSERT_STATUS(bench.build(0), ZQENGINE_OK);
  const auto left = bench.left();
  const double image_distance = 8.0 - 3.43;  // front wall image at y = -8 + 3.43
  const int start = static_cast<int>(std::floor(path_delay(image_distance) + 0.5));
  // The image's direction to the listener is 180 degrees while it faces 0:
  // straight behind it.
  EXPECT_NEAR(band_magnitude(left, start, 47), _directional_strength(180.0, 47 / 48.0) / image_distance, 1e-5);
  EXPECT_NEAR(left[480], 1.0 / 3.43, 1e-7);
}

}  // namespace
}  // namespace engine_test
