// HRIR retrieval: direction conversions, candidate lookup, the nearest pair
// and the three-point mix with its minimum-phase rebuild and model delays.
#include "synthetic_hrtf.h"
#include "test_hrir_fixture.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine_test::InMemoryHash;
using engine_test::RetrievalWorkArea;
using engine_test::SyntheticDirection;
using engine_test::SyntheticHrtf;

// These constants feed non-finite angles and vector components into the conversions and into
// retrieval.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

TEST(HrirDirections, EngineVectorsGiveTheirAngles) {
  struct Case {
    double x, y, z, azimuth, elevation;
  } const cases[] = {
      {0, -1, 0, 0, 0},    // front (y grows towards the back)
      {1, 0, 0, 90, 0},    // right
      {0, 1, 0, 180, 0},   // behind
      {-1, 0, 0, 270, 0},  // left
      {0, 0, -1, 0, 90},   // up (z grows towards the floor)
      {0, 0, 1, 0, -90},   // down
      {0, 0, 0, 0, 0},     // no direction at all
      {1e-30, -1e-30, 0, 45, 0},
      {1e200, 1e200, 0, 135, 0},  // no overflow in the lengths
      {3, -4, -5, std::atan2(3.0, 4.0) * 180 / M_PI, 45},
  };
  // The engine frame has x to the right, y towards the back and z towards the floor. The zero
  // vector gives 0/0. Components of 1e-30 still give 45 degrees, so lengths must not underflow. In
  // the last row the horizontal length is 5 and z = -5, so the elevation is 45 and the azimuth is
  // atan2(3, 4) ≈ 36.87.
  for (const auto& c : cases) {
    const double v[3] = {c.x, c.y, c.z};
    double azimuth = -1, elevation = -1;
    _engine_vector_angles(v, &azimuth, &elevation);
    EXPECT_NEAR(azimuth, c.azimuth, 1e-9) << c.x << "," << c.y << "," << c.z;
    EXPECT_NEAR(elevation, c.elevation, 1e-9) << c.x << "," << c.y << "," << c.z;
  }
}

// Any NaN or infinite component makes both angles NaN rather than some arbitrary direction.
TEST(HrirDirections, NonFiniteVectorsGiveNaN) {
  const double vectors[][3] = {{kNaN, 0, -1}, {kInf, 0, 0}, {0, -kInf, 0}, {0, 0, kNaN}};
  for (const auto& v : vectors) {
    double azimuth = 0, elevation = 0;
    _engine_vector_angles(v, &azimuth, &elevation);
    EXPECT_TRUE(std::isnan(azimuth));
    EXPECT_TRUE(std::isnan(elevation));
  }
}

// Each angle pair goes out to a vector and back, through both the engine frame and the model
// frame. The model conversion also reports the length, which must be 1 for these unit vectors.
// Rows such as 359.5 check that angles near 360 are not folded to 0.
TEST(HrirDirections, AnglesRoundTripThroughBothFrames) {
  struct Case {
    double azimuth, elevation;
    // clang-format off
  } const cases[] = {{0, 0},   {90, 0},   {180, 0},  {270, 0},  {45, 30},   {315, -60},
                     {0, 90},  {0, -90},  {359.5, 89.5}, {180, -89.5}, {10, 0}, {350, 0}};
  for (const auto& c : cases) {
    // clang-format on
    double v[3], azimuth = -1, elevation = -1, distance = -1;
    _engine_direction_vector(c.azimuth, c.elevation, v);
    _engine_vector_angles(v, &azimuth, &elevation);
    EXPECT_NEAR(azimuth, c.azimuth, 1e-9) << "engine " << c.azimuth << "/" << c.elevation;
    EXPECT_NEAR(elevation, c.elevation, 1e-9) << "engine " << c.azimuth << "/" << c.elevation;

    _model_direction_vector(c.azimuth, c.elevation, v);
    _compute_view_angles(&azimuth, &elevation, &distance, v);
    EXPECT_NEAR(azimuth, c.azimuth, 1e-9) << "model " << c.azimuth << "/" << c.elevation;
    EXPECT_NEAR(elevation, c.elevation, 1e-9) << "model " << c.azimuth << "/" << c.elevation;
    EXPECT_NEAR(distance, 1.0, 1e-12);
  }
}

// At ±90 elevation the azimuth given back may be anything. The check is therefore that rebuilding
// the vector from the returned angles lands on the same pole.
TEST(HrirDirections, PolesRoundTripToThePoleWhateverAzimuthTheyCameFrom) {
  // At a pole the azimuth carries no direction: the angles must give back
  // the pole itself.
  for (double azimuth : {0.0, 90.0, 200.0, 359.0}) {
    for (double elevation : {90.0, -90.0}) {
      double v[3], back[3], a = -1, e = 0, d = 0;
      _engine_direction_vector(azimuth, elevation, v);
      _engine_vector_angles(v, &a, &e);
      EXPECT_NEAR(e, elevation, 1e-12) << azimuth;
      _engine_direction_vector(a, e, back);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], v[i], 1e-12) << azimuth << "/" << elevation;
      _model_direction_vector(azimuth, elevation, v);
      _compute_view_angles(&a, &e, &d, v);
      EXPECT_NEAR(e, elevation, 1e-12) << azimuth;
      _model_direction_vector(a, e, back);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], v[i], 1e-12) << azimuth << "/" << elevation;
    }
  }
}

// Folding maps into [0, 360), so -90 gives 270. A value of -1e-20 must give 0 and not 360, since
// 360 - 1e-20 rounds to 360 in double precision. At 1e300, adding or subtracting 360 leaves the
// value unchanged, so only a direct reduction can bring it into range. NaN and infinities give
// NaN.
TEST(HrirDirections, FoldDegreesUsesNoLoopAndRefusesNonFinite) {
  struct Case {
    double in, out;
  } const cases[] = {{0, 0}, {360, 0}, {720.5, 0.5}, {-90, 270}, {-1e-20, 0}, {-720, 0}, {359.25, 359.25}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(_fold_degrees(c.in), c.out) << c.in;
  // Values that an add-or-subtract loop would never bring into range.
  for (double huge : {1e300, -1e300, 1e17 + 90}) {
    const double folded = _fold_degrees(huge);
    EXPECT_GE(folded, 0.0) << huge;
    EXPECT_LT(folded, 360.0) << huge;
  }
  for (double bad : {kNaN, kInf, -kInf}) EXPECT_TRUE(std::isnan(_fold_degrees(bad)));
}

// The arguments are (elevation, azimuth, elevation, azimuth), and the result is the straight-line
// distance between points on the unit sphere, 2·sin(angle/2). So 60 degrees gives 1 and 180 gives
// 2. Azimuths 350 and 10 are 20 degrees apart and give 2·sin 10°. At a pole the azimuth does not
// matter.
TEST(HrirDirections, ChordalDistances) {
  EXPECT_NEAR(_chordal_distance(0, 0, 0, 0), 0.0, 1e-15);
  EXPECT_NEAR(_chordal_distance(0, 0, 0, 60), 1.0, 1e-12);  // the reach bound
  EXPECT_NEAR(_chordal_distance(0, 0, 0, 180), 2.0, 1e-12);
  EXPECT_NEAR(_chordal_distance(90, 0, 90, 123), 0.0, 1e-12);  // one pole, any azimuth
  EXPECT_NEAR(_chordal_distance(0, 350, 0, 10), 2 * std::sin(10 * M_PI / 180), 1e-12);
}

// The cell start is candidates × (floor(azimuth) × 180 + floor(elevation + 90)). For example, 0/0
// with 3 candidates gives 3 × 90 = 270. Azimuth 360 is clamped into cell 359 and elevation 90 into
// row 179. Angles outside [0, 360] or [-90, 90], NaN, and candidate counts of 0 or 16 give -1.
TEST(HrirDirections, DirectionCells) {
  struct Case {
    double azimuth, elevation;
    int32_t candidates;
    int64_t start;
  } const cases[] = {
      {0, 0, 3, 3 * 90},
      {360, 0, 3, 3 * (359 * 180 + 90)},  // 360 counts as 359
      {359.999, 90, 1, 359 * 180 + 179},  // elevation 90 counts as 179
      {12.7, -90, 2, 2 * (12 * 180 + 0)},
      {360.0001, 0, 3, -1},
      {-0.0001, 0, 3, -1},
      {0, 90.0001, 3, -1},
      {0, -90.0001, 3, -1},
      {kNaN, 0, 3, -1},
      {0, kNaN, 3, -1},
      {10, 10, 0, -1},
      {10, 10, 16, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_direction_cell_start(c.azimuth, c.elevation, c.candidates), c.start)
        << c.azimuth << "/" << c.elevation << " D " << c.candidates;
  }
}

// ---------------------------------------------------------------------------
// Candidates and the nearest pair
// ---------------------------------------------------------------------------

// A grid whose every direction has its own onsets, so that a pair tells which
// measurement it came from.
std::vector<SyntheticDirection> marked_grid() {
  // The grid has a 30-degree azimuth step at five elevations. Onsets and the left gain follow the
  // index k, so a retrieved pair can be matched to the measurement it came from.
  std::vector<SyntheticDirection> grid = SyntheticHrtf::grid(30.0, {-60, -30, 0, 30, 60});
  for (size_t k = 0; k < grid.size(); ++k) {
    grid[k].onset_left = static_cast<int>(k % 100);
    grid[k].onset_right = static_cast<int>(100 + k % 100);
    grid[k].gain_left = 1.0f + 0.01f * static_cast<float>(k);
  }
  return grid;
}

TEST(HrirNearest, ExactMeasuredDirectionGivesTheMeasuredPair) {
  SyntheticHrtf set(48000, 256, marked_grid());
  const zqengine_hrtf_data* h = set.get();
  RetrievalWorkArea area(256, 256);
  // Every stored direction must map back to its own index. A reflection (order 1) must return that
  // pair bit for bit.
  for (int32_t k = 0; k < h->hrir_count; ++k) {
    const double azimuth = h->azimuths[k], elevation = h->elevations[k];
    double v[3];
    _engine_direction_vector(azimuth, elevation, v);
    EXPECT_EQ(_retrieve_hrir_index(h, v), k) << azimuth << "/" << elevation;
    // Reflections (non-zero order) always take the nearest pair as stored.
    _retrieve_hrir(area.config(), area.work(), h, nullptr, 1, azimuth, elevation);
    for (int32_t i = 0; i < h->hrir_length; ++i) {
      ASSERT_EQ(area.left()[i], h->hrirs_left[k][i]) << "direction " << k << " sample " << i;
      ASSERT_EQ(area.right()[i], h->hrirs_right[k][i]) << "direction " << k << " sample " << i;
    }
  }
}

TEST(HrirNearest, DirectPathWithoutInterpolationIsAlsoTheStoredPair) {
  SyntheticHrtf set(48000, 256, marked_grid());
  RetrievalWorkArea area(256, 256);
  area.config()->interpolate_direct = 0;
  // 91/1 lies nearest the measured right-hand direction, which is also the direction the vector
  // {1, 0, 0} finds. With interpolate_direct set to 0, the direct path must copy that stored pair.
  _retrieve_hrir(area.config(), area.work(), set.get(), nullptr, 0, 91.0, 1.0);
  const int32_t k = _retrieve_hrir_index(set.get(), std::vector<double>{1, 0, 0}.data());
  ASSERT_GE(k, 0);
  EXPECT_EQ(area.left(), std::vector<float>(set.get()->hrirs_left[k], set.get()->hrirs_left[k] + 256));
}

// The two measurements are equally far from the front, so the only thing that separates them is
// their order in the cell's table slots.
TEST(HrirNearest, EqualDistancesGoToTheEarlierCellEntry) {
  // Two measurements mirrored about the horizon: the same distance from the front.
  SyntheticHrtf set(48000, 64, {{0, 10, 5, 5}, {0, -10, 7, 7}});
  zqengine_hrtf_data* h = set.get();
  const int64_t cell = _direction_cell_start(0.0, 0.0, h->candidates_per_cell);
  const double front[3] = {0, -1, 0};
  for (int16_t first : {0, 1}) {
    // The table order is swapped on each pass, and the index returned must follow whichever entry
    // comes first.
    h->direction_table[cell] = first;
    h->direction_table[cell + 1] = static_cast<int16_t>(1 - first);
    EXPECT_EQ(_retrieve_hrir_index(h, front), first);
  }
}

// The side direction is 90 degrees from both measurements, past the 60-degree reach, so no index
// is found. A direction 50 degrees off the front is within reach of measurement 0.
TEST(HrirNearest, OnlyCandidatesWithinSixtyDegreesAreTaken) {
  // Measurements at front and back only: the side is 90 degrees from both.
  SyntheticHrtf set(48000, 64, {{0, 0, 5, 5}, {180, 0, 7, 7}});
  RetrievalWorkArea area(64, 64);
  const double side[3] = {1, 0, 0};
  const double near_front[3] = {std::sin(50 * M_PI / 180), -std::cos(50 * M_PI / 180), 0};
  EXPECT_EQ(_retrieve_hrir_index(set.get(), side), -1);
  EXPECT_EQ(_retrieve_hrir_index(set.get(), near_front), 0);

  const uint64_t before = _diag_total(ZQDIAG_RH02);
  // The left buffer is prefilled with 9 so that the retrieval visibly clears it when nothing is in
  // reach. The miss is counted once under RH02.
  area.left().assign(64, 9.0f);
  _retrieve_hrir(area.config(), area.work(), set.get(), nullptr, 1, 90.0, 0.0);
  EXPECT_EQ(_diag_total(ZQDIAG_RH02), before + 1);
  EXPECT_EQ(engine_test::energy(area.left()), 0.0);  // cleared, stays silent
  EXPECT_EQ(engine_test::energy(area.right()), 0.0);
}

// Slot values of 3 (equal to the count) and -1 must be skipped rather than used as indices, which
// leaves entry 2 as the only candidate.
TEST(HrirNearest, TableEntriesOutsideTheSetAreNeverRead) {
  SyntheticHrtf set(48000, 64, {{0, 0, 5, 5}, {30, 0, 7, 7}, {330, 0, 9, 9}});
  zqengine_hrtf_data* h = set.get();
  const int64_t cell = _direction_cell_start(0.0, 0.0, h->candidates_per_cell);
  ASSERT_EQ(h->candidates_per_cell, 3);
  h->direction_table[cell] = 3;  // one past the last measurement
  h->direction_table[cell + 1] = -1;
  h->direction_table[cell + 2] = 2;
  const double front[3] = {0, -1, 0};
  EXPECT_EQ(_retrieve_hrir_index(h, front), 2);
  // The mix wants three; with one valid entry it takes that pair as stored.
  RetrievalWorkArea area(64, 64);
  _retrieve_hrir(area.config(), area.work(), h, nullptr, 0, 0.0, 0.0);
  EXPECT_EQ(area.left(), std::vector<float>(h->hrirs_left[2], h->hrirs_left[2] + 64));
}

// The fault: nearest-only retrieval demanded three candidates, so a sparse
// table silenced every image while the status said OK.
TEST(HrirNearest, SparseTablesStillGiveTheNearestPair) {
  // In each case, direction 0 is the one nearest to 10/5. Both the reflection and the direct path
  // must return its stored pair and must not count the silent-pair event RH02.
  struct Case {
    const char* name;
    std::vector<SyntheticDirection> directions;
    int32_t candidates;
  } const cases[] = {
      {"one candidate per cell", SyntheticHrtf::grid(30.0, {0}), 1},
      {"two measured directions", {{0, 0, 5, 6}, {90, 0, 7, 8}}, 8},
      {"three directions, one in reach", {{0, 0, 5, 6}, {120, 0, 7, 8}, {240, 0, 9, 10}}, 8},
  };
  for (const auto& c : cases) {
    SyntheticHrtf set(48000, 64, c.directions, c.candidates);
    const zqengine_hrtf_data* h = set.get();
    RetrievalWorkArea area(64, 64);
    const uint64_t silent_before = _diag_total(ZQDIAG_RH02);
    for (int32_t order : {1, 0}) {  // a reflection, then the direct path with interpolation asked
      _retrieve_hrir(area.config(), area.work(), h, nullptr, order, 10.0, 5.0);
      EXPECT_EQ(area.left(), std::vector<float>(h->hrirs_left[0], h->hrirs_left[0] + 64)) << c.name << " " << order;
      EXPECT_EQ(area.right(), std::vector<float>(h->hrirs_right[0], h->hrirs_right[0] + 64)) << c.name;
    }
    EXPECT_EQ(_diag_total(ZQDIAG_RH02), silent_before) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Out-of-range directions: silent pair, counted, never printed while rendering
// ---------------------------------------------------------------------------

TEST(HrirRetrieval, OutOfRangeAnglesLeaveASilentPairAndAreCountedNotPrinted) {
  // An azimuth outside [0, 360] or a non-finite azimuth counts RH00. A bad elevation counts RH01.
  // In every case the pair, prefilled with 1, must come back all zero, and nothing may be printed
  // during retrieval.
  SyntheticHrtf set(48000, 64, SyntheticHrtf::grid(30.0, {0}));
  RetrievalWorkArea area(64, 64);
  struct Case {
    double azimuth, elevation;
    zqengine_diagnostic event;
  } const cases[] = {{360.5, 0, ZQDIAG_RH00}, {-0.5, 0, ZQDIAG_RH00},  {kNaN, 0, ZQDIAG_RH00},  {kInf, 0, ZQDIAG_RH00},
                     {10, 90.5, ZQDIAG_RH01}, {10, kNaN, ZQDIAG_RH01}, {10, -kInf, ZQDIAG_RH01}};
  // The pending lines are cleared first, so the final flush sees only this test's events.
  _diag_flush();
  for (const auto& c : cases) {
    const uint64_t before = _diag_total(c.event);
    area.left().assign(64, 1.0f);
    area.right().assign(64, 1.0f);
    testing::internal::CaptureStdout();
    _retrieve_hrir(area.config(), area.work(), set.get(), nullptr, 0, c.azimuth, c.elevation);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.azimuth << "/" << c.elevation;
    EXPECT_EQ(_diag_total(c.event), before + 1) << c.azimuth << "/" << c.elevation;
    EXPECT_EQ(engine_test::energy(area.left()) + engine_test::energy(area.right()), 0.0);
  }
  testing::internal::CaptureStdout();
  // Four RH00 counts and three RH01 counts still flush as just two lines. The return value is the
  // number of lines printed.
  EXPECT_EQ(_diag_flush(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*** zqengine: internal error RH00\n*** zqengine: internal error RH01\n");
}

// ---------------------------------------------------------------------------
// Three-point mix
// ---------------------------------------------------------------------------

// Three measurements around (20, 10) with different spectral shapes, and one
// far away.
struct ShapedSet {
  // Directions 0 to 2 lie around 20/10. Direction 3, at azimuth 200, is beyond the 60-degree reach
  // and so never takes part in the mix.
  SyntheticHrtf set{48000, 256, {{10, 0, 0, 0}, {30, 0, 0, 0}, {20, 20, 0, 0}, {200, 0, 0, 0}}};
  ShapedSet() {
    std::vector<float> low(256, 0.0f), high(256, 0.0f), flat(256, 0.0f), other(256, 0.0f);
    // The low response 1 + 0.6·z⁻¹ has magnitude 1.6 at DC and 0.4 at Nyquist; the high response
    // is the reverse. The flat response is 0.7 everywhere. Each ear gets a different pairing, so
    // each ear's mix is checked against its own three shapes.
    low[0] = 1.0f, low[1] = 0.6f;     // rises towards low frequencies
    high[0] = 1.0f, high[1] = -0.6f;  // rises towards high frequencies
    flat[0] = 0.7f;
    other[0] = 3.0f;
    set.set_responses(0, low, high);
    set.set_responses(1, high, flat);
    set.set_responses(2, flat, low);
    set.set_responses(3, other, other);
  }
};

// Magnitudes of the mixed pair, taken from its model shift on.
std::vector<float> from(const std::vector<float>& pair, int shift) {
  // Drops the samples before the model delay, so the mixed response is compared from where it
  // starts.
  return std::vector<float>(pair.begin() + shift, pair.end());
}

// The weights are inverse chordal distances to the three in-reach measurements. At each bin, the
// mixed magnitude must equal the weighted mean of the measured magnitudes and lie between their
// smallest and largest values. A 512-point transform of 256-sample blocks puts Nyquist at bin 256.
TEST(HrirInterpolation, MixedMagnitudeLiesBetweenTheThreeMeasurements) {
  ShapedSet shaped;
  const zqengine_hrtf_data* h = shaped.set.get();
  RetrievalWorkArea area(256, 256);
  const double azimuth = 19.0, elevation = 8.0;
  _retrieve_hrir(area.config(), area.work(), h, nullptr, 0, azimuth, elevation);

  // Inverse-distance weights of the three nearest.
  double weights[3], sum = 0;
  for (int k = 0; k < 3; ++k)
    sum += weights[k] = 1.0 / _chordal_distance(elevation, azimuth, h->elevations[k], h->azimuths[k]);
  const int shifts[2] = {_model_ear_shift(h, 0, azimuth, elevation, 256),
                         _model_ear_shift(h, 1, azimuth, elevation, 256)};
  const std::vector<float>* outputs[2] = {&area.left(), &area.right()};
  float** measured[2] = {h->hrirs_left, h->hrirs_right};
  for (int ear = 0; ear < 2; ++ear) {
    const std::vector<float> mixed = from(*outputs[ear], shifts[ear]);
    for (int bin = 0; bin <= 256; bin += 8) {
      double low = 1e9, high = 0, expected = 0;
      for (int k = 0; k < 3; ++k) {
        // Only the first two samples of each measured response are non-zero, so a two-sample slice
        // is enough to give its spectrum.
        const double m =
            engine_test::magnitude_at(std::vector<float>(measured[ear][k], measured[ear][k] + 2), 512, bin);
        low = std::fmin(low, m);
        high = std::fmax(high, m);
        expected += weights[k] / sum * m;
      }
      const double got = engine_test::magnitude_at(mixed, 512, bin);
      EXPECT_GE(got, low - 1e-3) << "ear " << ear << " bin " << bin;
      EXPECT_LE(got, high + 1e-3) << "ear " << ear << " bin " << bin;
      EXPECT_NEAR(got, expected, 1e-3) << "ear " << ear << " bin " << bin;
    }
  }
}

// Every sample before the model shift must be exactly zero. More than 99% of the energy must fall
// in the four samples starting at the shift.
TEST(HrirInterpolation, MinimumPhaseStartsAtTheModelShift) {
  ShapedSet shaped;
  const zqengine_hrtf_data* h = shaped.set.get();
  RetrievalWorkArea area(256, 256);
  _retrieve_hrir(area.config(), area.work(), h, nullptr, 0, 19.0, 8.0);
  const int shift = _model_ear_shift(h, 0, 19.0, 8.0, 256);
  for (int i = 0; i < shift; ++i) ASSERT_EQ(area.left()[i], 0.0f) << i;
  // A minimum-phase response has its energy up front: most of it in the
  // first few samples from the shift on.
  double head = 0;
  for (int i = shift; i < shift + 4; ++i) head += area.left()[i] * area.left()[i];
  EXPECT_GT(head, 0.99 * engine_test::energy(area.left()));
}

// The mix is taken right at measurement 0. Its magnitudes must stay within 0.01 of that
// measurement but still differ by more than 1e-4, which shows the other two measurements still
// contribute.
TEST(HrirInterpolation, ExactMeasuredDirectionDominatesWithoutBeingCopied) {
  ShapedSet shaped;
  const zqengine_hrtf_data* h = shaped.set.get();
  RetrievalWorkArea area(256, 256);
  _retrieve_hrir(area.config(), area.work(), h, nullptr, 0, 10.0, 0.0);  // measurement 0 itself
  const std::vector<float> mixed = from(area.left(), _model_ear_shift(h, 0, 10.0, 0.0, 256));
  const std::vector<float> own(h->hrirs_left[0], h->hrirs_left[0] + 2);
  double largest_difference = 0;
  for (int bin = 0; bin <= 256; bin += 4) {
    const double difference =
        std::fabs(engine_test::magnitude_at(mixed, 512, bin) - engine_test::magnitude_at(own, 512, bin));
    largest_difference = std::fmax(largest_difference, difference);
  }
  EXPECT_LT(largest_difference, 0.01);  // weight 4000 against about 3 and 6
  EXPECT_GT(largest_difference, 1e-4);  // a mix, not the measurement itself
}

TEST(HrirInterpolation, ModelDelaysPlaceTheEars) {
  struct Case {
    int32_t rate;
    double azimuth, elevation;
    int left_shift, right_shift;
  } const cases[] = {
      {48000, 90, 0, 65, 32},                                                   // right ear leads by (a/c)(1 + pi/2)
      {44100, 90, 0, 63, 33},  {48000, 270, 0, 32, 65}, {48000, 0, 0, 45, 45},  // straight ahead: the lead-in alone
      {44100, 180, 0, 45, 45},
  };
  // Worked shifts at azimuth 90: left 65 and right 32 at 48 kHz, a 33-sample lead; 63 and 33 at
  // 44.1 kHz, a 30-sample lead. Azimuth 270 mirrors these. Front and back give 45 in both ears.
  for (const auto& c : cases) {
    // Impulses: flat magnitudes, so the mix is a bare impulse at each shift.
    SyntheticHrtf set(c.rate, 256, SyntheticHrtf::grid(15.0, {-30, 0, 30}, 10));
    RetrievalWorkArea area(256, 256);
    _retrieve_hrir(area.config(), area.work(), set.get(), nullptr, 0, c.azimuth, c.elevation);
    const int shifts[2] = {c.left_shift, c.right_shift};
    const std::vector<float>* pair[2] = {&area.left(), &area.right()};
    for (int ear = 0; ear < 2; ++ear) {
      for (int i = 0; i < 256; ++i) {
        // The mix must be a single unit impulse at each ear's shift, with zeros everywhere else.
        ASSERT_NEAR((*pair[ear])[i], i == shifts[ear] ? 1.0f : 0.0f, 1e-5)
            << c.rate << " Hz, azimuth " << c.azimuth << ", ear " << ear << ", sample " << i;
      }
    }
  }
}

TEST(HrirInterpolation, MatchingHashGivesTheSameMixAndOthersAreIgnored) {
  ShapedSet shaped;
  const zqengine_hrtf_data* h = shaped.set.get();
  RetrievalWorkArea area(256, 256);
  _retrieve_hrir(area.config(), area.work(), h, nullptr, 0, 19.0, 8.0);
  const std::vector<float> left = area.left(), right = area.right();

  // A hash built from the same set, block size and length must reproduce the mix made without a
  // hash, to within 1e-5.
  InMemoryHash matching(h, 256);
  _retrieve_hrir(area.config(), area.work(), h, matching.get(), 0, 19.0, 8.0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_NEAR(area.left()[i], left[i], 1e-5) << i;
    ASSERT_NEAR(area.right()[i], right[i], 1e-5) << i;
  }

  // A hash that would change the result (spectra scaled) must not be used
  // when it is not ready or was made for something else.
  struct Case {
    const char* name;
    void (*spoil)(zqengine_hrtf_hash*);
  } const cases[] = {
      {"untagged", [](zqengine_hrtf_hash* x) { x->kind_tag = 0; }},
      {"other block size", [](zqengine_hrtf_hash* x) { x->block_size = 128; }},
      {"other rate", [](zqengine_hrtf_hash* x) { x->sample_rate = 44100; }},
      {"other length", [](zqengine_hrtf_hash* x) { x->hrir_length = 128; }},
      {"other count", [](zqengine_hrtf_hash* x) { x->hrir_count = 5; }},
  };
  for (const auto& c : cases) {
    InMemoryHash spoilt(h, 256);
    for (int k = 0; k < h->hrir_count; ++k) {
      // 4 × 256 floats cover all 512 complex points of spectrum 0 for every direction.
      for (int i = 0; i < 4 * 256; ++i) spoilt.get()->spectra[k][0][i] *= 10.0f;
    }
    _retrieve_hrir(area.config(), area.work(), h, spoilt.get(), 0, 19.0, 8.0);
    // This first proves that the scaled hash really is read while it still matches: the impulse at
    // the shift moves by more than 0.1. Only after that is one field spoilt.
    EXPECT_GT(
        std::fabs(area.left()[_model_ear_shift(h, 0, 19.0, 8.0, 256)] - left[_model_ear_shift(h, 0, 19.0, 8.0, 256)]),
        0.1)
        << "the scaled hash is used when it matches";
    c.spoil(spoilt.get());
    _retrieve_hrir(area.config(), area.work(), h, spoilt.get(), 0, 19.0, 8.0);
    // After one field is spoilt, the hash must be passed over entirely, and the output must equal
    // the hash-free mix exactly.
    EXPECT_EQ(area.left(), left) << c.name;
    EXPECT_EQ(area.right(), right) << c.name;
  }
}

TEST(HrirInterpolation, HashWithBlocksShorterThanTheHrirsIsIgnored) {
  SyntheticHrtf set(48000, 256, SyntheticHrtf::grid(30.0, {-30, 0, 30}, 10));
  const zqengine_hrtf_data* h = set.get();
  // The block size is 128 against 256-sample HRIRs, so each HRIR is longer than one partition.
  RetrievalWorkArea area(128, 256);
  area.config()->block_size = 128;
  _retrieve_hrir(area.config(), area.work(), h, nullptr, 0, 50.0, 5.0);
  const std::vector<float> left = area.left();
  InMemoryHash hash(h, 128);
  for (int k = 0; k < h->hrir_count; ++k) {
    for (int i = 0; i < 4 * 128; ++i) hash.get()->spectra[k][0][i] *= 10.0f;
  }
  // The hash for 128-point blocks is scaled by 10, yet the output must match the hash-free mix
  // exactly, so a hash whose block size is shorter than the HRIRs is not used.
  _retrieve_hrir(area.config(), area.work(), h, hash.get(), 0, 50.0, 5.0);
  EXPECT_EQ(area.left(), left);
}

TEST(HrirInterpolation, HrirsLongerThanTwoBlocksAreTruncatedNotOverrun) {
  // 256-sample HRIRs against 2N = 128 points: the mix uses the first 128
  // samples; the rest of the output stays zero.
  SyntheticHrtf set(48000, 256, SyntheticHrtf::grid(30.0, {-30, 0, 30}, 10));
  RetrievalWorkArea area(64, 256);
  area.config()->block_size = 64;
  _retrieve_hrir(area.config(), area.work(), set.get(), nullptr, 0, 50.0, 5.0);
  const int shift = _model_ear_shift(set.get(), 0, 50.0, 5.0, 256);
  // A unit impulse still appears at the shift. The samples from shift + 128 to the end stay zero,
  // because only 128 points are mixed.
  EXPECT_NEAR(area.left()[shift], 1.0f, 1e-5);
  for (int i = shift + 128; i < 256; ++i) ASSERT_EQ(area.left()[i], 0.0f) << i;
  for (float v : area.right()) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace

// The same retrieval and band filter on a work area made by its preparation.
TEST(HrirPreparedWorkArea, RetrievalAndBandFilterRunOnAPreparedWorkArea) {
  // The work area here comes from _zqengine_prepare_work_area rather than the fixture, and the
  // HRTF set is built at kHrirLength.
  SyntheticHrtf set(48000, engine_test::kHrirLength, SyntheticHrtf::grid(15.0, {-30, 0, 30}, 10));
  zqengine_config cfg = engine_test::valid_config();
  zqengine_work_area work;
  std::memset(&work, 0, sizeof work);
  ASSERT_STATUS(_zqengine_prepare_work_area(&cfg, &work, set.get(), nullptr), ZQENGINE_OK);
  const int32_t length = engine_test::kHrirLength;

  _retrieve_hrir(&cfg, &work, set.get(), nullptr, 0, 90.0, 0.0);
  for (int i = 0; i < length; ++i) {
    // The delays are the same as at 48 kHz, azimuth 90, in the model-delay test: left 65, right
    // 32.
    ASSERT_NEAR(work.hrir_left[i], i == 65 ? 1.0f : 0.0f, 1e-5) << i;
    ASSERT_NEAR(work.hrir_right[i], i == 32 ? 1.0f : 0.0f, 1e-5) << i;
  }
  double bands[ZQENGINE_BANDS];
  for (double& b : bands) b = 0.5;
  // Every band gets the same 0.5 gain except band 30, which is raised to 0.9.
  bands[30] = 0.9;
  _bpfilter_hrir(&work, length, bands);
  // 48 samples after the right ear's impulse, the output is the common 0.5 plus band 30's extra
  // 0.4 divided by 48, about 0.50833.
  EXPECT_NEAR(work.hrir_right[32 + 48], 0.5 + 0.4 / 48, 1e-6);
  // Cleanup is paired with the preparation above and must also report OK.
  EXPECT_STATUS(_zqengine_cleanup_work_area(&cfg, &work), ZQENGINE_OK);
}
