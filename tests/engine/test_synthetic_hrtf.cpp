// The in-memory HRTF set that other engine tests build on.
#include "synthetic_hrtf.h"

#include <gtest/gtest.h>

using engine_test::SyntheticHrtf;

// Each record's impulse sits at its onset sample with its gain, so the left HRIR of record 0 holds
// 1.0 at index 20 and the right 0.5 at index 22.
TEST(SyntheticHrtf, RecordIsTaggedAndPointsAtImpulses) {
  SyntheticHrtf set(48000, 64, {{0, 0, 20, 22, 1.0f, 0.5f}, {90, 0, 30, 25}});
  const zqengine_hrtf_data* h = set.get();
  EXPECT_EQ(_zqengine_verify_hrtf_data(h), 1);
  EXPECT_EQ(h->hrir_count, 2);
  EXPECT_EQ(h->head_taps, 32);
  EXPECT_EQ(h->hrirs_left[0][20], 1.0f);
  EXPECT_EQ(h->hrirs_right[0][22], 0.5f);
  EXPECT_EQ(h->onsets_left[1], 30.0f);
  EXPECT_EQ(h->heads_right[1][0], 1.0f);
  EXPECT_EQ(h->candidates_per_cell, 2);
}

TEST(SyntheticHrtf, DirectionTableListsNearestFirst) {
  SyntheticHrtf set(48000, 64, SyntheticHrtf::grid(30.0, {-30, 0, 30, 60}));
  const zqengine_hrtf_data* h = set.get();
  const int d = h->candidates_per_cell;
  struct Case {
    int azimuth_cell, elevation_cell;
    double azimuth, elevation;
  };
  // Elevation cells are offset by 90 (cell 120 is 30 degrees); cells 179 and 0 expect the
  // azimuth-0 entries at +90 and -90 whatever the azimuth cell.
  const Case cases[] = {{0, 90, 0, 0}, {90, 90, 90, 0}, {270, 120, 270, 30}, {45, 179, 0, 90}, {200, 0, 0, -90}};
  for (const auto& c : cases) {
    // Cells are stored azimuth-major with d candidates each: cell 270/120 starts at
    // (270*180+120)*d.
    const int16_t first = h->direction_table[((size_t)c.azimuth_cell * 180 + c.elevation_cell) * d];
    EXPECT_DOUBLE_EQ(h->azimuths[first], c.azimuth) << c.azimuth_cell << "/" << c.elevation_cell;
    EXPECT_DOUBLE_EQ(h->elevations[first], c.elevation) << c.azimuth_cell << "/" << c.elevation_cell;
  }
}
