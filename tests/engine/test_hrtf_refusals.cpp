// Malformed banks: every refusal of the HRTF set's prepare and query calls,
// with the status each must give, the record left unprepared and its
// head-and-torso values untouched. Run under the sanitizers these also show
// that no refusal reads out of bounds or leaks what it allocated.
#include "test_hrtf_support.h"
#include "zqengine_bank_format.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using hrtf_bank::BankOptions;
using hrtf_bank::EntryFaults;
using hrtf_test::make_bank;
using hrtf_test::small_set;

// Rate of every entry small_set builds here; most cases ask for exactly this rate with nearest
// off, so entry choice decides nothing unless a case is about rates.
constexpr int32_t kRate = 48000;

// Builds a bank around a single small set of count directions, length samples each and candidates
// per cell at kRate, with the given faults written into its entry or container; empty faults give
// a well-formed bank, which several cases then damage by hand.
std::vector<uint8_t> bank_with(const EntryFaults& faults, int32_t count = 3, int32_t length = 40,
                               int32_t candidates = 2) {
  return make_bank(small_set(kRate, count, length, candidates), faults);
}

// Same three-direction, 40-sample set, but the options change the bank's own header fields (its
// magic, entry count and stated size) instead of the entry or container.
std::vector<uint8_t> bank_with_options(const BankOptions& options) {
  return make_bank(std::vector<hrtf_bank::HrirSet>{small_set(kRate, 3, 40)}, options);
}

// Writes through the format's own 32-bit store, so a patched field has the byte order the reader
// expects; offset must leave four bytes inside the vector.
void put_i32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  zqengine_store_i32(bytes.data() + offset, value);
}

// Entry 0's payload position and size as written.
size_t payload_offset(const std::vector<uint8_t>& bank) {
  // Entry 0 starts right after the 64-byte bank header (the table case below sizes it as 64 plus
  // 16 per entry), so its fields sit at 64 plus their offsets within an entry.
  return static_cast<size_t>(zqengine_load_i32(bank.data() + 64 + ZQENGINE_BANK_ENTRY_PAYLOAD_OFFSET));
}
size_t payload_size(const std::vector<uint8_t>& bank) {
  return static_cast<size_t>(zqengine_load_i32(bank.data() + 64 + ZQENGINE_BANK_ENTRY_PAYLOAD_SIZE));
}

// Starts from default EntryFaults, which bank_with treats as no fault, and applies one change, so
// each case names only the field it breaks.
EntryFaults with(std::function<void(EntryFaults&)> change) {
  EntryFaults faults;
  change(faults);
  return faults;
}

// One malformed input: a builder for its bytes, the wanted rate and nearest flag passed to both
// calls, and the status that prepare and the size query must each give.
struct RefusalCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bank;
  int32_t rate;
  int32_t allow_nearest;
  int32_t prepare_status;
  int32_t query_status;  // the query reads only up to the container's header
};

std::vector<RefusalCase> refusal_cases() {
  const int32_t bad = ZQENGINE_ERR_BAD_HRTF_DATA, format = ZQENGINE_ERR_BANK_FORMAT, ok = ZQENGINE_OK;
  // Most cases expect one status from both calls; only the last four, whose faults lie in the
  // container's body, let the query succeed. The rate cases reuse an intact bank: 96000 has no
  // exact entry with nearest off, and even with nearest on, 3072001 (kRate * 64 + 1) and 749
  // (kRate / 64 - 1) lie outside 64 times either way of 48000.
  return {
      {"63 bytes",
       [] {
         auto b = bank_with({});
         // One byte short of the 64-byte header, so even the header is incomplete.
         b.resize(63);
         return b;
       },
       kRate, 0, format, format},
      {"a bare HRTFwqm2 container",
       [] {
         // The error text is not checked; the set container alone is returned, with no bank header
         // or entry table around it.
         std::string error;
         auto set = hrtf_bank::build_hrtf_set(small_set(kRate, 3, 40), {}, error);
         return set;
       },
       kRate, 0, ZQENGINE_ERR_UNSUPPORTED_FORMAT, ZQENGINE_ERR_UNSUPPORTED_FORMAT},
      {"a bare HRTFwqm1 container",
       [] {
         auto b = bank_with({});
         // The leading eight bytes become HRTFwqm1, so the input opens like a container of that
         // kind instead of a bank.
         std::memcpy(b.data(), "HRTFwqm1", 8);
         return b;
       },
       kRate, 0, ZQENGINE_ERR_UNSUPPORTED_FORMAT, ZQENGINE_ERR_UNSUPPORTED_FORMAT},
      {"bank magic TFBCwqm2",
       [] {
         BankOptions o;
         // Only the bank magic differs; the entry and its container stay valid, so this is a
         // format refusal.
         o.magic = "TFBCwqm2";
         return bank_with_options(o);
       },
       kRate, 0, format, format},
      {"entry count 0",
       [] {
         BankOptions o;
         // Zero and, in the next case, -1 entries are bad HRTF data rather than a format error; 17
         // entries get their own too-many-entries status.
         o.entry_count = 0;
         return bank_with_options(o);
       },
       kRate, 0, bad, bad},
      {"entry count -1",
       [] {
         BankOptions o;
         o.entry_count = -1;
         return bank_with_options(o);
       },
       kRate, 0, bad, bad},
      {"entry count 17",
       [] {
         BankOptions o;
         o.entry_count = 17;
         return bank_with_options(o);
       },
       kRate, 0, ZQENGINE_ERR_TOO_MANY_ENTRIES, ZQENGINE_ERR_TOO_MANY_ENTRIES},
      {"entry table past the end",
       [] {
         BankOptions o;
         o.entry_count = 2;
         // Room for the 64-byte header and two 16-byte entries less one byte, so the second
         // entry's last byte lies past the stated bank size.
         o.bank_size = 64 + 2 * 16 - 1;
         return bank_with_options(o);
       },
       kRate, 0, format, format},
      {"96000 without the nearest", [] { return bank_with({}); }, 96000, 0, ZQENGINE_ERR_RATE_UNAVAILABLE,
       ZQENGINE_ERR_RATE_UNAVAILABLE},
      {"more than 64 times the entry's rate", [] { return bank_with({}); }, kRate * 64 + 1, 1,
       ZQENGINE_ERR_RATE_UNAVAILABLE, ZQENGINE_ERR_RATE_UNAVAILABLE},
      {"less than a 64th of the entry's rate", [] { return bank_with({}); }, kRate / 64 - 1, 1,
       ZQENGINE_ERR_RATE_UNAVAILABLE, ZQENGINE_ERR_RATE_UNAVAILABLE},
      {"payload offset negative", [] { return bank_with(with([](EntryFaults& f) { f.entry_payload_offset = -16; })); },
       kRate, 0, format, format},
      {"payload size negative", [] { return bank_with(with([](EntryFaults& f) { f.entry_payload_size = -1; })); },
       kRate, 0, format, format},
      {"offset plus size past INT32_MAX",
       [] {
         return bank_with(with([](EntryFaults& f) {
           // The sum INT32_MAX - 8 + INT32_MAX exceeds the int32 range; the expected result is the
           // same format error as any payload end past the bank.
           f.entry_payload_offset = std::numeric_limits<int32_t>::max() - 8;
           f.entry_payload_size = std::numeric_limits<int32_t>::max();
         }));
       },
       kRate, 0, format, format},
      {"payload shorter than its magic",
       [] { return bank_with(with([](EntryFaults& f) { f.entry_payload_size = 3; })); }, kRate, 0, format, format},
      {"payload one byte past the end",
       [] {
         auto b = bank_with({});
         // The int32 at 64 + 8 of entry 0 gets the written payload size plus one, so the payload
         // claims one byte more than the bank holds.
         put_i32(b, 64 + 8, static_cast<int32_t>(payload_size(b) + 1));
         return b;
       },
       kRate, 0, format, format},
      {"bzip2 stream cut in half",
       [] {
         // An intact bank is built only to learn the compressed payload size; the bank returned
         // keeps half of that stream.
         auto full = bank_with({});
         return bank_with(
             with([&](EntryFaults& f) { f.payload_size_kept = static_cast<int64_t>(payload_size(full) / 2); }));
       },
       kRate, 0, ZQENGINE_ERR_CORRUPT_DATA, ZQENGINE_ERR_CORRUPT_DATA},
      {"bzip2 stream without its last byte",
       [] {
         // As above, but keeping all of the stream except its final byte.
         auto full = bank_with({});
         return bank_with(
             with([&](EntryFaults& f) { f.payload_size_kept = static_cast<int64_t>(payload_size(full) - 1); }));
       },
       kRate, 0, ZQENGINE_ERR_CORRUPT_DATA, ZQENGINE_ERR_CORRUPT_DATA},
      {"bzip2 header alone", [] { return bank_with(with([](EntryFaults& f) { f.payload_size_kept = 4; })); }, kRate, 0,
       ZQENGINE_ERR_CORRUPT_DATA, ZQENGINE_ERR_CORRUPT_DATA},
      {"bzip2 block damaged",
       [] {
         auto b = bank_with({});
         // XOR with 0x5A changes the middle byte of entry 0's payload, inside the compressed data,
         // while every size and offset stays right.
         b[payload_offset(b) + payload_size(b) / 2] ^= 0x5A;
         return b;
       },
       kRate, 0, ZQENGINE_ERR_CORRUPT_DATA, ZQENGINE_ERR_CORRUPT_DATA},
      {"payload left unscrambled", [] { return bank_with(with([](EntryFaults& f) { f.scramble = false; })); }, kRate, 0,
       bad, bad},
      {"container of 40 bytes",
       [] {
         return bank_with(with([](EntryFaults& f) {
           // Stored without compression, so the 40 bytes reach the container checks as they are
           // and give bad data rather than a bzip2 failure.
           f.container_size = 40;
           f.compress = false;
         }));
       },
       kRate, 0, bad, bad},
      {"container magic HRTFwqm1",
       [] { return bank_with(with([](EntryFaults& f) { f.container_magic = "HRTFwqm1"; })); }, kRate, 0, bad, bad},
      {"C = 0", [] { return bank_with(with([](EntryFaults& f) { f.hrir_count = 0; })); }, kRate, 0, bad, bad},
      {"C = -1", [] { return bank_with(with([](EntryFaults& f) { f.hrir_count = -1; })); }, kRate, 0, bad, bad},
      {"C = 32768", [] { return bank_with(with([](EntryFaults& f) { f.hrir_count = 32768; })); }, kRate, 0, bad, bad},
      {"S = 0", [] { return bank_with(with([](EntryFaults& f) { f.hrir_length = 0; })); }, kRate, 0, bad, bad},
      {"S = -40", [] { return bank_with(with([](EntryFaults& f) { f.hrir_length = -40; })); }, kRate, 0, bad, bad},
      {"D = 0", [] { return bank_with(with([](EntryFaults& f) { f.candidates_per_cell = 0; })); }, kRate, 0, bad, bad},
      {"D = -1", [] { return bank_with(with([](EntryFaults& f) { f.candidates_per_cell = -1; })); }, kRate, 0, bad,
       bad},
      {"D = 16", [] { return bank_with(with([](EntryFaults& f) { f.candidates_per_cell = 16; })); }, kRate, 0,
       ZQENGINE_ERR_TOO_MANY_CANDIDATES, ZQENGINE_ERR_TOO_MANY_CANDIDATES},
      {"container rate 0",
       [] {
         return bank_with(with([](EntryFaults& f) {
           // Both rates are set so container and entry agree and the rate-mismatch rule cannot be
           // what fails; the wanted rate is 0 too, with nearest allowed.
           f.sample_rate = 0;
           f.entry_sample_rate = 0;
         }));
       },
       0, 1, bad, bad},
      {"container rate -48000",
       [] {
         return bank_with(with([](EntryFaults& f) {
           f.sample_rate = -48000;
           f.entry_sample_rate = -48000;
         }));
       },
       -48000, 0, bad, bad},
      {"wanted rate 0", [] { return bank_with({}); }, 0, 1, bad, bad},
      {"wanted rate -44100", [] { return bank_with({}); }, -44100, 1, bad, bad},
      {"sample gain NaN",
       [] {
         auto set = small_set(kRate, 3, 40);
         // The gain is stored as NaN, and in the next case as infinity; both are refused as bad
         // data.
         set.sample_gain = std::numeric_limits<float>::quiet_NaN();
         return make_bank(set);
       },
       kRate, 0, bad, bad},
      {"sample gain infinite",
       [] {
         auto set = small_set(kRate, 3, 40);
         set.sample_gain = std::numeric_limits<float>::infinity();
         return make_bank(set);
       },
       kRate, 0, bad, bad},
      {"H shorter than the head (S = 31 at 48 kHz)", [] { return bank_with({}, 3, 31); }, kRate, 0, bad, bad},
      {"H shorter than the head after resampling (S = 40 to 8 kHz)", [] { return bank_with({}); }, 8000, 1, bad, bad},
      {"pool size past INT32_MAX (S = 200000000)",
       [] { return bank_with(with([](EntryFaults& f) { f.hrir_length = 200000000; })); }, kRate, 0, bad, bad},
      {"H past INT32_MAX after resampling",
       [] { return bank_with(with([](EntryFaults& f) { f.hrir_length = 100000000; })); }, kRate * 60, 1, bad, bad},
      {"CRC-32 not the content's",
       [] { return bank_with(with([](EntryFaults& f) { f.flip_byte = 64 + 16 * 3 + 7; })); }, kRate, 0,
       ZQENGINE_ERR_CORRUPT_DATA, ZQENGINE_ERR_CORRUPT_DATA},
      {"crc32 right but not the check value",
       [] { return bank_with(with([](EntryFaults& f) { f.check_value = 0x12345678u; })); }, kRate, 0, bad, bad},
      {"container rate not the entry's",
       [] { return bank_with(with([](EntryFaults& f) { f.entry_sample_rate = 44100; })); }, 44100, 0, bad, bad},
      // The query stops at the container's header; these need its body.
      {"samples shorter than the header says (S = 1000 of 40)",
       [] { return bank_with(with([](EntryFaults& f) { f.hrir_length = 1000; })); }, kRate, 0, bad, ok},
      {"direction table cut by one byte",
       [] {
         // Full size of a set of 3 directions, 40 samples and 2 candidates; the container is one
         // byte under it, cutting the direction table. Prepare refuses, while the query, reading
         // only the header, succeeds.
         const int64_t full = zqengine_hrtf_set_size(3, 40, 2);
         return bank_with(with([&](EntryFaults& f) { f.container_size = full - 1; }));
       },
       kRate, 0, bad, ok},
      {"direction-table entry = C",
       [] {
         auto set = small_set(kRate, 3, 40);
         // Entry 360 * 180 of the table gets 3, which equals the count C of this three-direction
         // set, one past its last valid index.
         set.direction_table[360 * 180] = 3;
         return make_bank(set);
       },
       kRate, 0, bad, ok},
      {"direction-table entry = -1",
       [] {
         auto set = small_set(kRate, 3, 40);
         // With -1 in the last entry, both ends of the valid range 0 to C - 1 are probed.
         set.direction_table.back() = -1;
         return make_bank(set);
       },
       kRate, 0, bad, ok},
  };
}

class HrtfRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(HrtfRefusal, PrepareRefusesAndLeavesTheRecordUnprepared) {
  const RefusalCase& c = GetParam();
  const std::vector<uint8_t> bank = c.bank();
  ASSERT_FALSE(bank.empty());
  // model_record supplies caller-set head and torso values, which a failed prepare must leave as
  // they were.
  zqengine_hrtf_data hrtf = hrtf_test::model_record();
  hrtf.kind_tag = ZQENGINE_TAG_HRTF_DATA;  // a stale tag must not survive a failed prepare
  const zqengine_hrtf_data before = hrtf;
  EXPECT_STATUS(
      _zqengine_prepare_hrtf(bank.data(), static_cast<int32_t>(bank.size()), c.rate, c.allow_nearest, &hrtf, nullptr),
      c.prepare_status);
  // A refusal clears the tag and leaves the pointers null, so verify reports 0 and cleanup answers
  // not ready instead of freeing anything.
  EXPECT_EQ(hrtf.kind_tag, 0);
  EXPECT_EQ(_zqengine_verify_hrtf_data(&hrtf), 0);
  EXPECT_EQ(hrtf.direction_table, nullptr);
  EXPECT_EQ(hrtf.hrirs_left, nullptr);
  EXPECT_EQ(hrtf.onsets_left, nullptr);
  EXPECT_EQ(hrtf.head_radius, before.head_radius);
  EXPECT_EQ(hrtf.torso_reflection, before.torso_reflection);
  EXPECT_STATUS(_zqengine_cleanup_hrtf(&hrtf), ZQENGINE_ERR_HRTF_NOT_READY);
}

TEST_P(HrtfRefusal, QueryRefusesWhatItReads) {
  const RefusalCase& c = GetParam();
  const std::vector<uint8_t> bank = c.bank();
  // -7 is no size a set could have, so a refused query that wrote through the pointer would show.
  int32_t size = -7;
  EXPECT_STATUS(
      _zqengine_query_hrtf_mempool_size(bank.data(), static_cast<int32_t>(bank.size()), c.rate, c.allow_nearest, &size),
      c.query_status);
  // On success the value is the pool size, checked against its formula elsewhere; here only
  // refusals are checked for leaving it alone.
  if (c.query_status != ZQENGINE_OK) {
    EXPECT_EQ(size, -7) << "a refused query wrote its size";
  }
}

TEST_P(HrtfRefusal, PrepareWithAPoolRefusesAlike) {
  const RefusalCase& c = GetParam();
  const std::vector<uint8_t> bank = c.bank();
  // 64 KiB filled with 0xA5 is offered as the pool; the status must match the one given without a
  // pool, and the tag must still be cleared.
  std::vector<uint8_t> pool(1 << 16, 0xA5);
  zqengine_hrtf_data hrtf = hrtf_test::model_record();
  EXPECT_STATUS(_zqengine_prepare_hrtf(bank.data(), static_cast<int32_t>(bank.size()), c.rate, c.allow_nearest, &hrtf,
                                       pool.data()),
                c.prepare_status);
  EXPECT_EQ(hrtf.kind_tag, 0);
}

std::string case_name(const testing::TestParamInfo<RefusalCase>& info) {
  std::string name;
  // Test names allow only letters, digits and underscores, so each other character becomes '_': 'C
  // = 0' becomes 'C___0'.
  for (const char* p = info.param.name; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// Each case of the table runs through all three parameterized tests above, named by case_name.
INSTANTIATE_TEST_SUITE_P(Banks, HrtfRefusal, testing::ValuesIn(refusal_cases()), case_name);

TEST(HrtfRefusal, NullArguments) {
  const std::vector<uint8_t> bank = bank_with({});
  const auto size = static_cast<int32_t>(bank.size());
  zqengine_hrtf_data hrtf = hrtf_test::model_record();
  int32_t pool_size = 0;
  // Each null pointer is refused with NULL_ARGUMENT: the bank, the record, the size output, and a
  // null record given to cleanup.
  EXPECT_STATUS(_zqengine_prepare_hrtf(nullptr, size, kRate, 0, &hrtf, nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_prepare_hrtf(bank.data(), size, kRate, 0, nullptr, nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_query_hrtf_mempool_size(nullptr, size, kRate, 0, &pool_size), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_query_hrtf_mempool_size(bank.data(), size, kRate, 0, nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_cleanup_hrtf(nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
}

TEST(HrtfRefusal, NegativeBankSizeIsAFormatError) {
  const std::vector<uint8_t> bank = bank_with({});
  zqengine_hrtf_data hrtf = hrtf_test::model_record();
  // -1 and INT32_MIN, whose negation overflows int32, are both format errors rather than null or
  // data errors.
  EXPECT_STATUS(_zqengine_prepare_hrtf(bank.data(), -1, kRate, 0, &hrtf, nullptr), ZQENGINE_ERR_BANK_FORMAT);
  EXPECT_STATUS(_zqengine_prepare_hrtf(bank.data(), std::numeric_limits<int32_t>::min(), kRate, 0, &hrtf, nullptr),
                ZQENGINE_ERR_BANK_FORMAT);
}

// A bzip2 stream that would restore past the engine's cap is stopped while
// it is measured, before the container is allocated.
TEST(HrtfRefusal, ContainerPastTheDecompressionCapIsRefused) {
  EntryFaults faults;
  // One byte over 64 MiB, that is 67108865 bytes.
  faults.container_size = (int64_t{64} << 20) + 1;  // zero-extended set: compresses to a few kilobytes
  const std::vector<uint8_t> bank = bank_with(faults);
  // The bank stays under 1 MiB, so the refusal comes from the restored size, not from a large
  // input.
  ASSERT_LT(bank.size(), size_t{1} << 20);
  zqengine_hrtf_data hrtf = hrtf_test::model_record();
  EXPECT_STATUS(_zqengine_prepare_hrtf(bank.data(), static_cast<int32_t>(bank.size()), kRate, 0, &hrtf, nullptr),
                ZQENGINE_ERR_BAD_HRTF_DATA);
  int32_t size = 0;
  // The query gives the same status, so it too is bound by the cap.
  EXPECT_STATUS(_zqengine_query_hrtf_mempool_size(bank.data(), static_cast<int32_t>(bank.size()), kRate, 0, &size),
                ZQENGINE_ERR_BAD_HRTF_DATA);
}

// The same zero-extension below the cap is a valid (padded) set: trailing
// bytes after the direction table are not read.
TEST(HrtfRefusal, ContainerWithTrailingBytesBelowTheCapPrepares) {
  EntryFaults faults;
  // 1000 bytes past the size of a full set of 3 directions, 40 samples and 2 candidates, far below
  // the cap.
  faults.container_size = zqengine_hrtf_set_size(3, 40, 2) + 1000;
  const std::vector<uint8_t> bank = bank_with(faults);
  // PreparedSet prepares the bank at kRate with nearest off and keeps the status.
  hrtf_test::PreparedSet set(bank, kRate, 0);
  EXPECT_STATUS(set.status(), ZQENGINE_OK);
}

}  // namespace
