// The bank the build made from the MIT KEMAR measurements, read back with
// the format header and libbz2 alone.
#include "bank_test_support.h"
#include "hrtf_bank_builder.h"
#include "zqengine_bank_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kEntries = 6;
// The expected rate and HRIR length in samples for each entry, in the bank's entry order.
const int kRates[kEntries] = {16000, 22050, 24000, 32000, 44100, 48000};
const int kLengths[kEntries] = {96, 128, 144, 192, 256, 256};

// Reads, restores and decodes the bank file once for the whole suite. Tests share the results
// through read-only accessors.
class GeneratedBank : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // 160 is 64 + 16*6, the header plus six entries. A shorter file leaves sets and containers
    // default-built, and the header test reports its size.
    bank_ = new std::vector<uint8_t>(bank_test::read_file(SONARITH_HRTF_BANK_PATH));
    sets_ = new std::vector<bank_test::DecodedSet>(kEntries);
    containers_ = new std::vector<std::vector<uint8_t>>(kEntries);
    for (int k = 0; k < kEntries && bank_->size() >= 160; ++k) {
      bank_test::RestoredEntry entry = bank_test::restore_entry(*bank_, k);
      (*containers_)[static_cast<size_t>(k)] = entry.container;
      bank_test::decode_set(entry.container, (*sets_)[static_cast<size_t>(k)]);
    }
  }
  // Frees what SetUpTestSuite allocated.
  static void TearDownTestSuite() {
    delete bank_;
    delete sets_;
    delete containers_;
  }
  const std::vector<uint8_t>& bank() const { return *bank_; }
  const bank_test::DecodedSet& set(int k) const { return (*sets_)[static_cast<size_t>(k)]; }
  const std::vector<uint8_t>& container(int k) const { return (*containers_)[static_cast<size_t>(k)]; }

  // Copies a decoded set's fields into the ResponseSet that the analysis functions take.
  static hrtf_bank::ResponseSet responses(const bank_test::DecodedSet& s) {
    hrtf_bank::ResponseSet r;
    r.sample_rate = s.sample_rate;
    r.length = s.hrir_length;
    r.elevations = s.elevations;
    r.azimuths = s.azimuths;
    r.left = s.left;
    r.right = s.right;
    return r;
  }

 private:
  // Heap objects shared by every test in the suite, created in SetUpTestSuite and freed in
  // TearDownTestSuite.
  static std::vector<uint8_t>* bank_;
  static std::vector<bank_test::DecodedSet>* sets_;
  static std::vector<std::vector<uint8_t>>* containers_;
};

std::vector<uint8_t>* GeneratedBank::bank_ = nullptr;
std::vector<bank_test::DecodedSet>* GeneratedBank::sets_ = nullptr;
std::vector<std::vector<uint8_t>>* GeneratedBank::containers_ = nullptr;

TEST_F(GeneratedBank, HeaderEntriesAndPayloadsFollowTheLayout) {
  ASSERT_GE(bank().size(), 160u) << SONARITH_HRTF_BANK_PATH;
  EXPECT_EQ(std::memcmp(bank().data(), "TFBCwqm1", 8), 0);
  EXPECT_EQ(zqengine_load_i32(bank().data() + 8), kEntries);
  EXPECT_EQ(zqengine_load_i32(bank().data() + 12), 1250);
  for (int i = 16; i < 64; ++i) EXPECT_EQ(bank()[static_cast<size_t>(i)], 0) << i;
  // Payloads start at 160, after the six 16-byte entries.
  int64_t next = 160;
  for (int k = 0; k < kEntries; ++k) {
    const uint8_t* entry = bank().data() + 64 + 16 * k;
    EXPECT_EQ(zqengine_load_i32(entry + 0), kRates[k]) << k;
    EXPECT_EQ(zqengine_load_i32(entry + 4), next) << "payload " << k << " follows without a gap";
    next += zqengine_load_i32(entry + 8);
  }
  EXPECT_EQ(next, static_cast<int64_t>(bank().size())) << "last payload ends the bank";
}

TEST_F(GeneratedBank, EveryEntryRestoresToACheckedSet) {
  for (int k = 0; k < kEntries; ++k) {
    SCOPED_TRACE(kRates[k]);
    const bank_test::RestoredEntry entry = bank_test::restore_entry(bank(), k);
    ASSERT_TRUE(entry.failure.empty()) << entry.failure;
    const std::vector<uint8_t>& c = container(k);
    ASSERT_GE(c.size(), 64u);
    EXPECT_EQ(std::memcmp(c.data(), "HRTFwqm2", 8), 0);
    const bank_test::DecodedSet& s = set(k);
    EXPECT_EQ(s.sample_rate, kRates[k]);
    EXPECT_EQ(s.hrir_count, 710);
    EXPECT_EQ(s.hrir_length, kLengths[k]);
    EXPECT_EQ(s.candidates_per_cell, 8);
    // 710 directions with 8 candidates per cell fix the container size for each HRIR length.
    EXPECT_EQ(static_cast<int64_t>(c.size()), zqengine_hrtf_set_size(710, kLengths[k], 8));
    EXPECT_EQ(s.crc32, zqengine_hrtf_set_crc32(c.data(), c.size()));
    EXPECT_EQ(s.crc32, entry.check_value);
    EXPECT_TRUE(std::isfinite(s.sample_gain) && s.sample_gain > 0.0f);
    for (int i = 32; i < 64; ++i) EXPECT_EQ(c[static_cast<size_t>(i)], 0) << i;
    for (size_t d = 0; d < s.elevations.size(); ++d) {
      // Elevations must lie from -40 to 90 and azimuths in [0, 360).
      ASSERT_GE(s.elevations[d], -40.0);
      ASSERT_LE(s.elevations[d], 90.0);
      ASSERT_GE(s.azimuths[d], 0.0);
      ASSERT_LT(s.azimuths[d], 360.0);
    }
    // Directions and table are the same in every entry.
    EXPECT_EQ(s.elevations, set(0).elevations);
    EXPECT_EQ(s.azimuths, set(0).azimuths);
    EXPECT_EQ(s.direction_table, set(0).direction_table);
  }
}

// Finds the direction whose azimuth and elevation equal the given ones exactly, as doubles, or
// returns -1.
int direction_at(const bank_test::DecodedSet& s, double azimuth, double elevation) {
  for (size_t k = 0; k < s.azimuths.size(); ++k)
    if (s.azimuths[k] == azimuth && s.elevations[k] == elevation) return static_cast<int>(k);
  return -1;
}

TEST_F(GeneratedBank, SourcesOnTheRightReachTheRightEarFirstAndLouder) {
  // Bank azimuths run clockwise: 90 is on the right. Receiver 0 is the left ear.
  struct Case {
    double azimuth, elevation;
    bool right_side;
  };
  const Case cases[] = {{90.0, 0.0, true},   {270.0, 0.0, false}, {45.0, 0.0, true},
                        {315.0, 0.0, false}, {120.0, 20.0, true}, {240.0, -20.0, false}};
  for (int k = 0; k < kEntries; ++k) {
    const bank_test::DecodedSet& s = set(k);
    const hrtf_bank::ResponseSet r = responses(s);
    // The rate-dependent tap count passed to onset_index.
    const int taps = hrtf_bank::head_taps_for_rate(s.sample_rate);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << s.sample_rate << " Hz, azimuth " << c.azimuth);
      const int d = direction_at(s, c.azimuth, c.elevation);
      ASSERT_GE(d, 0);
      double energy[2] = {0.0, 0.0};
      int onset[2];
      for (int ear = 0; ear < 2; ++ear) {
        const float* x = r.response(ear, d);
        for (int i = 0; i < r.length; ++i) energy[ear] += static_cast<double>(x[i]) * x[i];
        onset[ear] = hrtf_bank::onset_index(x, r.length, taps);
      }
      // Ear 1 is the right ear, so it is the near ear for right-side sources.
      const int near = c.right_side ? 1 : 0;
      // The near ear must be more than 3 dB louder; an energy ratio of 2 gives 3.01 dB.
      EXPECT_GT(10.0 * std::log10(energy[near] / energy[1 - near]), 3.0);
      EXPECT_LT(onset[near], onset[1 - near]);
    }
  }
}

TEST_F(GeneratedBank, OnsetsComeNoEarlierThanSample12) {
  for (int k = 0; k < kEntries; ++k) EXPECT_GE(hrtf_bank::earliest_onset(responses(set(k))), 12) << kRates[k];
}

TEST_F(GeneratedBank, DirectionAveragedSpectrumIsFlat) {
  for (int k = 0; k < kEntries; ++k) {
    const hrtf_bank::FlatnessReport f =
        hrtf_bank::measure_flatness(responses(set(k)), 200.0, hrtf_bank::flatness_high_hz(kRates[k]));
    SCOPED_TRACE(kRates[k]);
    EXPECT_GE(f.lowest_db, -3.0);
    EXPECT_LE(f.highest_db, 3.0);
    EXPECT_NEAR(f.mean_db, 0.0, 1.0) << "every entry has the same level";
  }
}

TEST_F(GeneratedBank, DirectionTableProvesItsCandidates) {
  // Entry 4 is the 44100 Hz set. Every entry shares the same directions and table, so checking one
  // covers them all.
  const bank_test::DecodedSet& s = set(4);
  const hrtf_bank::DirectionTableReport report =
      hrtf_bank::verify_direction_table(s.direction_table, 8, s.elevations, s.azimuths);
  EXPECT_TRUE(report.ok) << report.failure;
  EXPECT_LT(report.worst_third_degrees, 60.0);
}

// Brute force over random directions, independent of the verifier's bounds:
// the true nearest and three nearest are listed, and three candidates lie
// under chordal distance 1 (60 degrees).
TEST_F(GeneratedBank, RandomDirectionsFindTheirNearestAmongTheCandidates) {
  const bank_test::DecodedSet& s = set(4);
  // Unit vector with y up, azimuth 0 along z and azimuth 90 along x.
  auto unit = [](double el, double az) {
    const double e = el * kPi / 180.0, a = az * kPi / 180.0;
    return std::array<double, 3>{std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)};
  };
  std::vector<std::array<double, 3>> measured;
  for (size_t k = 0; k < s.elevations.size(); ++k) measured.push_back(unit(s.elevations[k], s.azimuths[k]));
  // Chordal distance 1 is a 60 degree angle, since 2 sin(30°) = 1.
  auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
  };

  // A fixed seed keeps the 20000 trials the same on every run.
  std::mt19937 random(20240601);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int trial = 0; trial < 20000; ++trial) {
    // Half uniform on the sphere, half on cell edges and corners.
    double az = 360.0 * uniform(random);
    // Taking asin of a value uniform in [-1, 1] spreads elevations evenly over the sphere's area.
    double el = std::asin(2.0 * uniform(random) - 1.0) * 180.0 / kPi;
    // For odd trials: when trial%4 is 1, the azimuth sits exactly on a cell edge, otherwise 1e-9
    // past it. When trial%8 is 1, the elevation sits on the lower cell edge, otherwise just under
    // the upper one.
    if (trial % 2 == 1) {
      az = std::floor(az) + (trial % 4 == 1 ? 0.0 : 1e-9);
      el = std::floor(el) + (trial % 8 == 1 ? 0.0 : 0.999999);
    }
    const auto p = unit(el, az);
    std::vector<std::pair<double, int>> all;
    for (size_t k = 0; k < measured.size(); ++k) all.push_back({distance(p, measured[k]), static_cast<int>(k)});
    // Sorts only the four nearest, by distance and then index. The fourth is used only to spot a
    // tie for third.
    std::partial_sort(all.begin(), all.begin() + 4, all.end());

    const int a_cell = std::min(359, static_cast<int>(std::floor(az)));
    // Elevation 90 gives cell 180, clamped to 179, so it uses the top cell.
    const int e_cell = std::min(179, static_cast<int>(std::floor(el + 90.0)));
    const int16_t* list = s.direction_table.data() + zqengine_direction_cell_start(a_cell, e_cell, 8);
    int under_60 = 0;
    for (int i = 0; i < 8; ++i) under_60 += distance(p, measured[static_cast<size_t>(list[i])]) < 1.0 ? 1 : 0;
    EXPECT_GE(under_60, 3) << az << ", " << el;
    for (int n = 0; n < 3; ++n) {
      // A tie with the fourth makes either one a true third nearest.
      if (n == 2 && all[2].first == all[3].first) continue;
      const bool listed = std::find(list, list + 8, all[static_cast<size_t>(n)].second) != list + 8;
      ASSERT_TRUE(listed) << "direction (" << az << ", " << el << "): nearest #" << n + 1 << " missing";
    }
  }
}

}  // namespace
