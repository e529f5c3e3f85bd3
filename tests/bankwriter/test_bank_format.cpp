// The bank format header: CRC-32, scrambler, section positions and field
// access, and agreement with the engine's public record layouts.
#include "zqengine.h"
#include "zqengine_bank_format.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each format constant used for raw byte positions must equal the matching sizeof or offsetof in
// the engine's public structs, so code reading bytes and code using the structs agree. The last
// check ties the format's entry limit to the engine's.
TEST(BankFormat, OffsetsMatchTheEngineRecords) {
  EXPECT_EQ(sizeof(zqengine_bank_header), size_t{ZQENGINE_BANK_HEADER_SIZE});
  EXPECT_EQ(offsetof(zqengine_bank_header, entry_count), size_t{ZQENGINE_BANK_ENTRY_COUNT_OFFSET});
  EXPECT_EQ(offsetof(zqengine_bank_header, spare_word), size_t{ZQENGINE_BANK_SPARE_WORD_OFFSET});
  EXPECT_EQ(sizeof(zqengine_bank_entry), size_t{ZQENGINE_BANK_ENTRY_SIZE});
  EXPECT_EQ(offsetof(zqengine_bank_entry, sample_rate), size_t{ZQENGINE_BANK_ENTRY_SAMPLE_RATE});
  EXPECT_EQ(offsetof(zqengine_bank_entry, payload_offset), size_t{ZQENGINE_BANK_ENTRY_PAYLOAD_OFFSET});
  EXPECT_EQ(offsetof(zqengine_bank_entry, payload_size), size_t{ZQENGINE_BANK_ENTRY_PAYLOAD_SIZE});
  EXPECT_EQ(offsetof(zqengine_bank_entry, check_value), size_t{ZQENGINE_BANK_ENTRY_CHECK_VALUE});
  EXPECT_EQ(sizeof(zqengine_hrtf_container), size_t{ZQENGINE_HRTF_HEADER_SIZE});
  EXPECT_EQ(offsetof(zqengine_hrtf_container, hrir_count), size_t{ZQENGINE_HRTF_HRIR_COUNT});
  EXPECT_EQ(offsetof(zqengine_hrtf_container, sample_rate), size_t{ZQENGINE_HRTF_SAMPLE_RATE});
  EXPECT_EQ(offsetof(zqengine_hrtf_container, hrir_length), size_t{ZQENGINE_HRTF_HRIR_LENGTH});
  EXPECT_EQ(offsetof(zqengine_hrtf_container, crc32), size_t{ZQENGINE_HRTF_CRC32});
  EXPECT_EQ(offsetof(zqengine_hrtf_container, sample_gain), size_t{ZQENGINE_HRTF_SAMPLE_GAIN});
  EXPECT_EQ(offsetof(zqengine_hrtf_container, candidates_per_cell), size_t{ZQENGINE_HRTF_CANDIDATES_PER_CELL});
  EXPECT_EQ(ZQENGINE_BANK_MAX_ENTRIES, ZQENGINE_MAX_BANK_ENTRIES);
}

TEST(BankFormat, Crc32KnownValues) {
  struct Case {
    std::string text;
    uint32_t crc;
  };
  // An empty input must give 0, so whatever start value the CRC uses is undone by its final step.
  // The other three values pin down the polynomial and the bit order.
  const Case cases[] = {
      {"", 0x00000000u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) EXPECT_EQ(zqengine_crc32(c.text.data(), c.text.size()), c.crc) << '"' << c.text << '"';
}

TEST(BankFormat, Crc32ContinuesAcrossPieces) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  // The text is 43 bytes, so the cuts are 0, 7, ..., 42. Cut 0 feeds the empty-input CRC of 0 into
  // the update, which must therefore take a finished CRC as its running state.
  for (size_t cut = 0; cut <= text.size(); cut += 7) {
    const uint32_t first = zqengine_crc32(text.data(), cut);
    EXPECT_EQ(zqengine_crc32_update(first, text.data() + cut, text.size() - cut), 0x414FA339u) << cut;
  }
}

TEST(BankFormat, SetCrcTreatsItsOwnFieldAsZero) {
  std::vector<uint8_t> set(300);
  // Bytes follow i*29+3 kept to 8 bits, so the CRC field starts out non-zero.
  for (size_t i = 0; i < set.size(); ++i) set[i] = static_cast<uint8_t>(i * 29 + 3);
  std::vector<uint8_t> zeroed = set;
  // The reference is the plain CRC of the whole set with its four CRC bytes zeroed.
  std::memset(zeroed.data() + ZQENGINE_HRTF_CRC32, 0, 4);
  const uint32_t expected = zqengine_crc32(zeroed.data(), zeroed.size());
  // The set CRC must equal the reference without the caller clearing the field first.
  EXPECT_EQ(zqengine_hrtf_set_crc32(set.data(), set.size()), expected);
  // Whatever the field holds does not change the result.
  zqengine_store_u32(set.data() + ZQENGINE_HRTF_CRC32, expected);
  EXPECT_EQ(zqengine_hrtf_set_crc32(set.data(), set.size()), expected);
  // Any other byte does.
  set[ZQENGINE_HRTF_CRC32 + 4] ^= 1;
  EXPECT_NE(zqengine_hrtf_set_crc32(set.data(), set.size()), expected);
}

// Runs the scrambler over a zeroed buffer of the given size, giving the bytes it produces for that
// check value so tests can compare streams directly.
std::vector<uint8_t> key_stream(uint32_t check_value, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  zqengine_scramble_payload(bytes.data(), bytes.size(), check_value);
  return bytes;
}

TEST(BankFormat, ScramblingTwiceRestoresTheBytes) {
  std::vector<uint8_t> original(4099);
  for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i * 7);
  // Covers zero, the top bit alone and all ones, as well as ordinary values.
  for (uint32_t check : {0u, 1u, 0x352441C2u, 0x80000000u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> bytes = original;
    zqengine_scramble_payload(bytes.data(), bytes.size(), check);
    // Scrambling must change the data for every check value, including 0.
    EXPECT_NE(bytes, original) << check;
    zqengine_scramble_payload(bytes.data(), bytes.size(), check);
    EXPECT_EQ(bytes, original) << check;
  }
}

TEST(BankFormat, ScramblerSeedsFromTheLow31BitsWithAFallback) {
  // The top bit does not take part in the seed.
  EXPECT_EQ(key_stream(0x00001234u, 256), key_stream(0x80001234u, 256));
  // Low 31 bits all zero: the fixed seed, not a stuck all-zero stream.
  const std::vector<uint8_t> fallback = key_stream(0u, 256);
  // 0x80000000 has its low 31 bits all zero, so it takes the fallback as well. The fallback seed
  // passed as a check value gives that same stream.
  EXPECT_EQ(fallback, key_stream(0x80000000u, 256));
  EXPECT_EQ(fallback, key_stream(ZQENGINE_SCRAMBLER_FALLBACK_SEED, 256));
  EXPECT_NE(fallback, std::vector<uint8_t>(256, 0));
  // Neighbouring check values give unrelated streams.
  EXPECT_NE(key_stream(1u, 256), key_stream(2u, 256));
}

TEST(BankFormat, ScramblerBytesAreEvenlySpread) {
  // A weak generator (a plain LCG's low byte, or a stuck state) shows up as
  // a lopsided byte histogram or a short period.
  const std::vector<uint8_t> stream = key_stream(0x1EE7u, 256 * 1024);
  std::vector<int> histogram(256, 0);
  for (uint8_t b : stream) ++histogram[b];
  for (int count : histogram) {
    EXPECT_GT(count, 800);
    EXPECT_LT(count, 1250);
  }
  // Compares the first 64 bytes with the stream at every shift from 1 to 65535; a match means the
  // output repeats with that period.
  const std::vector<uint8_t> head(stream.begin(), stream.begin() + 64);
  for (size_t period = 1; period < 65536; ++period)
    ASSERT_FALSE(std::equal(head.begin(), head.end(), stream.begin() + static_cast<long>(period)))
        << "stream repeats after " << period << " bytes";
}

TEST(BankFormat, SectionPositions) {
  // C = 3, S = 5, D = 2.
  EXPECT_EQ(zqengine_hrtf_elevations_position(3), 64);
  // Elevations are C doubles from byte 64, so azimuths start 8*C = 24 bytes later and samples 16*C
  // = 48 bytes after the header.
  EXPECT_EQ(zqengine_hrtf_azimuths_position(3), 64 + 24);
  EXPECT_EQ(zqengine_hrtf_samples_position(3), 64 + 48);
  // Samples take 2 bytes × C × S × 2 ears = 60 bytes before the table.
  EXPECT_EQ(zqengine_hrtf_table_position(3, 5), 64 + 48 + 60);
  // The table has 360 × 180 = 64800 cells of D two-byte indices: 64800 × 2 × 2 = 259200.
  EXPECT_EQ(zqengine_hrtf_table_bytes(2), 259200);
  EXPECT_EQ(zqengine_hrtf_set_size(3, 5, 2), 64 + 48 + 60 + 259200);
  // Cells run azimuth-major with 180 elevation cells per azimuth, so azimuth 2, elevation cell 7
  // begins at index (2*180+7)*8.
  EXPECT_EQ(zqengine_direction_cell_start(2, 7, 8), 8 * (2 * 180 + 7));
  // Entries are 16 bytes each after the 64-byte bank header, so entry 5 sits at 64 + 80.
  EXPECT_EQ(zqengine_bank_entry_position(5), 64 + 80);
}

TEST(BankFormat, SectionSizesRefuseNegativeAndNeverOverflow) {
  EXPECT_EQ(zqengine_hrtf_set_size(-1, 5, 2), -1);
  EXPECT_EQ(zqengine_hrtf_set_size(3, -5, 2), -1);
  EXPECT_EQ(zqengine_hrtf_set_size(3, 5, -2), -1);
  EXPECT_EQ(zqengine_hrtf_table_position(INT32_MIN, 1), -1);
  // Sizes from any int32 header values are exact or refused, never wrapped.
  const int64_t big = INT32_MAX;
  // 4*32767*INT32_MAX is about 2.8e14 and fits in int64, so the exact sum is expected. With C and
  // S both INT32_MAX, 4*C*S is about 1.8e19, beyond INT64_MAX, so the result is -1.
  EXPECT_EQ(zqengine_hrtf_set_size(32767, big, 15), 64 + 16 * 32767 + 4 * 32767 * big + 129600 * 15);
  EXPECT_EQ(zqengine_hrtf_set_size(big, 1, big), 64 + 16 * big + 4 * big + 129600 * big);
  EXPECT_EQ(zqengine_hrtf_set_size(big, big, 1), -1);
  EXPECT_EQ(zqengine_hrtf_table_position(big, big), -1);
}

TEST(BankFormat, FieldsRoundTripLittleEndian) {
  uint8_t bytes[8] = {};
  zqengine_store_u32(bytes, 0x11223344u);
  // The low byte comes first, so fields are little-endian.
  EXPECT_EQ(bytes[0], 0x44);
  EXPECT_EQ(bytes[3], 0x11);
  EXPECT_EQ(zqengine_load_u32(bytes), 0x11223344u);
  zqengine_store_i32(bytes, -16645);
  EXPECT_EQ(zqengine_load_i32(bytes), -16645);
  // The float and the double are compared exactly, so a store and load must keep every bit.
  zqengine_store_f32(bytes, -0.15625f);
  EXPECT_EQ(zqengine_load_f32(bytes), -0.15625f);
  zqengine_store_f64(bytes, 122.142857142857);
  EXPECT_EQ(zqengine_load_f64(bytes), 122.142857142857);
  zqengine_store_i16(bytes, -32768);
  // -32768 is 0x8000, stored low byte first as 00 80.
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(zqengine_load_i16(bytes), -32768);
  // Unaligned access works too.
  uint8_t wide[12] = {};
  zqengine_store_f64(wide + 3, -40.0);
  EXPECT_EQ(zqengine_load_f64(wide + 3), -40.0);
}

}  // namespace
