// The bank writer: layout, round trip, and each fault knob seen by the
// checking reader.
#include "bank_test_support.h"
#include "hrtf_bank_writer.h"
#include "zqengine_bank_format.h"

#include <gtest/gtest.h>

#include <bzlib.h>

#include <cstring>
#include <functional>

namespace {

using hrtf_bank::BankOptions;
using hrtf_bank::EntryFaults;
using hrtf_bank::HrirSet;
using hrtf_bank::ReadStatus;

// Three sets with different rates, sizes and candidate counts. The arguments are rate, HRIR count,
// HRIR length and candidates per cell, as the set layout test below shows.
std::vector<HrirSet> three_sets() {
  return {bank_test::synthetic_set(16000, 5, 6, 1), bank_test::synthetic_set(44100, 7, 12, 2),
          bank_test::synthetic_set(48000, 3, 9, 3)};
}

// Builds a bank and fails the test on any error text. The bank is returned anyway, so callers go
// on to their own checks.
std::vector<uint8_t> bank_of(const std::vector<HrirSet>& sets, const BankOptions& options = {}) {
  std::string error;
  std::vector<uint8_t> bank = hrtf_bank::build_bank(sets, options, error);
  EXPECT_TRUE(error.empty()) << error;
  return bank;
}

TEST(BankWriter, HeaderAndEntriesFollowTheLayout) {
  const std::vector<HrirSet> sets = three_sets();
  const std::vector<uint8_t> bank = bank_of(sets);
  // 112 is the 64-byte header plus three 16-byte entries, the least a three-entry bank can hold.
  ASSERT_GT(bank.size(), 112u);
  EXPECT_EQ(std::memcmp(bank.data(), "TFBCwqm1", 8), 0);
  // Header layout: magic in bytes 0 to 7, entry count at 8, spare word at 12 (1250 by default),
  // and zeros up to byte 64.
  EXPECT_EQ(zqengine_load_i32(bank.data() + 8), 3);
  EXPECT_EQ(zqengine_load_i32(bank.data() + 12), 1250);
  for (int i = 16; i < 64; ++i) EXPECT_EQ(bank[static_cast<size_t>(i)], 0) << i;

  // Payloads start right after the entry table and follow each other
  // without gaps, in entry order, up to the bank's end.
  int64_t expected_offset = 64 + 16 * 3;
  // Each entry holds the rate at +0, the payload offset at +4 and the payload size at +8. Adding
  // the sizes walks the payloads, and the total must equal the bank length.
  for (int k = 0; k < 3; ++k) {
    const uint8_t* entry = bank.data() + 64 + 16 * k;
    EXPECT_EQ(zqengine_load_i32(entry + 0), sets[static_cast<size_t>(k)].sample_rate);
    EXPECT_EQ(zqengine_load_i32(entry + 4), expected_offset) << k;
    expected_offset += zqengine_load_i32(entry + 8);
  }
  EXPECT_EQ(expected_offset, static_cast<int64_t>(bank.size()));
}

TEST(BankWriter, PayloadsRestoreToTheSetBytesAndCheckValues) {
  const std::vector<HrirSet> sets = three_sets();
  const std::vector<uint8_t> bank = bank_of(sets);
  for (int k = 0; k < 3; ++k) {
    std::string error;
    // The container the bank should hold, built directly with default options for comparison.
    const std::vector<uint8_t> expected = hrtf_bank::build_hrtf_set(sets[static_cast<size_t>(k)], {}, error);
    ASSERT_FALSE(expected.empty()) << error;

    // The stored payload is scrambled: it does not show the bzip2 magic.
    const int32_t offset = zqengine_load_i32(bank.data() + 64 + 16 * k + 4);
    EXPECT_NE(std::memcmp(bank.data() + offset, "BZh9", 4), 0);

    // restore_entry undoes the scrambling and compression. Its check value must equal both the CRC
    // stored in the container and the CRC recomputed over it.
    const bank_test::RestoredEntry restored = bank_test::restore_entry(bank, k);
    ASSERT_TRUE(restored.failure.empty()) << restored.failure;
    EXPECT_EQ(restored.container, expected) << k;
    EXPECT_EQ(restored.check_value, zqengine_load_u32(expected.data() + ZQENGINE_HRTF_CRC32));
    EXPECT_EQ(restored.check_value, zqengine_hrtf_set_crc32(expected.data(), expected.size()));
  }
}

TEST(BankWriter, SetLayoutHoldsEveryField) {
  const HrirSet set = bank_test::synthetic_set(22050, 4, 3, 2);
  std::string error;
  const std::vector<uint8_t> bytes = hrtf_bank::build_hrtf_set(set, {}, error);
  // For C = 4, S = 3, D = 2 this is 64 + 32 + 32 + 48 + 259200 bytes.
  ASSERT_EQ(static_cast<int64_t>(bytes.size()), zqengine_hrtf_set_size(4, 3, 2));
  // Set header: magic, count at 8, rate at 12, length at 16, float sample gain at 24, candidates
  // at 28, and zeros from 32 to 63.
  EXPECT_EQ(std::memcmp(bytes.data(), "HRTFwqm2", 8), 0);
  EXPECT_EQ(zqengine_load_i32(bytes.data() + 8), 4);
  EXPECT_EQ(zqengine_load_i32(bytes.data() + 12), 22050);
  EXPECT_EQ(zqengine_load_i32(bytes.data() + 16), 3);
  EXPECT_EQ(zqengine_load_f32(bytes.data() + 24), 0.75f);
  EXPECT_EQ(zqengine_load_i32(bytes.data() + 28), 2);
  for (int i = 32; i < 64; ++i) EXPECT_EQ(bytes[static_cast<size_t>(i)], 0) << i;
  // Elevations start at 64 and azimuths 8*C = 32 bytes later; samples follow at 128.
  EXPECT_EQ(zqengine_load_f64(bytes.data() + 64 + 8 * 2), set.elevations[2]);
  EXPECT_EQ(zqengine_load_f64(bytes.data() + 64 + 32 + 8 * 3), set.azimuths[3]);
  // Direction 1, sample 2, right ear: [C][S][2] order.
  EXPECT_EQ(zqengine_load_i16(bytes.data() + 64 + 64 + 2 * ((1 * 3 + 2) * 2 + 1)), set.samples[(1 * 3 + 2) * 2 + 1]);
  // Cell (azimuth 359, elevation cell 179), second candidate: the last index.
  const size_t table = 64 + 64 + 4 * 4 * 3;
  EXPECT_EQ(zqengine_load_i16(bytes.data() + bytes.size() - 2), set.direction_table.back());
  // The first table index sits at that offset, and the last one ends the set.
  EXPECT_EQ(zqengine_load_i16(bytes.data() + table), set.direction_table.front());
}

TEST(BankWriter, ReaderGivesBackWhatWasWritten) {
  const std::vector<HrirSet> sets = three_sets();
  const std::vector<uint8_t> bank = bank_of(sets);
  for (int k = 0; k < 3; ++k) {
    HrirSet read;
    // The checking reader must give back every field exactly as built, including the float gain
    // and each table index.
    ASSERT_EQ(hrtf_bank::read_bank_entry(bank.data(), bank.size(), k, read), ReadStatus::ok);
    const HrirSet& in = sets[static_cast<size_t>(k)];
    EXPECT_EQ(read.sample_rate, in.sample_rate);
    EXPECT_EQ(read.hrir_length, in.hrir_length);
    EXPECT_EQ(read.candidates_per_cell, in.candidates_per_cell);
    EXPECT_EQ(read.sample_gain, in.sample_gain);
    EXPECT_EQ(read.elevations, in.elevations);
    EXPECT_EQ(read.azimuths, in.azimuths);
    EXPECT_EQ(read.samples, in.samples);
    EXPECT_EQ(read.direction_table, in.direction_table);
  }
}

TEST(BankWriter, RefusesInconsistentSets) {
  HrirSet set = bank_test::synthetic_set(44100, 4, 8, 1);
  std::string error;
  // Each variant breaks one size rule: samples one short of C*S*2, table one short of 64800*D, or
  // fewer azimuths than elevations. Each must build to an empty vector.
  HrirSet short_samples = set;
  short_samples.samples.pop_back();
  EXPECT_TRUE(hrtf_bank::build_hrtf_set(short_samples, {}, error).empty());
  EXPECT_FALSE(error.empty());
  HrirSet short_table = set;
  short_table.direction_table.pop_back();
  EXPECT_TRUE(hrtf_bank::build_hrtf_set(short_table, {}, error).empty());
  HrirSet uneven = set;
  uneven.azimuths.pop_back();
  EXPECT_TRUE(hrtf_bank::build_hrtf_set(uneven, {}, error).empty());
  // build_bank passes the refusal on, so a bank holding an inconsistent set comes back empty.
  EXPECT_TRUE(hrtf_bank::build_bank({uneven}, {}, error).empty());
}

// Each fault knob, built into a one-entry bank, and what the checking reader
// says about the result.
struct FaultCase {
  const char* name;
  // Changes the default options to put one fault into the bank.
  std::function<void(BankOptions&)> apply;
  // The status read_bank_entry must return for the faulty bank.
  ReadStatus expected;
};

TEST(BankWriter, FaultKnobsProduceTheBrokenBanksTheyName) {
  const HrirSet set = bank_test::synthetic_set(44100, 4, 8, 1);
  // The payload size of a fault-free one-entry bank, read from the entry's +8 field, used to cut
  // payloads at known points.
  const int32_t payload_size = zqengine_load_i32(bank_of({set}).data() + 64 + 8);
  // At least 41 bytes, so the half and one-short cuts are longer than the 4-byte magic-only case.
  ASSERT_GT(payload_size, 40);
  // The plain payload case shows the reader accepts an uncompressed container. An unscrambled
  // payload is therefore expected to fail at the set magic rather than in bzip2.
  const FaultCase cases[] = {
      {"no fault", [](BankOptions&) {}, ReadStatus::ok},
      {"plain payload", [](BankOptions& o) { o.faults[0].compress = false; }, ReadStatus::ok},
      {"bank magic", [](BankOptions& o) { o.magic = "TFBCwqm0"; }, ReadStatus::bad_bank_magic},
      {"set given as bank", [](BankOptions& o) { o.magic = "HRTFwqm2"; }, ReadStatus::bad_bank_magic},
      {"entry count 0", [](BankOptions& o) { o.entry_count = 0; }, ReadStatus::bad_entry_count},
      {"entry count 17", [](BankOptions& o) { o.entry_count = 17; }, ReadStatus::bad_entry_count},
      {"entry count -1", [](BankOptions& o) { o.entry_count = -1; }, ReadStatus::bad_entry_count},
      {"entry count past table",
       [](BankOptions& o) {
         // 16 entries need 64 + 16*16 = 320 bytes of header and table, so a 100-byte bank is too
         // short even though 16 passes the count check that 17 fails.
         o.entry_count = 16;
         o.bank_size = 100;
       },
       ReadStatus::too_short},
      {"bank cut inside header", [](BankOptions& o) { o.bank_size = 63; }, ReadStatus::too_short},
      {"bank cut inside payload", [&](BankOptions& o) { o.bank_size = 80 + payload_size - 1; },
       ReadStatus::payload_out_of_range},
      {"negative offset", [](BankOptions& o) { o.faults[0].entry_payload_offset = -1; },
       ReadStatus::payload_out_of_range},
      {"negative size", [](BankOptions& o) { o.faults[0].entry_payload_size = -5; }, ReadStatus::payload_out_of_range},
      {"offset plus size overflows 32 bits",
       [](BankOptions& o) {
         // Each value fits in int32 but their sum does not, so the reader's range check must not
         // wrap at 32 bits.
         o.faults[0].entry_payload_offset = 0x7FFFFFF0;
         o.faults[0].entry_payload_size = 0x7FFFFFF0;
       },
       ReadStatus::payload_out_of_range},
      {"truncated bzip2 stream", [&](BankOptions& o) { o.faults[0].payload_size_kept = payload_size / 2; },
       ReadStatus::bad_bzip2},
      {"bzip2 magic only", [](BankOptions& o) { o.faults[0].payload_size_kept = 4; }, ReadStatus::bad_bzip2},
      {"last byte of the stream missing", [&](BankOptions& o) { o.faults[0].payload_size_kept = payload_size - 1; },
       ReadStatus::bad_bzip2},
      {"unscrambled payload", [](BankOptions& o) { o.faults[0].scramble = false; }, ReadStatus::bad_set_magic},
      {"old set magic", [](BankOptions& o) { o.faults[0].container_magic = "HRTFwqm1"; }, ReadStatus::bad_set_magic},
      {"set shorter than its header", [](BankOptions& o) { o.faults[0].container_size = 40; },
       ReadStatus::bad_set_magic},
      {"set cut inside the table", [](BankOptions& o) { o.faults[0].container_size = 1000; },
       ReadStatus::bad_set_header},
      {"count larger than the data", [](BankOptions& o) { o.faults[0].hrir_count = 9; }, ReadStatus::bad_set_header},
      {"count 0", [](BankOptions& o) { o.faults[0].hrir_count = 0; }, ReadStatus::bad_set_header},
      {"negative length", [](BankOptions& o) { o.faults[0].hrir_length = -8; }, ReadStatus::bad_set_header},
      {"16 candidates", [](BankOptions& o) { o.faults[0].candidates_per_cell = 16; }, ReadStatus::bad_set_header},
      {"flipped sample byte", [](BankOptions& o) { o.faults[0].flip_byte = 200; }, ReadStatus::crc_mismatch},
      {"stored crc wrong", [](BankOptions& o) { o.faults[0].stored_crc32 = 0x12345678u; }, ReadStatus::crc_mismatch},
      {"check value differs", [](BankOptions& o) { o.faults[0].check_value = 0x12345678u; },
       ReadStatus::check_value_mismatch},
      {"entry rate differs", [](BankOptions& o) { o.faults[0].entry_sample_rate = 48000; }, ReadStatus::rate_mismatch},
      {"set rate differs", [](BankOptions& o) { o.faults[0].sample_rate = 48000; }, ReadStatus::rate_mismatch},
  };
  // Each case starts from default options with one fault slot for entry 0. The writer must build
  // even a broken bank without error. The second read_bank_entry call only runs to print the
  // status text when the check fails.
  for (const FaultCase& c : cases) {
    BankOptions options;
    options.faults.resize(1);
    c.apply(options);
    std::string error;
    const std::vector<uint8_t> bank = hrtf_bank::build_bank({set}, options, error);
    ASSERT_TRUE(error.empty()) << c.name << ": " << error;
    HrirSet read;
    EXPECT_EQ(hrtf_bank::read_bank_entry(bank.data(), bank.size(), 0, read), c.expected)
        << c.name << ": " << hrtf_bank::read_status_text(hrtf_bank::read_bank_entry(bank.data(), bank.size(), 0, read));
  }
}

TEST(BankWriter, OutOfRangeTableEntryIsRefused) {
  // With 4 directions, valid indices are 0 to 3, so -1, 4 and 32767 each lie outside. Each is
  // placed in one slot of the table.
  for (int16_t bad : {int16_t{-1}, int16_t{4}, int16_t{32767}}) {
    HrirSet set = bank_test::synthetic_set(44100, 4, 8, 2);
    set.direction_table[777] = bad;
    std::string error;
    // The writer's error is not checked, because the bad index has to reach the bank for the
    // reader to report it.
    const std::vector<uint8_t> bank = hrtf_bank::build_bank({set}, {}, error);
    HrirSet read;
    EXPECT_EQ(hrtf_bank::read_bank_entry(bank.data(), bank.size(), 0, read), ReadStatus::bad_direction_index) << bad;
  }
}

TEST(BankWriter, OverridesLandInTheBytes) {
  BankOptions options;
  // Each override replaces the value the writer would compute and must appear in the bytes as
  // given, even where it no longer matches the bank.
  options.spare_word = -7;
  options.entry_count = 9;
  options.faults.resize(1);
  options.faults[0].entry_payload_offset = 12345;
  options.faults[0].entry_payload_size = 678;
  options.faults[0].entry_sample_rate = 19025;
  options.faults[0].check_value = 0xCAFEF00Du;
  const std::vector<uint8_t> bank = bank_of({bank_test::synthetic_set(44100, 4, 8, 1)}, options);
  EXPECT_EQ(zqengine_load_i32(bank.data() + 8), 9);
  EXPECT_EQ(zqengine_load_i32(bank.data() + 12), -7);
  EXPECT_EQ(zqengine_load_i32(bank.data() + 64), 19025);
  EXPECT_EQ(zqengine_load_i32(bank.data() + 68), 12345);
  EXPECT_EQ(zqengine_load_i32(bank.data() + 72), 678);
  EXPECT_EQ(zqengine_load_u32(bank.data() + 76), 0xCAFEF00Du);

  // The check value seeds the scrambler: restoring with it gives bzip2.
  const int32_t size = static_cast<int32_t>(bank.size()) - 80;
  std::vector<uint8_t> payload(bank.begin() + 80, bank.end());
  ASSERT_EQ(static_cast<int32_t>(payload.size()), size);
  // Restoring with the overridden check value, not the CRC, gives the bzip2 magic. So the writer
  // scrambles with whatever value it stores in the entry.
  zqengine_scramble_payload(payload.data(), payload.size(), 0xCAFEF00Du);
  EXPECT_EQ(std::memcmp(payload.data(), "BZh9", 4), 0);
}

TEST(BankWriter, Bzip2UsesBlockSize9AndHonoursTheCap) {
  std::vector<uint8_t> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * i) >> 7);
  const std::vector<uint8_t> packed = hrtf_bank::compress_bzip2(data);
  ASSERT_GE(packed.size(), 4u);
  // The digit after "BZh" is the bzip2 block size.
  EXPECT_EQ(std::memcmp(packed.data(), "BZh9", 4), 0);
  const auto unpacked = hrtf_bank::decompress_bzip2(packed, data.size());
  ASSERT_TRUE(unpacked.has_value());
  EXPECT_EQ(*unpacked, data);
  // A cap one byte below the true size must give no result rather than truncated data.
  EXPECT_FALSE(hrtf_bank::decompress_bzip2(packed, data.size() - 1).has_value());
  // Cuts after the magic, after 10 bytes, at half and one byte short must each give no result.
  for (size_t cut : {size_t{4}, size_t{10}, packed.size() / 2, packed.size() - 1}) {
    const std::vector<uint8_t> truncated(packed.begin(), packed.begin() + static_cast<long>(cut));
    EXPECT_FALSE(hrtf_bank::decompress_bzip2(truncated, data.size()).has_value()) << cut;
  }
}

}  // namespace
