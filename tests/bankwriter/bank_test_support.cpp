/*
 * Builds and reads back HRTF banks for the bank writer tests. synthetic_set makes a predictable
 * HrirSet to write, and read_file loads a written bank. restore_entry turns one bank entry back
 * into its container bytes, which decode_set then parses into floats. Failures come back as a
 * message or false, not as exceptions.
 */
#include "bank_test_support.h"

#include "zqengine_bank_format.h"

#include <bzlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace bank_test {

// count must be positive, since table entries are taken modulo count; elevations step by 37 modulo
// 131 from -40, so they lie in -40..90, and azimuths lie in 0.25..359.25.
hrtf_bank::HrirSet synthetic_set(int sample_rate, int count, int length, int candidates) {
  hrtf_bank::HrirSet set;
  set.sample_rate = sample_rate;
  set.hrir_length = length;
  set.candidates_per_cell = candidates;
  set.sample_gain = 0.75f;
  for (int k = 0; k < count; ++k) {
    set.elevations.push_back(-40.0 + (k * 37) % 131);
    set.azimuths.push_back((k * 97) % 360 + 0.25);
  }
  // Samples are interleaved per tap, left then right, and the formula stays within -30000..30000
  // so the int16 cast never wraps; for k=0, i=0 the right ear gets 5003 - 30000 = -24997.
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < length; ++i)
      for (int ear = 0; ear < 2; ++ear)
        set.samples.push_back(static_cast<int16_t>((k * 1031 + i * 71 + ear * 5003) % 60001 - 30000));
  // Each cell gets candidates entries, (c + j) mod count, so every entry names an existing
  // direction.
  const size_t cells = static_cast<size_t>(ZQENGINE_DIRECTION_CELLS);
  for (size_t c = 0; c < cells; ++c)
    for (int j = 0; j < candidates; ++j)
      set.direction_table.push_back(static_cast<int16_t>((c + static_cast<size_t>(j)) % static_cast<size_t>(count)));
  return set;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A path that cannot be opened gives an empty vector, not an error.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

RestoredEntry restore_entry(const std::vector<uint8_t>& bank, int entry) {
  RestoredEntry result;
  const int64_t position = zqengine_bank_entry_position(entry);
  // Compared in 64 bits, so a large entry position cannot wrap the bound.
  if (static_cast<int64_t>(bank.size()) < position + ZQENGINE_BANK_ENTRY_SIZE) {
    result.failure = "entry outside the bank";
    return result;
  }
  const uint8_t* e = bank.data() + position;
  result.sample_rate = zqengine_load_i32(e + ZQENGINE_BANK_ENTRY_SAMPLE_RATE);
  result.check_value = zqengine_load_u32(e + ZQENGINE_BANK_ENTRY_CHECK_VALUE);
  const int64_t offset = zqengine_load_i32(e + ZQENGINE_BANK_ENTRY_PAYLOAD_OFFSET);
  const int64_t size = zqengine_load_i32(e + ZQENGINE_BANK_ENTRY_PAYLOAD_SIZE);
  // Offset and size are read as signed 32-bit values, so negatives are rejected, and their sum is
  // taken in 64 bits.
  if (offset < 0 || size < 0 || offset + size > static_cast<int64_t>(bank.size())) {
    result.failure = "payload outside the bank";
    return result;
  }
  std::vector<uint8_t> payload(bank.begin() + offset, bank.begin() + offset + size);
  // Undoes the entry's scrambling in place, keyed by its check value, before the compression
  // signature can be checked.
  zqengine_scramble_payload(payload.data(), payload.size(), result.check_value);
  // A payload without the bzip2 signature is returned as an uncompressed container, with no
  // failure set.
  if (payload.size() < 4 || std::memcmp(payload.data(), ZQENGINE_BZIP2_MAGIC, 4) != 0) {
    result.container = std::move(payload);
    return result;
  }
  // Real sets are a few MB; 64 MB is plenty.
  std::vector<char> out(size_t{64} << 20);
  // out_size goes in as the buffer capacity and comes back as the decompressed length; output over
  // 64 MB ends with a non-OK status.
  unsigned int out_size = static_cast<unsigned int>(out.size());
  const int status = BZ2_bzBuffToBuffDecompress(out.data(), &out_size, reinterpret_cast<char*>(payload.data()),
                                                static_cast<unsigned int>(payload.size()), 0, 0);
  if (status != BZ_OK) {
    result.failure = "bzip2 status " + std::to_string(status);
    return result;
  }
  // Copies only the first out_size bytes, leaving out the unused rest of the buffer.
  result.container.assign(out.begin(), out.begin() + out_size);
  return result;
}

bool decode_set(const std::vector<uint8_t>& container, DecodedSet& set) {
  if (container.size() < size_t{ZQENGINE_HRTF_HEADER_SIZE}) return false;
  const uint8_t* b = container.data();
  set.hrir_count = zqengine_load_i32(b + ZQENGINE_HRTF_HRIR_COUNT);
  set.sample_rate = zqengine_load_i32(b + ZQENGINE_HRTF_SAMPLE_RATE);
  set.hrir_length = zqengine_load_i32(b + ZQENGINE_HRTF_HRIR_LENGTH);
  set.crc32 = zqengine_load_u32(b + ZQENGINE_HRTF_CRC32);
  set.sample_gain = zqengine_load_f32(b + ZQENGINE_HRTF_SAMPLE_GAIN);
  set.candidates_per_cell = zqengine_load_i32(b + ZQENGINE_HRTF_CANDIDATES_PER_CELL);
  // The full size follows from count, length and candidates; a negative result, or one longer than
  // the container, rejects the set before any array is read.
  const int64_t size = zqengine_hrtf_set_size(set.hrir_count, set.hrir_length, set.candidates_per_cell);
  if (size < 0 || size > static_cast<int64_t>(container.size())) return false;
  const int64_t c = set.hrir_count, s = set.hrir_length;
  set.elevations.resize(static_cast<size_t>(c));
  set.azimuths.resize(static_cast<size_t>(c));
  set.left.resize(static_cast<size_t>(c * s));
  set.right.resize(static_cast<size_t>(c * s));
  for (int64_t k = 0; k < c; ++k) {
    set.elevations[static_cast<size_t>(k)] = zqengine_load_f64(b + zqengine_hrtf_elevations_position(c) + 8 * k);
    set.azimuths[static_cast<size_t>(k)] = zqengine_load_f64(b + zqengine_hrtf_azimuths_position(c) + 8 * k);
  }
  // Turns int16 samples back into floats: with gain 0.75, a stored -32768 becomes -0.75.
  const float scale = set.sample_gain / 32768.0f;
  const uint8_t* samples = b + zqengine_hrtf_samples_position(c);
  // Each tap takes 4 bytes, the left int16 at offset 0 and the right at offset 2, matching the
  // interleaving of synthetic_set.
  for (int64_t i = 0; i < c * s; ++i) {
    set.left[static_cast<size_t>(i)] = zqengine_load_i16(samples + 4 * i) * scale;
    set.right[static_cast<size_t>(i)] = zqengine_load_i16(samples + 4 * i + 2) * scale;
  }
  const uint8_t* table = b + zqengine_hrtf_table_position(c, s);
  // The table holds two bytes per entry, so half its byte count gives the entry count.
  set.direction_table.resize(static_cast<size_t>(zqengine_hrtf_table_bytes(set.candidates_per_cell) / 2));
  for (size_t i = 0; i < set.direction_table.size(); ++i) set.direction_table[i] = zqengine_load_i16(table + 2 * i);
  return true;
}

}  // namespace bank_test
