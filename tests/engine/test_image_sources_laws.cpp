// The laws a response build applies to each image, one function at a time:
// distance gain and fade, source directivity, the jitter generator, wall
// reflection and band mixing, the lattice's visited set and the pose
// rotation.
#include "test_image_sources_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine_test {
namespace {

TEST(DistanceLaw, GainFollowsSofteningAndMinimumDistance) {
  struct Case {
    double softening, minimum, path, gain;
  };
  const Case cases[] = {
      {0.0, 0.0, 3.43, 1.0 / 3.43},            // the plain 1/d law
      {1.0, 0.1, 3.0, 1.0 / std::sqrt(10.0)},  // softened
      {3.0, 0.0, 4.0, 0.2},                    // 3-4-5
      {0.0, 2.0, 1.0, 0.5},                    // closer than the minimum distance
      {0.0, 2.0, 4.0, 0.25},                   // beyond it
      {0.0, -1.0, 0.5, 2.0},                   // a negative minimum never applies
      {0.0, 0.0, 2e-3, 500.0},                 // just above the floor: unchanged
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(_distance_gain(c.softening, c.minimum, c.path), c.gain, 1e-12 * c.gain)
        << c.softening << " " << c.minimum << " " << c.path;
  }
}

TEST(DistanceLaw, ZeroLengthPathWithNoSofteningOrMinimumStaysFinite) {
  // 1/0 would be infinite and turn the response into NaN; the law's
  // denominator is floored at 1 mm instead.
  for (double path : {0.0, 1e-9, 1e-4, 1e-3}) {
    const double gain = _distance_gain(0.0, 0.0, path);
    EXPECT_TRUE(std::isfinite(gain));
    EXPECT_DOUBLE_EQ(gain, 1000.0) << path;
  }
  EXPECT_DOUBLE_EQ(_distance_gain(0.0, -3.0, 0.0), 1000.0);
}

TEST(DistanceFade, FullBelowThreeQuartersQuadraticToTheEndSilentFromIt) {
  // max_distance 4 m: full gain below 3 m, 0.25 at 3.5 m, silent at 4 m.
  struct Case {
    double distance;
    float gain;
  };
  const Case cases[] = {{0.0, 1.0f},     {2.9, 1.0f}, {3.0, 1.0f},  {3.5, 0.25f},
                        {3.75, 0.0625f}, {4.0, 0.0f}, {100.0, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(_distance_fade(c.distance, 4.0), c.gain) << c.distance;
  // Just below the end the fade is tiny but not silent.
  const float edge = _distance_fade(3.999, 4.0);
  EXPECT_GT(edge, 0.0f);
  EXPECT_LT(edge, 1e-4f);
}

TEST(DistanceFade, ZeroOrNegativeMaximumSilencesEveryPath) {
  EXPECT_EQ(_distance_fade(0.0, 0.0), 0.0f);
  EXPECT_EQ(_distance_fade(1.0, -2.0), 0.0f);
}

// --- Directivity ----------------------------------------------------------------

TEST(Directivity, FrontIsUnityAndBehindFallsBy36DecibelsTimesTheBandAmount) {
  struct Case {
    double band_fraction, amount;
  };
  const Case cases[] = {{0.0, 0.0},
                        {0.0124, 0.0},
                        {0.0125, 0.0},
                        {0.1, std::log(8.0) / std::log(64.0)},
                        {0.4, std::log(32.0) / std::log(64.0)},
                        {0.8, 1.0},
                        {47.0 / 48.0, 1.0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(_directional_strength(0.0, c.band_fraction), 1.0);
    EXPECT_NEAR(_directional_strength(180.0, c.band_fraction), std::pow(10.0, -36.0 * c.amount / 20.0), 1e-12)
        << c.band_fraction;
  }
}

TEST(Directivity, AnglesFoldAndMirrorAndANonFiniteAngleLeavesTheBand) {
  for (double b : {0.2, 0.5, 0.9}) {
    for (double a : {10.0, 45.0, 90.0, 135.0, 170.0}) {
      const double g = _directional_strength(a, b);
      EXPECT_DOUBLE_EQ(_directional_strength(360.0 - a, b), g) << a;  // left and right alike
      EXPECT_NEAR(_directional_strength(a + 720.0, b), g, 1e-12) << a;
      EXPECT_NEAR(_directional_strength(a - 1080.0, b), g, 1e-12) << a;
    }
    EXPECT_NEAR(_directional_strength(-180.0, b), _directional_strength(180.0, b), 1e-12);
  }
  EXPECT_EQ(_directional_strength(std::numeric_limits<double>::quiet_NaN(), 0.9), 1.0);
  EXPECT_EQ(_directional_strength(std::numeric_limits<double>::infinity(), 0.9), 1.0);
}

TEST(Directivity, GainFallsFromFrontTowardsTheBackAndStaysInRange) {
  // Front to side to three-quarters back the gain falls; towards the back it
  // settles on the rear value (dipping by well under 1 % just before it).
  for (double b : {0.05, 0.3, 0.6, 1.0}) {
    const double rear = _directional_strength(180.0, b);
    EXPECT_GT(1.0, _directional_strength(45.0, b));
    EXPECT_GT(_directional_strength(45.0, b), _directional_strength(90.0, b));
    EXPECT_GE(_directional_strength(90.0, b), _directional_strength(135.0, b));
    for (int a = 0; a <= 360; ++a) {
      const double g = _directional_strength(a, b);
      ASSERT_LE(g, 1.0 + 1e-12) << "band " << b << " angle " << a;
      ASSERT_GE(g, 0.99 * rear) << "band " << b << " angle " << a;
    }
  }
}

TEST(Directivity, LowestBandsAreOmnidirectional) {
  for (int a = 0; a < 360; a += 15) EXPECT_NEAR(_directional_strength(a, 0.01), 1.0, 1e-12) << a;
}

// --- Jitter generator -------------------------------------------------------------

TEST(JitterGenerator, StepIsTheMinimalStandardGenerator) {
  // Park and Miller's check value: 10000 steps from 1.
  int32_t state = 1;
  for (int i = 0; i < 10000; ++i) state = _lehmer_step(state);
  EXPECT_EQ(state, 1043618065);
}

TEST(JitterGenerator, ProductIsFormedWithoutOverflow) {
  // (2^31 - 2) x 16807 needs 45 bits; modulo 2^31 - 1 it is 2^31 - 1 - 16807.
  EXPECT_EQ(_lehmer_step(2147483646), 2147466840);
  EXPECT_EQ(_lehmer_step(1 << 30), static_cast<int32_t>((1LL << 30) * 16807 % 2147483647));
}

TEST(JitterGenerator, ShuffledSequenceMatchesTheReferenceForSeveralSeeds) {
  for (int32_t seed : {1, 42, 65535, 0x12345678, 0x7FFF7FFF, 2147483646}) {
    int32_t last = 0, state = seed, table[32] = {};
    ReferenceJitter reference(seed);
    EXPECT_EQ(_lehmer_random(&last, &state, table, 1), reference.next()) << seed;
    for (int i = 0; i < 1000; ++i) {
      const int32_t value = _lehmer_random(&last, &state, table, 0);
      ASSERT_EQ(value, reference.next()) << "seed " << seed << " draw " << i;
      ASSERT_GE(value, 1);
      ASSERT_LE(value, 2147483646);
      ASSERT_EQ(last, value);
    }
  }
}

TEST(JitterGenerator, ReseedingRestartsTheSameSequence) {
  int32_t last = 0, state = 99, table[32] = {};
  std::vector<int32_t> first;
  first.push_back(_lehmer_random(&last, &state, table, 1));
  for (int i = 0; i < 50; ++i) first.push_back(_lehmer_random(&last, &state, table, 0));
  state = 99;
  EXPECT_EQ(_lehmer_random(&last, &state, table, 1), first[0]);
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(_lehmer_random(&last, &state, table, 0), first[i]);
}

TEST(JitterGenerator, ZeroSeedGivesZeroForever) {
  int32_t last = 0, state = 0, table[32] = {};
  EXPECT_EQ(_lehmer_random(&last, &state, table, 1), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(_lehmer_random(&last, &state, table, 0), 0);
}

TEST(JitterGenerator, StrayStateOrPreviousValueNeverLeavesTheTable) {
  // A negative state or previous output (never produced by the generator)
  // must not index outside the 32 slots.
  int32_t last = -5, state = -123456, table[32] = {};
  _lehmer_random(&last, &state, table, 1);
  last = -2147483647;
  for (int i = 0; i < 100; ++i) {
    const int32_t value = _lehmer_random(&last, &state, table, 0);
    ASSERT_GE(value, 0);
  }
}

// --- Reflection, band mixing, lattice -------------------------------------------------

zqengine_vecpnt point(double x, double y, double z) {
  zqengine_vecpnt p{};
  p.x = x;
  p.y = y;
  p.z = z;
  p.flag = 1;
  return p;
}

TEST(ShoeboxReflection, EachWallMirrorsItsAxisAndFlagsPointsStrictlyInside) {
  const zqengine_vecpnt room = point(10.0, 8.0, 6.0);
  struct Case {
    int wall;
    double x, y, z;  // the image
    double rx, ry, rz;
    int flag;
  };
  const Case cases[] = {
      {ZQENGINE_WALL_LEFT, 1.0, 2.0, 0.5, -11.0, 2.0, 0.5, 1},   {ZQENGINE_WALL_RIGHT, 1.0, 2.0, 0.5, 9.0, 2.0, 0.5, 1},
      {ZQENGINE_WALL_FRONT, 1.0, 2.0, 0.5, 1.0, -10.0, 0.5, 1},  {ZQENGINE_WALL_BACK, 1.0, 2.0, 0.5, 1.0, 6.0, 0.5, 1},
      {ZQENGINE_WALL_CEILING, 1.0, 2.0, 0.5, 1.0, 2.0, -6.5, 1}, {ZQENGINE_WALL_FLOOR, 1.0, 2.0, 0.5, 1.0, 2.0, 5.5, 1},
      {ZQENGINE_WALL_LEFT, -5.0, 0.0, 0.0, -5.0, 0.0, 0.0, 0},  // on the wall: no reflection
      {ZQENGINE_WALL_RIGHT, 7.0, 0.0, 0.0, 3.0, 0.0, 0.0, 0},   // beyond it
  };
  for (const auto& c : cases) {
    zqengine_vecpnt out{};
    _point_reflect_shoebox(&out, c.wall, point(c.x, c.y, c.z), room);
    EXPECT_DOUBLE_EQ(out.x, c.rx) << c.wall;
    EXPECT_DOUBLE_EQ(out.y, c.ry) << c.wall;
    EXPECT_DOUBLE_EQ(out.z, c.rz) << c.wall;
    EXPECT_EQ(out.flag, c.flag) << c.wall;
  }
}

TEST(WallMixing, OwnWallAndTheMeanOfTheFourAcrossTheOtherAxes) {
  zqengine_config cfg = valid_config();
  const double walls[6] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  for (int w = 0; w < 6; ++w) {
    for (int j = 0; j < ZQENGINE_BANDS; ++j) cfg.wall_reflectance[w][j] = walls[w] + 0.001 * j;
  }
  struct Case {
    int wall;
    double neighbours;  // sum of the four adjacent walls in band 0
  };
  const Case cases[] = {{0, 0.3 + 0.4 + 0.5 + 0.6}, {1, 0.3 + 0.4 + 0.5 + 0.6}, {2, 0.1 + 0.2 + 0.5 + 0.6},
                        {3, 0.1 + 0.2 + 0.5 + 0.6}, {4, 0.1 + 0.2 + 0.3 + 0.4}, {5, 0.1 + 0.2 + 0.3 + 0.4}};
  for (double z : {0.0, 0.25, 1.0}) {
    cfg.wall_mixing = z;
    for (const auto& c : cases) {
      EXPECT_NEAR(_sudden_reflection(&cfg, c.wall, 0), (1 - z) * walls[c.wall] + z / 4 * c.neighbours, 1e-15);
      // Band 10 carries each wall's own value in that band.
      EXPECT_NEAR(_sudden_reflection(&cfg, c.wall, 10),
                  (1 - z) * (walls[c.wall] + 0.01) + z / 4 * (c.neighbours + 0.04), 1e-15);
    }
  }
}

TEST(ImageLattice, MarksEachCellOnceWithinTheBound) {
  const zqengine_vecpnt room = point(10.0, 8.0, 6.0);
  const int32_t bound = 2;
  std::vector<uint8_t> bits(_lattice_bytes_for_bound(bound), 0);
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(-11.0, 2.0, 0.5), room), 0);  // cell (-1, 0, 0)
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(-9.0, 1.0, -0.5), room), 1);  // the same cell again
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(9.0, 1.0, -0.5), room), 0);   // cell (1, 0, 0)
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(0.0, 0.0, 0.0), room), 0);    // the centre cell
  // Cells at or beyond the bound are refused and not marked.
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(20.0, 0.0, 0.0), room), 1);
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(0.0, -16.0, 0.0), room), 1);
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(1e300, 0.0, 0.0), room), 1);
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(NAN, 0.0, 0.0), room), 1);
  // An invalid image or a missing set is refused.
  zqengine_vecpnt invalid = point(0.0, 8.0, 0.0);
  invalid.flag = 0;
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), invalid, room), 1);
  EXPECT_EQ(_add_to_lattice(bound, nullptr, point(0.0, 8.0, 0.0), room), 1);
  int marked = 0;
  for (uint8_t byte : bits) marked += __builtin_popcount(byte);
  EXPECT_EQ(marked, 3);
}

TEST(ImageLattice, EveryCellOfTheLargestBoundFitsItsBytes) {
  const zqengine_vecpnt room = point(1.0, 1.0, 1.0);
  const int32_t bound = ZQENGINE_MAX_ORDERS;
  const int32_t bytes = _lattice_bytes_for_bound(bound);
  EXPECT_EQ(bytes, 257 * 257 * 257 / 8 + 1);
  std::vector<uint8_t> bits(bytes, 0);
  // The far corner cell of the lattice is the highest bit.
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(127.0, 127.0, 127.0), room), 0);
  EXPECT_EQ(_add_to_lattice(bound, bits.data(), point(-127.0, -127.0, -127.0), room), 0);
}

TEST(PoseRotation, TransposeTurnsAboutEachAxis) {
  struct Case {
    double angles[3];
    double in[3], out[3];
  };
  const double q = M_PI / 2;
  const Case cases[] = {
      {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
      {{q, 0, 0}, {0, -1, 0}, {-1, 0, 0}},  // first angle: about the vertical (z)
      {{0, q, 0}, {1, 0, 0}, {0, 0, 1}},    // second: about y
      {{0, 0, q}, {0, 1, 0}, {0, 0, -1}},   // third: about x
  };
  for (const auto& c : cases) {
    double out[3];
    _pose_rotate_transposed(c.angles, c.in, out);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(out[axis], c.out[axis], 1e-15);
  }
  // A rotation keeps lengths.
  const double angles[3] = {0.3, -1.1, 2.2}, v[3] = {1.5, -0.25, 4.0};
  double out[3];
  _pose_rotate_transposed(angles, v, out);
  EXPECT_NEAR(std::hypot(out[0], out[1], out[2]), std::hypot(v[0], v[1], v[2]), 1e-14);
}

}  // namespace
}  // namespace engine_test
