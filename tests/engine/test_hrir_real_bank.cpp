// HRIR retrieval on the bank the build generates from the KEMAR measurements:
// a source on one side reaches that ear at least 6 dB louder and earlier.
//
// The 48 kHz set is taken two ways: through the engine's HRTF set
// preparation, and through the bank tool's checking reader (the stored
// samples and direction table as they are), so that retrieval is checked on
// measured data whichever way is available.
#include "test_hrir_fixture.h"

#include "processor/EngineInstances.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#ifdef SONARITH_HRTF_BANK_PATH
#include "hrtf_bank_writer.h"
#include "engine_status_assertions.h"
#endif

namespace {

#ifdef SONARITH_HRTF_BANK_PATH

using engine_test::RetrievalWorkArea;

std::vector<uint8_t> read_bank() {
  std::ifstream file(SONARITH_HRTF_BANK_PATH, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_model_values(zqengine_hrtf_data* hrtf) { qev::engine::writeHeadAndTorso(*hrtf); }

double level_db(const std::vector<float>& signal) { return 10.0 * std::log10(engine_test::energy(signal)); }

// The check itself, on any prepared 48 kHz set.
void expect_sides_louder_and_earlier(const zqengine_hrtf_data* hrtf, const char* source) {
  const int32_t length = hrtf->hrir_length;
  RetrievalWorkArea area(length, length);
  struct Case {
    const char* name;
    double azimuth;
    int32_t order;  // 0: the direct path, mixed from three measurements; 1: a reflection, nearest pair
  } const cases[] = {
      {"right, nearest", 90, 1}, {"right, mixed", 90, 0}, {"left, nearest", 270, 1}, {"left, mixed", 270, 0}};
  for (const auto& c : cases) {
    _retrieve_hrir(area.config(), area.work(), hrtf, nullptr, c.order, c.azimuth, 0.0);
    const bool right_side = c.azimuth < 180;
    const std::vector<float>& near = right_side ? area.right() : area.left();
    const std::vector<float>& far = right_side ? area.left() : area.right();
    const double difference = level_db(near) - level_db(far);
    EXPECT_GE(difference, 6.0) << source << ": " << c.name;
    // Arrival: the first sample reaching a tenth of the ear's own peak.
    const int near_onset = engine_test::first_index_above(near, 0.1);
    const int far_onset = engine_test::first_index_above(far, 0.1);
    ASSERT_GE(near_onset, 0) << source << ": " << c.name;
    EXPECT_LT(near_onset, far_onset) << source << ": " << c.name;
    std::printf("%s, %s: near ear %.1f dB louder, arrivals at %d and %d samples\n", source, c.name, difference,
                near_onset, far_onset);
  }
  const double right[3] = {1, 0, 0}, left[3] = {-1, 0, 0};
  const int32_t k_right = _retrieve_hrir_index(hrtf, right), k_left = _retrieve_hrir_index(hrtf, left);
  ASSERT_GE(k_right, 0);
  ASSERT_GE(k_left, 0);
  EXPECT_LT(_chordal_distance(0, 90, hrtf->elevations[k_right], hrtf->azimuths[k_right]), 0.1);
  EXPECT_LT(_chordal_distance(0, 270, hrtf->elevations[k_left], hrtf->azimuths[k_left]), 0.1);
}

TEST(RealBank, SidesAreLouderAndEarlierThroughHrtfSetPreparation) {
  std::vector<uint8_t> bank = read_bank();
  ASSERT_FALSE(bank.empty()) << "cannot read " << SONARITH_HRTF_BANK_PATH;
  zqengine_hrtf_data hrtf;
  std::memset(&hrtf, 0, sizeof hrtf);
  write_model_values(&hrtf);
  const int32_t status =
      _zqengine_prepare_hrtf(bank.data(), static_cast<int32_t>(bank.size()), 48000, 1, &hrtf, nullptr);
  ASSERT_STATUS(status, ZQENGINE_OK);
  expect_sides_louder_and_earlier(&hrtf, "prepared set");
  EXPECT_STATUS(_zqengine_cleanup_hrtf(&hrtf), ZQENGINE_OK);
}

// The stored 48 kHz entry as an HRTF set record (no resampling needed).
class StoredSet {
 public:
  explicit StoredSet(const hrtf_bank::HrirSet& set) : stored_(set) {
    const int32_t count = set.hrir_count(), length = set.hrir_length;
    left_.assign(count, std::vector<float>(length));
    right_.assign(count, std::vector<float>(length));
    const double scale = set.sample_gain / 32768.0;
    for (int32_t k = 0; k < count; ++k) {
      for (int32_t i = 0; i < length; ++i) {
        left_[k][i] = static_cast<float>(set.samples[(static_cast<size_t>(k) * length + i) * 2] * scale);
        right_[k][i] = static_cast<float>(set.samples[(static_cast<size_t>(k) * length + i) * 2 + 1] * scale);
      }
      left_pointers_.push_back(left_[k].data());
      right_pointers_.push_back(right_[k].data());
    }
    std::memset(&data_, 0, sizeof data_);
    data_.kind_tag = ZQENGINE_TAG_HRTF_DATA;
    data_.hrir_count = count;
    data_.sample_rate = set.sample_rate;
    data_.hrir_length = length;
    data_.candidates_per_cell = set.candidates_per_cell;
    data_.direction_table = stored_.direction_table.data();
    data_.elevations = stored_.elevations.data();
    data_.azimuths = stored_.azimuths.data();
    data_.hrirs_left = left_pointers_.data();
    data_.hrirs_right = right_pointers_.data();
    write_model_values(&data_);
  }
  const zqengine_hrtf_data* get() const { return &data_; }

 private:
  hrtf_bank::HrirSet stored_;
  std::vector<std::vector<float>> left_, right_;
  std::vector<float*> left_pointers_, right_pointers_;
  zqengine_hrtf_data data_;
};

TEST(RealBank, SidesAreLouderAndEarlierInTheStoredSet) {
  const std::vector<uint8_t> bank = read_bank();
  ASSERT_FALSE(bank.empty()) << "cannot read " << SONARITH_HRTF_BANK_PATH;
  hrtf_bank::BankInfo info;
  ASSERT_EQ(hrtf_bank::read_bank_info(bank.data(), bank.size(), info), hrtf_bank::ReadStatus::ok);
  int entry = -1;
  for (size_t k = 0; k < info.entries.size(); ++k) {
    if (info.entries[k].sample_rate == 48000) entry = static_cast<int>(k);
  }
  ASSERT_GE(entry, 0) << "no 48 kHz entry";
  hrtf_bank::HrirSet set;
  ASSERT_EQ(hrtf_bank::read_bank_entry(bank.data(), bank.size(), entry, set), hrtf_bank::ReadStatus::ok);
  const StoredSet stored(set);
  expect_sides_louder_and_earlier(stored.get(), "stored set");
}

#else

TEST(RealBank, NeedsTheGeneratedBank) { GTEST_SKIP() << "built without the generated HRTF bank"; }

#endif

}  // namespace
