// Fuzz harness of the HRTF set preparation; see hrtf_prepare_fuzz.h.
#include "hrtf_prepare_fuzz.h"

#include "zqengine.h"
#include "zqengine_bank_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>

namespace {

// Prints the broken promise with a value that locates it (a status, an index or a size) and traps,
// so that libFuzzer keeps the input and a replay test stops there.
[[noreturn]] void finding(const char* what, long long value) {
  std::fprintf(stderr, "hrtf_prepare fuzz: %s (%lld)\n", what, value);
  std::fflush(stderr);
  __builtin_trap();
}

void expect(bool holds, const char* what, long long value = 0) {
  if (!holds) finding(what, value);
}

// The statuses a refused bank may produce; hrtf_prepare_fuzz_one treats any other non-OK status
// from prepare as a finding.
bool is_refusal(int32_t status) {
  switch (status) {
    case ZQENGINE_ERR_BANK_FORMAT:
    case ZQENGINE_ERR_UNSUPPORTED_FORMAT:
    case ZQENGINE_ERR_BAD_HRTF_DATA:
    case ZQENGINE_ERR_TOO_MANY_ENTRIES:
    case ZQENGINE_ERR_RATE_UNAVAILABLE:
    case ZQENGINE_ERR_CORRUPT_DATA:
    case ZQENGINE_ERR_TOO_MANY_CANDIDATES:
    case ZQENGINE_ERR_NO_MEMORY:
    case ZQENGINE_ERR_PROCESSING:
      return true;
    default:
      return false;
  }
}

// The body, with a generated direction table appended when it ends exactly
// where its header puts the table.
std::vector<uint8_t> complete_container(const uint8_t* body, size_t size, bool bad_entry) {
  std::vector<uint8_t> container(body, body + size);
  // A body too short for the header goes back unchanged.
  if (size < ZQENGINE_HRTF_HEADER_SIZE) return container;
  const int32_t count = zqengine_load_i32(body + ZQENGINE_HRTF_HRIR_COUNT);
  const int32_t length = zqengine_load_i32(body + ZQENGINE_HRTF_HRIR_LENGTH);
  const int32_t candidates = zqengine_load_i32(body + ZQENGINE_HRTF_CANDIDATES_PER_CELL);
  // A table is appended only when count and candidates are in range and the header's table
  // position equals the body size; any other body is returned as it is.
  if (count < 1 || count > 32767 || candidates < 1 || candidates > ZQENGINE_MAX_CANDIDATES ||
      zqengine_hrtf_table_position(count, length) != static_cast<int64_t>(size))
    return container;
  // One 16-bit index per candidate in each direction cell, hence two bytes per entry.
  const size_t entries = size_t{ZQENGINE_DIRECTION_CELLS} * static_cast<size_t>(candidates);
  container.resize(size + 2 * entries);
  for (size_t i = 0; i < entries; ++i)
    zqengine_store_i16(container.data() + size + 2 * i, static_cast<int16_t>(i % static_cast<size_t>(count)));
  if (bad_entry) {
    // The position of the bad entry is derived from the body size, so it moves as inputs change
    // but the same input always hits the same entry.
    const size_t at = (size * 7919u) % entries;
    // count is one past the largest valid index.
    zqengine_store_i16(container.data() + size + 2 * at, static_cast<int16_t>(count));
  }
  return container;
}

// A one-entry bank around a container whose CRC-32 and check value are made
// to match, so that mutations of the container reach every later check.
std::vector<uint8_t> wrap_container(std::vector<uint8_t> container) {
  uint32_t crc = 0;
  // The CRC is stored only when the container reaches past its CRC field; a shorter container
  // leaves crc 0, which also becomes the entry's check value.
  if (container.size() >= size_t{ZQENGINE_HRTF_CRC32} + 4) {
    crc = zqengine_hrtf_set_crc32(container.data(), container.size());
    zqengine_store_u32(container.data() + ZQENGINE_HRTF_CRC32, crc);
  }
  // The bank entry claims the container's own rate, or 0 when the container is too short to hold
  // one.
  const int32_t rate = container.size() >= size_t{ZQENGINE_HRTF_SAMPLE_RATE} + 4
                           ? zqengine_load_i32(container.data() + ZQENGINE_HRTF_SAMPLE_RATE)
                           : 0;
  // The payload is scrambled after its CRC is computed and stored, with that CRC as the key that
  // is also written as the check value.
  zqengine_scramble_payload(container.data(), container.size(), crc);

  // Zero-filled up to the end of the one entry record, so the payload is appended right after it
  // and its offset is the bank size before the insert.
  std::vector<uint8_t> bank(static_cast<size_t>(zqengine_bank_entry_position(1)), 0);
  std::memcpy(bank.data(), ZQENGINE_BANK_MAGIC, ZQENGINE_BANK_MAGIC_SIZE);
  zqengine_store_i32(bank.data() + ZQENGINE_BANK_ENTRY_COUNT_OFFSET, 1);
  uint8_t* entry = bank.data() + zqengine_bank_entry_position(0);
  zqengine_store_i32(entry + ZQENGINE_BANK_ENTRY_SAMPLE_RATE, rate);
  zqengine_store_i32(entry + ZQENGINE_BANK_ENTRY_PAYLOAD_OFFSET, static_cast<int32_t>(bank.size()));
  zqengine_store_i32(entry + ZQENGINE_BANK_ENTRY_PAYLOAD_SIZE, static_cast<int32_t>(container.size()));
  zqengine_store_u32(entry + ZQENGINE_BANK_ENTRY_CHECK_VALUE, crc);
  bank.insert(bank.end(), container.begin(), container.end());
  return bank;
}

// Zeroed so that the refusal checks (no tag, null arrays) see only what prepare wrote;
// check_prepared requires the two model values to come back unchanged.
zqengine_hrtf_data fresh_record() {
  zqengine_hrtf_data hrtf;
  std::memset(&hrtf, 0, sizeof hrtf);
  hrtf.head_radius = 0.089916;
  hrtf.torso_reflection = 0.3;
  return hrtf;
}

// Invariants of a prepared set that later engine calls rely on.
void check_prepared(const zqengine_hrtf_data& hrtf, int32_t rate, int32_t queried_size) {
  const int32_t c = hrtf.hrir_count, h = hrtf.hrir_length, t = hrtf.head_taps, d = hrtf.candidates_per_cell;
  expect(hrtf.kind_tag == ZQENGINE_TAG_HRTF_DATA, "prepared set without its tag");
  expect(hrtf.sample_rate == rate, "working rate not the one asked for", hrtf.sample_rate);
  expect(c >= 1 && c <= 32767, "hrir_count out of range", c);
  expect(d >= 1 && d <= ZQENGINE_MAX_CANDIDATES, "candidates_per_cell out of range", d);
  expect(t == _get_tdcl(rate), "head_taps not by the rate", t);
  expect(h >= t, "HRIR shorter than its head", h);
  expect(hrtf.head_radius == 0.089916 && hrtf.torso_reflection == 0.3, "model values changed");
  // For d 1, c 3 and h 40: 129600 + 3 × (320 + 32) = 130656 bytes, which the query must have
  // reported.
  const int64_t pool = int64_t{d} * 129600 + int64_t{c} * (8 * int64_t{h} + 32);
  expect(queried_size == pool, "query size not the set's", queried_size);
  for (int32_t k = 0; k < c; ++k) {
    // Both ears are checked the same way through a tuple of their onset, HRIR and head arrays.
    for (const auto& [onsets, hrirs, heads] :
         {std::make_tuple(hrtf.onsets_left, hrtf.hrirs_left, hrtf.heads_left),
          std::make_tuple(hrtf.onsets_right, hrtf.hrirs_right, hrtf.heads_right)}) {
      const float onset = onsets[k];
      // A whole-sample onset between 0 and h - t keeps the t-tap head inside the HRIR.
      expect(onset >= 0.0f && onset <= static_cast<float>(h - t) && onset == std::floor(onset), "onset out of range",
             k);
      // The head must equal, byte for byte, the t taps of the HRIR that start at the onset.
      expect(std::memcmp(heads[k], hrirs[k] + static_cast<int32_t>(onset), sizeof(float) * static_cast<size_t>(t)) == 0,
             "head is not the HRIR from its onset", k);
    }
  }
  const int64_t entries = int64_t{d} * ZQENGINE_DIRECTION_CELLS;
  for (int64_t i = 0; i < entries; ++i)
    expect(hrtf.direction_table[i] >= 0 && hrtf.direction_table[i] < c, "direction-table entry out of range", i);
}

// Prepares the same bank again into a caller pool and requires the same HRIRs as the set that owns
// its memory; if malloc fails the check is skipped.
void check_pool_prepare(const uint8_t* bank, int32_t bank_size, int32_t rate, int32_t allow,
                        const zqengine_hrtf_data& owned, int32_t pool_size) {
  void* pool = std::malloc(static_cast<size_t>(pool_size));  // exactly the size: ASan sees any overrun
  if (pool == nullptr) return;
  zqengine_hrtf_data carved = fresh_record();
  const int32_t status = _zqengine_prepare_hrtf(bank, bank_size, rate, allow, &carved, pool);
  expect(status == ZQENGINE_OK, "prepare with a pool failed where it succeeded without", status);
  expect(carved.owns_memory == 0, "pool-carved set claims its memory");
  const size_t bytes = sizeof(float) * static_cast<size_t>(owned.hrir_length);
  for (int32_t k = 0; k < owned.hrir_count; ++k) {
    expect(std::memcmp(carved.hrirs_left[k], owned.hrirs_left[k], bytes) == 0, "pool and own HRIRs differ", k);
    expect(std::memcmp(carved.hrirs_right[k], owned.hrirs_right[k], bytes) == 0, "pool and own HRIRs differ", k);
  }
  // The carved set is cleaned up before its pool is freed, since its arrays point into that pool.
  expect(_zqengine_cleanup_hrtf(&carved) == ZQENGINE_OK, "cleanup of a pool-carved set failed");
  std::free(pool);
}

void check_hash(const zqengine_hrtf_data& hrtf, int32_t rate) {
  // Sets above 65536 taps over all directions skip the hash.
  if (int64_t{hrtf.hrir_count} * hrtf.hrir_length > (int64_t{1} << 16)) return;  // keep each run short
  // 256 times the whole ratio of the rate to 44100, at least 1: 16000 and 48000 give 256, 96000
  // gives 512, 192000 gives 1024.
  const int32_t block_size = 256 * std::max(1, rate / 44100);
  const int32_t h = hrtf.hrir_length;
  // With a block of 256, h 40 and h 512 expect OK, while h 600 leaves 88 over and expects
  // ZQENGINE_ERR_NOT_BLOCK_MULTIPLE.
  const int32_t expected = h >= block_size && h % block_size != 0 ? ZQENGINE_ERR_NOT_BLOCK_MULTIPLE : ZQENGINE_OK;
  uint32_t size = 0;
  expect(_zqengine_query_hrtf_hash_mempool_size(&hrtf, block_size, &size) == expected, "hash query status", h);
  zqengine_hrtf_hash hash;
  std::memset(&hash, 0, sizeof hash);
  const int32_t status = _zqengine_prepare_hrtf_hash(&hrtf, block_size, &hash, nullptr);
  expect(status == expected, "hash prepare status", status);
  // Only a hash that prepared is cleaned up.
  if (status == ZQENGINE_OK) expect(_zqengine_cleanup_hrtf_hash(&hash) == ZQENGINE_OK, "hash cleanup failed");
}

}  // namespace

void hrtf_prepare_fuzz_one(const uint8_t* data, size_t size) {
  // An empty input has no control byte; bodies over 1 << 26 bytes are dropped to keep runs short.
  if (size < 1 || size > (size_t{1} << 26)) return;
  const uint8_t control = data[0];
  const int32_t allow = (control & kFuzzAllowNearest) != 0 ? 1 : 0;
  // control >> 4 is 0 to 15, so any byte indexes kFuzzRates; 0x42 asks for index 4, 16000, with
  // only the pool flag set.
  const int32_t rate = kFuzzRates[control >> 4];
  std::vector<uint8_t> bank =
      (control & kFuzzContainer) != 0
          ? wrap_container(complete_container(data + 1, size - 1, (control & kFuzzBadTableEntry) != 0))
          : std::vector<uint8_t>(data + 1, data + size);
  // The engine takes the bank size as an int32_t.
  if (bank.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return;
  // Exactly the bank's bytes, so that the sanitizers see every read past its end.
  const auto bank_size = static_cast<int32_t>(bank.size());
  // An empty vector may hand out a null data pointer, so a string literal stands in for an empty
  // bank.
  const uint8_t* bank_bytes = bank.empty() ? reinterpret_cast<const uint8_t*>("") : bank.data();

  int32_t queried_size = -1;
  const int32_t query_status = _zqengine_query_hrtf_mempool_size(bank_bytes, bank_size, rate, allow, &queried_size);
  zqengine_hrtf_data hrtf = fresh_record();
  const int32_t status = _zqengine_prepare_hrtf(bank_bytes, bank_size, rate, allow, &hrtf, nullptr);

  // Every refusal must be a listed status and leave the record as fresh_record made it.
  if (status != ZQENGINE_OK) {
    expect(is_refusal(status), "prepare returned an undocumented status", status);
    expect(hrtf.kind_tag == 0, "refused set carries its tag");
    expect(hrtf.hrirs_left == nullptr && hrtf.onsets_left == nullptr, "refused set keeps arrays");
    // The query reads only up to the container's header.
    expect(query_status == status || (query_status == ZQENGINE_OK && status == ZQENGINE_ERR_BAD_HRTF_DATA),
           "query and prepare disagree", query_status);
    return;
  }
  // From here prepare succeeded, so the query must have succeeded too and its size is checked
  // against the set.
  expect(query_status == ZQENGINE_OK, "query refused a bank that prepares", query_status);
  check_prepared(hrtf, rate, queried_size);
  if ((control & kFuzzUsePool) != 0) check_pool_prepare(bank_bytes, bank_size, rate, allow, hrtf, queried_size);
  check_hash(hrtf, rate);
  expect(_zqengine_cleanup_hrtf(&hrtf) == ZQENGINE_OK, "cleanup failed");
  // After cleanup, verification must no longer accept the record.
  expect(_zqengine_verify_hrtf_data(&hrtf) == 0, "cleaned set still verifies");
}
