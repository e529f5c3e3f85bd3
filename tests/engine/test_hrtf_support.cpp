/*
 * Builds the shared fixtures of the HRTF tests: small HRIR sets with recognisable content, banks
 * written from them by the bank writer, a zeroed set record carrying the head-and-torso values,
 * and holders for prepared objects. A bank from make_bank feeds PreparedSet, and that set's record
 * can feed PreparedHash. Each holder releases its object on destruction only if the engine's
 * verify call reports it as prepared.
 */
#include "test_hrtf_support.h"

#include "processor/EngineInstances.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hrtf_test {

hrtf_bank::HrirSet small_set(int32_t sample_rate, int32_t count, int32_t length, int32_t candidates, double marker) {
  hrtf_bank::HrirSet set;
  set.sample_rate = sample_rate;
  set.hrir_length = length;
  set.candidates_per_cell = candidates;
  set.sample_gain = 0.5f;
  for (int32_t k = 0; k < count; ++k) {
    // Directions after 0 span elevations from -40 up to just below 90; for count 4, k = 2 gives
    // -40 + 130 * 2 / 4 = 25.
    set.elevations.push_back(k == 0 ? marker : -40.0 + 130.0 * k / count);
    set.azimuths.push_back(360.0 * k / count);
  }
  // Samples are interleaved per direction: the left ear at index 2i, the right ear at 2i + 1.
  set.samples.assign(static_cast<size_t>(count) * static_cast<size_t>(length) * 2, 0);
  for (int32_t k = 0; k < count; ++k) {
    int16_t* pairs = set.samples.data() + static_cast<size_t>(k) * static_cast<size_t>(length) * 2;
    const int32_t left_onset = 12 + k % 5, right_onset = 14 + k % 3;
    for (int32_t i = left_onset; i < length && i < left_onset + 8; ++i)
      pairs[2 * i] = static_cast<int16_t>(20000 >> (2 * (i - left_onset)));
    if (right_onset < length) pairs[2 * right_onset + 1] = -16000;
  }
  // One row of candidates for each of the 360 x 180 cells.
  const size_t entries = static_cast<size_t>(360 * 180) * static_cast<size_t>(candidates);
  set.direction_table.resize(entries);
  for (size_t i = 0; i < entries; ++i) {
    const size_t cell = i / static_cast<size_t>(candidates), c = i % static_cast<size_t>(candidates);
    set.direction_table[i] = static_cast<int16_t>((cell + c) % static_cast<size_t>(count));
  }
  return set;
}

std::vector<hrtf_bank::HrirSet> six_rate_sets(int32_t count, int32_t length_at_48k) {
  std::vector<hrtf_bank::HrirSet> sets;
  for (int32_t rate : {16000, 22050, 24000, 32000, 44100, 48000}) {
    // Rounds the scaled length; for example 96 samples at 48 kHz become lround(44.1) = 44 at 22050
    // Hz.
    const auto length = static_cast<int32_t>(std::lround(static_cast<double>(length_at_48k) * rate / 48000.0));
    sets.push_back(small_set(rate, count, length, 2, rate / 1000.0));
  }
  return sets;
}

std::vector<uint8_t> make_bank(const std::vector<hrtf_bank::HrirSet>& sets, const hrtf_bank::BankOptions& options) {
  std::string error;
  std::vector<uint8_t> bank = hrtf_bank::build_bank(sets, options, error);
  // A non-fatal check, so the test continues with the empty bank and the writer's error is
  // printed.
  EXPECT_FALSE(bank.empty()) << error;
  return bank;
}

std::vector<uint8_t> make_bank(const hrtf_bank::HrirSet& set, const hrtf_bank::EntryFaults& faults) {
  hrtf_bank::BankOptions options;
  options.faults = {faults};
  return make_bank(std::vector<hrtf_bank::HrirSet>{set}, options);
}

zqengine_hrtf_data model_record() {
  zqengine_hrtf_data hrtf;
  // Zeroes every field that writeHeadAndTorso does not set.
  std::memset(&hrtf, 0, sizeof hrtf);
  qev::engine::writeHeadAndTorso(hrtf);
  return hrtf;
}

// For example, 16384 with gain 0.5 gives 0.25.
float stored_value(int16_t sample, float gain) { return static_cast<float>(sample) * gain * (1.0f / 32768.0f); }

PreparedSet::PreparedSet(const std::vector<uint8_t>& bank, int32_t rate, int32_t allow_nearest, void* pool)
    : data_(model_record()) {
  status_ = _zqengine_prepare_hrtf(bank.data(), static_cast<int32_t>(bank.size()), rate, allow_nearest, &data_, pool);
}

PreparedSet::~PreparedSet() {
  if (_zqengine_verify_hrtf_data(&data_) == 1) {
    EXPECT_STATUS(_zqengine_cleanup_hrtf(&data_), ZQENGINE_OK);
  }
}

PreparedHash::PreparedHash(const zqengine_hrtf_data* hrtf, int32_t block_size, void* pool) {
  std::memset(&hash_, 0, sizeof hash_);
  status_ = _zqengine_prepare_hrtf_hash(hrtf, block_size, &hash_, pool);
}

PreparedHash::~PreparedHash() {
  if (_zqengine_verify_hrtf_hash(&hash_) == 1) {
    EXPECT_STATUS(_zqengine_cleanup_hrtf_hash(&hash_), ZQENGINE_OK);
  }
}

std::vector<uint8_t> real_bank() {
#ifdef SONARITH_HRTF_BANK_PATH
  std::ifstream file(SONARITH_HRTF_BANK_PATH, std::ios::binary);
  // Reads the whole file; a file that fails to open yields an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
#else
  return {};
#endif
}

}  // namespace hrtf_test
