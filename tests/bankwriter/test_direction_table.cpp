// Direction table: building, and the verifier that proves the candidates of
// every cell, on synthetic direction sets.
#include "hrtf_bank_builder.h"
#include "zqengine_bank_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Directions {
  std::vector<double> elevations, azimuths;
};

// Nearly uniform directions over the whole sphere (Fibonacci lattice).
Directions fibonacci(int count) {
  Directions d;
  const double golden = kPi * (3.0 - std::sqrt(5.0));
  for (int k = 0; k < count; ++k) {
    const double y = 1.0 - 2.0 * (k + 0.5) / count;
    d.elevations.push_back(std::asin(y) * 180.0 / kPi);
    d.azimuths.push_back(std::fmod(k * golden * 180.0 / kPi, 360.0));
  }
  return d;
}

// The 12 vertices of an icosahedron: neighbours lie 63.4 degrees apart.
Directions icosahedron() {
  // clang-format off
    const double phi = (1.0 + std::sqrt(5.0)) / 2.0;
    const double v[12][3] = {{0, 1, phi},  {0, -1, phi},  {0, 1, -phi},  {0, -1, -phi},
                             {1, phi, 0},  {-1, phi, 0},  {1, -phi, 0},  {-1, -phi, 0},
                             {phi, 0, 1},  {-phi, 0, 1},  {phi, 0, -1},  {-phi, 0, -1}};
    Directions d;
    for (const auto& p : v) {
    // clang-format on
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    d.elevations.push_back(std::asin(p[1] / r) * 180.0 / kPi);
    double az = std::atan2(p[0], p[2]) * 180.0 / kPi;
    d.azimuths.push_back(az < 0 ? az + 360.0 : az);
  }
  return d;
}

hrtf_bank::DirectionTableReport verify(const std::vector<int16_t>& table, int d, const Directions& dirs) {
  return hrtf_bank::verify_direction_table(table, d, dirs.elevations, dirs.azimuths);
}

TEST(DirectionTable, UniformSetPassesEveryProof) {
  const Directions dirs = fibonacci(400);
  const std::vector<int16_t> table = hrtf_bank::build_direction_table(dirs.elevations, dirs.azimuths, 8);
  ASSERT_EQ(table.size(), 64800u * 8u);
  const hrtf_bank::DirectionTableReport report = verify(table, 8, dirs);
  EXPECT_TRUE(report.ok) << report.failure;
  EXPECT_EQ(report.cells_bounded + report.cells_exact + report.cells_subdivided, 64800);
  EXPECT_LT(report.worst_third_degrees, 60.0);
}

TEST(DirectionTable, CorruptedTablesAreCaught) {
  const Directions dirs = fibonacci(400);
  const std::vector<int16_t> good = hrtf_bank::build_direction_table(dirs.elevations, dirs.azimuths, 8);
  // A cell in the middle of the table: azimuth 123, elevation cell 77.
  const size_t cell = static_cast<size_t>(zqengine_direction_cell_start(123, 77, 8));
  struct Case {
    const char* name;
    std::function<void(std::vector<int16_t>&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"order swapped", [&](std::vector<int16_t>& t) { std::swap(t[cell], t[cell + 1]); }, "nearest first"},
      {"last replaced by a far direction",
       [&](std::vector<int16_t>& t) {
         t[cell + 7] = good[static_cast<size_t>(zqengine_direction_cell_start(303, 100, 8))];
       },
       "nearer than a listed candidate"},
      {"repeated index", [&](std::vector<int16_t>& t) { t[cell + 5] = t[cell + 2]; }, "invalid or repeated"},
      {"index past the end", [&](std::vector<int16_t>& t) { t[cell + 3] = 400; }, "invalid or repeated"},
      {"negative index", [&](std::vector<int16_t>& t) { t[cell] = -1; }, "invalid or repeated"},
      {"table one short", [&](std::vector<int16_t>& t) { t.pop_back(); }, "table size"},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> table = good;
    c.damage(table);
    const hrtf_bank::DirectionTableReport report = verify(table, 8, dirs);
    EXPECT_FALSE(report.ok) << c.name;
    EXPECT_NE(report.failure.find(c.message), std::string::npos) << c.name << ": " << report.failure;
  }
}

TEST(DirectionTable, TooFewCandidatesMissTheThreeNearestSomewhere) {
  // The three nearest of a cell centre are not the three nearest of every
  // direction in the cell: with D = 3 some cell near a boundary between
  // neighbourhoods must fail, and the proof must find it.
  const Directions dirs = fibonacci(400);
  const std::vector<int16_t> table = hrtf_bank::build_direction_table(dirs.elevations, dirs.azimuths, 3);
  const hrtf_bank::DirectionTableReport report = verify(table, 3, dirs);
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.failure.find("three nearest"), std::string::npos) << report.failure;
}

TEST(DirectionTable, SparseSetFailsTheSixtyDegreeRule) {
  // Every vertex of an icosahedron has its neighbours 63.4 degrees away, so
  // directions next to a vertex have only one measured direction under 60
  // degrees. With all 12 listed, only that rule can fail.
  const Directions dirs = icosahedron();
  const std::vector<int16_t> table = hrtf_bank::build_direction_table(dirs.elevations, dirs.azimuths, 12);
  const hrtf_bank::DirectionTableReport report = verify(table, 12, dirs);
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.failure.find("60 degrees"), std::string::npos) << report.failure;
}

TEST(DirectionTable, TiesGoToTheLowerIndex) {
  // Direction 7 is measured twice (also as the last index): every cell that
  // lists both must list 7 first, and the other order is refused.
  Directions dirs = fibonacci(200);
  dirs.elevations.push_back(dirs.elevations[7]);
  dirs.azimuths.push_back(dirs.azimuths[7]);
  const int twin = 200;
  std::vector<int16_t> table = hrtf_bank::build_direction_table(dirs.elevations, dirs.azimuths, 8);
  int cells_with_both = 0;
  size_t swap_at = 0, swap_with = 0;
  for (size_t cell = 0; cell < 64800; ++cell) {
    int first = -1, second = -1;
    for (int i = 0; i < 8; ++i) {
      const int16_t index = table[cell * 8 + static_cast<size_t>(i)];
      if (index == 7) first = i;
      if (index == twin) second = i;
    }
    if (first >= 0 && second >= 0) {
      ++cells_with_both;
      EXPECT_EQ(second, first + 1) << "twins are equally far, so adjacent";
      swap_at = cell * 8 + static_cast<size_t>(first);
      swap_with = cell * 8 + static_cast<size_t>(second);
    }
  }
  ASSERT_GT(cells_with_both, 0);
  EXPECT_TRUE(verify(table, 8, dirs).ok);
  std::swap(table[swap_at], table[swap_with]);
  const hrtf_bank::DirectionTableReport report = verify(table, 8, dirs);
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.failure.find("nearest first"), std::string::npos) << report.failure;
}

}  // namespace
