// hrtf_bank_writer.h - writes HRTF banks ("TFBCwqm1") from HRIR sets held in
// memory, and reads them back for checking.
//
// Used by the bank tool that makes the plug-in's bank and by tests that need
// small synthetic banks, including deliberately broken ones: every field the
// reader checks can be overridden through the fault options below.
//
// Layout constants, the scrambler and the CRC come from the engine's
// zqengine_bank_format.h so that writer and engine cannot disagree.
#pragma once

#include "zqengine_bank_format.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hrtf_bank {

// One HRTF set: the content of one bank entry, as stored.
struct HrirSet {
  int32_t sample_rate = 0;               // Hz
  int32_t hrir_length = 0;               // S, samples per HRIR
  int32_t candidates_per_cell = 0;       // D, candidates per direction cell
  float sample_gain = 1.0f;              // stored value = int16 * sample_gain * 2^-15
  std::vector<double> elevations;        // C degrees, positive upwards
  std::vector<double> azimuths;          // C degrees 0..360, clockwise (90 = right)
  std::vector<int16_t> samples;          // [C][S][2]: for each direction S (left, right) pairs
  std::vector<int16_t> direction_table;  // [360][180][D] direction indices

  int32_t hrir_count() const { return static_cast<int32_t>(elevations.size()); }
};

// Deliberate faults for one entry, applied in this order: header overrides,
// container cut, CRC (computed over what remains), CRC overrides, byte flip,
// compression, payload cut, scrambling, entry-table overrides.
struct EntryFaults {
  std::optional<std::string> container_magic;   // first 8 bytes of the set (padded/cut to 8)
  std::optional<int32_t> hrir_count;            // header field instead of the true C
  std::optional<int32_t> sample_rate;           // header field instead of the set's rate
  std::optional<int32_t> hrir_length;           // header field instead of the true S
  std::optional<int32_t> candidates_per_cell;   // header field instead of the true D
  std::optional<int64_t> container_size;        // cut the set to this many bytes before the CRC
  std::optional<uint32_t> stored_crc32;         // crc32 field instead of the computed CRC
  std::optional<uint32_t> check_value;          // entry check_value instead of the stored crc32
  std::optional<int64_t> flip_byte;             // invert this set byte after the CRC is taken
  bool compress = true;                         // bzip2 the set (false: store it plain)
  std::optional<int64_t> payload_size_kept;     // cut the (compressed) payload to this many bytes
  bool scramble = true;                         // false: leave the payload unscrambled
  std::optional<int32_t> entry_sample_rate;     // entry table sample_rate
  std::optional<int32_t> entry_payload_offset;  // entry table payload_offset
  std::optional<int32_t> entry_payload_size;    // entry table payload_size
};

struct BankOptions {
  std::string magic = ZQENGINE_BANK_MAGIC;  // padded/cut to 8 bytes
  std::optional<int32_t> entry_count;       // header field instead of the number of entries
  int32_t spare_word = ZQENGINE_BANK_SPARE_WORD;
  std::vector<EntryFaults> faults;   // per entry; missing ones mean no fault
  std::optional<int64_t> bank_size;  // cut (or zero-extend) the finished bank
};

// Serialises one set into an "HRTFwqm2" container with its crc32 filled in.
// Fails (empty result, message in error) when the arrays do not match the
// counts or a count is out of the format's range. Faults apply as described
// above (only the container-level ones are used here).
std::vector<uint8_t> build_hrtf_set(const HrirSet& set, const EntryFaults& faults, std::string& error);

// bzip2 with block size 9, as the reader expects. Empty result on failure.
std::vector<uint8_t> compress_bzip2(const std::vector<uint8_t>& data);

// Decompresses a whole bzip2 stream; nullopt when the stream is damaged,
// truncated or would exceed max_size bytes.
std::optional<std::vector<uint8_t>> decompress_bzip2(const std::vector<uint8_t>& data, size_t max_size);

// Writes a bank with one entry per set, in the given order, payloads from
// the end of the entry table on without gaps. Empty result with a message in
// error when a set cannot be written.
std::vector<uint8_t> build_bank(const std::vector<HrirSet>& sets, const BankOptions& options, std::string& error);

// ---- Reading back ----------------------------------------------------------

enum class ReadStatus {
  ok,
  too_short,  // shorter than a header or entry table
  bad_bank_magic,
  bad_entry_count,
  payload_out_of_range,
  bad_bzip2,  // damaged, truncated or oversized stream
  bad_set_magic,
  bad_set_header,  // counts out of range or sizes that do not match
  crc_mismatch,    // set's crc32 differs from its content
  check_value_mismatch,
  rate_mismatch,       // set's rate differs from its entry's
  bad_direction_index  // a table entry outside 0..C-1
};

const char* read_status_text(ReadStatus status);

struct BankEntryInfo {
  int32_t sample_rate = 0;
  int32_t payload_offset = 0;
  int32_t payload_size = 0;
  uint32_t check_value = 0;
};

struct BankInfo {
  int32_t entry_count = 0;
  int32_t spare_word = 0;
  std::vector<BankEntryInfo> entries;
};

// Reads the bank header and entry table.
ReadStatus read_bank_info(const uint8_t* bank, size_t size, BankInfo& info);

// Restores, decompresses, checks and parses entry k into set. Refuses
// anything malformed with a status and never reads past size.
ReadStatus read_bank_entry(const uint8_t* bank, size_t size, int entry, HrirSet& set);

// Parses a restored "HRTFwqm2" container (checks CRC, sizes and table).
ReadStatus parse_hrtf_set(const std::vector<uint8_t>& container, HrirSet& set);

}  // namespace hrtf_bank
