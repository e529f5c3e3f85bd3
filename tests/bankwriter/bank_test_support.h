// Helpers shared by the bank writer tests.
#pragma once

#include "hrtf_bank_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bank_test {

// A small set with recognisable content: count directions spread over the
// sphere, samples that differ per direction, sample and ear, and a table whose
// entries cycle through the directions.
hrtf_bank::HrirSet synthetic_set(int sample_rate, int count, int length, int candidates);

std::vector<uint8_t> read_file(const std::string& path);

// Restores entry k of a bank with the format header and libbz2 alone,
// independently of the writer library's reader: unscramble, bunzip2 when
// the payload starts "BZh9". Empty container with a reason on failure.
struct RestoredEntry {
  int32_t sample_rate = 0;
  uint32_t check_value = 0;
  std::vector<uint8_t> container;
  std::string failure;
};
RestoredEntry restore_entry(const std::vector<uint8_t>& bank, int entry);

// A restored set decoded with the format header alone (no size checks
// beyond what decoding needs: callers check the header first).
struct DecodedSet {
  int32_t hrir_count = 0, sample_rate = 0, hrir_length = 0, candidates_per_cell = 0;
  uint32_t crc32 = 0;
  float sample_gain = 0.0f;
  std::vector<double> elevations, azimuths;
  std::vector<float> left, right;  // [C][S], stored value = int16 * gain * 2^-15
  std::vector<int16_t> direction_table;
};
// False when the container is shorter than its header says.
bool decode_set(const std::vector<uint8_t>& container, DecodedSet& set);

}  // namespace bank_test
