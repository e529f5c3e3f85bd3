// hrtf_bank_writer.cpp - HRTF bank writer and checking reader.
#include "hrtf_bank_writer.h"

#include "zqengine_bank_format.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace hrtf_bank {
namespace {

// Largest set the checking reader will decompress: far above any real set
// (710 directions, 512 taps and 15 candidates make about 3.4 MB).
constexpr size_t kMaxSetBytes = size_t{64} << 20;

// Clears all 8 bytes first, so a magic shorter than 8 characters is padded with zeros and one
// longer than 8 is cut off; no terminator is written or needed.
void put_magic(uint8_t* destination, const std::string& magic) {
  std::memset(destination, 0, 8);
  std::memcpy(destination, magic.data(), std::min<size_t>(magic.size(), 8));
}

// The size test runs first, so memcmp never reads past a buffer shorter than the prefix; such a
// buffer simply fails the test.
bool has_prefix(const uint8_t* bytes, size_t size, const char* prefix, size_t prefix_size) {
  return size >= prefix_size && std::memcmp(bytes, prefix, prefix_size) == 0;
}

}  // namespace

// Checks the set's shape, sizes a zero-filled container with the format's layout helpers, and
// writes the header, direction coordinates, samples and table. Each header field that has an
// EntryFaults value takes that value; otherwise it takes the set's own. The optional resize, the
// CRC and the optional byte flip run last, in that order. It returns an empty vector with error
// set when a check fails.
std::vector<uint8_t> build_hrtf_set(const HrirSet& set, const EntryFaults& faults, std::string& error) {
  // The counts are widened to 64 bits so that count * length * 2 and the size arithmetic below
  // cannot overflow.
  const int64_t count = static_cast<int64_t>(set.elevations.size());
  const int64_t length = set.hrir_length;
  const int64_t candidates = set.candidates_per_cell;
  if (count > ZQENGINE_HRTF_MAX_HRIR_COUNT || set.azimuths.size() != set.elevations.size()) {
    error = "elevations and azimuths must both hold C <= 32767 directions";
    return {};
  }
  if (length < 0 || candidates < 0) {
    error = "hrir_length and candidates_per_cell must not be negative";
    return {};
  }
  // Left and right ears for every direction: 710 directions of 256 taps need 710 * 256 * 2 =
  // 363,520 values.
  if (static_cast<int64_t>(set.samples.size()) != count * length * 2) {
    error = "samples must hold C * S * 2 values";
    return {};
  }
  // One row of D candidate indices per direction cell, so 8 candidates need eight times the cell
  // count.
  if (static_cast<int64_t>(set.direction_table.size()) != int64_t{ZQENGINE_DIRECTION_CELLS} * candidates) {
    error = "direction_table must hold 360 * 180 * D indices";
    return {};
  }
  // Payload offsets and sizes in the bank are 32-bit, so anything beyond int32 max is rejected
  // here, before the allocation.
  const int64_t full_size = zqengine_hrtf_set_size(count, length, candidates);
  if (full_size < 0 || full_size > std::numeric_limits<int32_t>::max()) {
    error = "set too large for the bank format";
    return {};
  }

  // Zero-filled, so every byte the loops below do not write stays zero.
  std::vector<uint8_t> bytes(static_cast<size_t>(full_size), 0);
  uint8_t* out = bytes.data();
  put_magic(out, faults.container_magic.value_or(ZQENGINE_HRTF_MAGIC));
  zqengine_store_i32(out + ZQENGINE_HRTF_HRIR_COUNT, faults.hrir_count.value_or(static_cast<int32_t>(count)));
  zqengine_store_i32(out + ZQENGINE_HRTF_SAMPLE_RATE, faults.sample_rate.value_or(set.sample_rate));
  zqengine_store_i32(out + ZQENGINE_HRTF_HRIR_LENGTH, faults.hrir_length.value_or(set.hrir_length));
  // The gain has no override and is always the set's own.
  zqengine_store_f32(out + ZQENGINE_HRTF_SAMPLE_GAIN, set.sample_gain);
  zqengine_store_i32(out + ZQENGINE_HRTF_CANDIDATES_PER_CELL,
                     faults.candidates_per_cell.value_or(set.candidates_per_cell));

  // Coordinate positions depend only on the direction count; the table's position also depends on
  // the length, because the samples lie in front of it.
  uint8_t* elevations = out + zqengine_hrtf_elevations_position(count);
  uint8_t* azimuths = out + zqengine_hrtf_azimuths_position(count);
  for (int64_t k = 0; k < count; ++k) {
    zqengine_store_f64(elevations + 8 * k, set.elevations[static_cast<size_t>(k)]);
    zqengine_store_f64(azimuths + 8 * k, set.azimuths[static_cast<size_t>(k)]);
  }
  uint8_t* samples = out + zqengine_hrtf_samples_position(count);
  // Samples are copied in the order they sit in the vector, with no reordering by ear or
  // direction.
  for (size_t i = 0; i < set.samples.size(); ++i) zqengine_store_i16(samples + 2 * i, set.samples[i]);
  uint8_t* table = out + zqengine_hrtf_table_position(count, length);
  for (size_t i = 0; i < set.direction_table.size(); ++i) zqengine_store_i16(table + 2 * i, set.direction_table[i]);

  // A container_size override truncates or zero-pads the finished container; a negative value
  // gives an empty one.
  if (faults.container_size) bytes.resize(static_cast<size_t>(std::max<int64_t>(0, *faults.container_size)), 0);

  // The checksum is taken after any resize, so it covers the final bytes. It is written only if
  // the container still reaches the CRC field; stored_crc32 replaces the computed value.
  if (bytes.size() >= size_t{ZQENGINE_HRTF_CRC32} + 4) {
    const uint32_t crc = zqengine_hrtf_set_crc32(bytes.data(), bytes.size());
    zqengine_store_u32(bytes.data() + ZQENGINE_HRTF_CRC32, faults.stored_crc32.value_or(crc));
  }
  // The flip comes after the CRC is stored, so the content no longer matches its checksum. Indices
  // outside the container are ignored.
  if (faults.flip_byte && *faults.flip_byte >= 0 && *faults.flip_byte < static_cast<int64_t>(bytes.size()))
    bytes[static_cast<size_t>(*faults.flip_byte)] ^= 0xFF;
  return bytes;
}

// Returns an empty vector when bzip2 fails. Otherwise the call lowers capacity to the real
// compressed length, and the buffer is trimmed to it.
std::vector<uint8_t> compress_bzip2(const std::vector<uint8_t>& data) {
  // bzip2's documented worst case: 1 % larger plus 600 bytes.
  unsigned int capacity = static_cast<unsigned int>(data.size() + data.size() / 100 + 601);
  std::vector<uint8_t> compressed(capacity);
  const int result = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(compressed.data()), &capacity,
                                              const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                              static_cast<unsigned int>(data.size()), ZQENGINE_BZIP2_BLOCK_SIZE, 0, 0);
  if (result != BZ_OK) return {};
  compressed.resize(capacity);
  return compressed;
}

// Decompresses in 64 KiB chunks. It returns nullopt on a library error, on input that ends before
// the stream does, or when the output would pass max_size.
std::optional<std::vector<uint8_t>> decompress_bzip2(const std::vector<uint8_t>& data, size_t max_size) {
  bz_stream stream;
  // Zeroing the stream leaves the allocator fields null, so bzip2 uses its default allocation.
  std::memset(&stream, 0, sizeof stream);
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return std::nullopt;
  std::vector<uint8_t> output;
  std::vector<uint8_t> chunk(1 << 16);
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(data.data()));
  stream.avail_in = static_cast<unsigned int>(data.size());
  int result = BZ_OK;
  while (result == BZ_OK) {
    stream.next_out = reinterpret_cast<char*>(chunk.data());
    stream.avail_out = static_cast<unsigned int>(chunk.size());
    const unsigned int input_before = stream.avail_in;
    result = BZ2_bzDecompress(&stream);
    const size_t produced = chunk.size() - stream.avail_out;
    // The limit is tested before appending, so the output never grows past max_size. Setting an
    // error code makes the final BZ_STREAM_END test fail.
    if (output.size() + produced > max_size) {
      result = BZ_MEM_ERROR;
      break;
    }
    output.insert(output.end(), chunk.begin(), chunk.begin() + static_cast<long>(produced));
    // A stream cut short returns BZ_OK without consuming or producing
    // anything once the input is gone: treat that as damage.
    if (result == BZ_OK && produced == 0 && stream.avail_in == input_before) result = BZ_UNEXPECTED_EOF;
  }
  // Called on every path after a successful init, so the stream's internal buffers are always
  // freed.
  BZ2_bzDecompressEnd(&stream);
  if (result != BZ_STREAM_END) return std::nullopt;
  return output;
}

// Reserves the header and entry table, then for each set builds the container, compresses it if
// asked, can shorten it, scrambles it and appends it. Its entry record is written last. Sets
// beyond options.faults use no overrides. Any failure returns an empty bank with error prefixed by
// the entry number.
std::vector<uint8_t> build_bank(const std::vector<HrirSet>& sets, const BankOptions& options, std::string& error) {
  const EntryFaults no_faults;
  const size_t entries = sets.size();
  // The position of entry number `entries` is the end of the entry table, so payloads start right
  // after it.
  std::vector<uint8_t> bank(static_cast<size_t>(zqengine_bank_entry_position(static_cast<int64_t>(entries))), 0);
  put_magic(bank.data(), options.magic);
  zqengine_store_i32(bank.data() + ZQENGINE_BANK_ENTRY_COUNT_OFFSET,
                     options.entry_count.value_or(static_cast<int32_t>(entries)));
  zqengine_store_i32(bank.data() + ZQENGINE_BANK_SPARE_WORD_OFFSET, options.spare_word);

  for (size_t k = 0; k < entries; ++k) {
    const EntryFaults& faults = k < options.faults.size() ? options.faults[k] : no_faults;
    std::vector<uint8_t> container = build_hrtf_set(sets[k], faults, error);
    if (container.empty()) {
      error = "entry " + std::to_string(k) + ": " + error;
      return {};
    }
    // The check value defaults to the CRC stored in the container. read_bank_entry requires the
    // two to be equal; a container too short to hold the CRC gives 0.
    const uint32_t stored_crc = container.size() >= size_t{ZQENGINE_HRTF_CRC32} + 4
                                    ? zqengine_load_u32(container.data() + ZQENGINE_HRTF_CRC32)
                                    : 0u;
    const uint32_t check_value = faults.check_value.value_or(stored_crc);

    // Compression comes before scrambling. The reader reverses this: it unscrambles, then looks
    // for the bzip2 magic.
    std::vector<uint8_t> payload = faults.compress ? compress_bzip2(container) : container;
    if (faults.compress && payload.empty()) {
      error = "entry " + std::to_string(k) + ": bzip2 compression failed";
      return {};
    }
    // The clamp only ever shortens the payload: negative values give 0, and values above the size
    // leave it whole.
    if (faults.payload_size_kept)
      payload.resize(
          static_cast<size_t>(std::clamp<int64_t>(*faults.payload_size_kept, 0, static_cast<int64_t>(payload.size()))));
    // The key is the entry's check value. read_bank_entry calls the same function with that value
    // to undo the scrambling.
    if (faults.scramble) zqengine_scramble_payload(payload.data(), payload.size(), check_value);

    // Tested before appending, so the offset and size stored below both fit in int32.
    if (bank.size() + payload.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      error = "bank too large for 32-bit offsets";
      return {};
    }
    // The offset is measured from the start of the bank: the size before this payload is appended.
    const int32_t offset = static_cast<int32_t>(bank.size());
    const int32_t size = static_cast<int32_t>(payload.size());
    bank.insert(bank.end(), payload.begin(), payload.end());

    // The entry pointer is taken after the insert, since the insert can move the bank's storage.
    uint8_t* entry = bank.data() + zqengine_bank_entry_position(static_cast<int64_t>(k));
    zqengine_store_i32(entry + ZQENGINE_BANK_ENTRY_SAMPLE_RATE, faults.entry_sample_rate.value_or(sets[k].sample_rate));
    zqengine_store_i32(entry + ZQENGINE_BANK_ENTRY_PAYLOAD_OFFSET, faults.entry_payload_offset.value_or(offset));
    zqengine_store_i32(entry + ZQENGINE_BANK_ENTRY_PAYLOAD_SIZE, faults.entry_payload_size.value_or(size));
    zqengine_store_u32(entry + ZQENGINE_BANK_ENTRY_CHECK_VALUE, check_value);
  }
  // A bank_size override truncates or zero-pads the finished bank, after all entries are written.
  if (options.bank_size) bank.resize(static_cast<size_t>(std::max<int64_t>(0, *options.bank_size)), 0);
  return bank;
}

const char* read_status_text(ReadStatus status) {
  switch (status) {
    case ReadStatus::ok:
      return "ok";
    case ReadStatus::too_short:
      return "bank shorter than its header or entry table";
    case ReadStatus::bad_bank_magic:
      return "bank does not begin with \"TFBCwqm1\"";
    case ReadStatus::bad_entry_count:
      return "entry count outside 1..16";
    case ReadStatus::payload_out_of_range:
      return "payload offset or size outside the bank";
    case ReadStatus::bad_bzip2:
      return "payload is not a complete bzip2 stream";
    case ReadStatus::bad_set_magic:
      return "set does not begin with \"HRTFwqm2\"";
    case ReadStatus::bad_set_header:
      return "set header counts or size do not fit";
    case ReadStatus::crc_mismatch:
      return "set CRC-32 differs from its content";
    case ReadStatus::check_value_mismatch:
      return "set CRC-32 differs from the entry's check value";
    case ReadStatus::rate_mismatch:
      return "set sample rate differs from the entry's";
    case ReadStatus::bad_direction_index:
      return "direction table entry outside 0..C-1";
  }
  return "unknown status";
}

// Checks the magic, an entry count of 1..ZQENGINE_BANK_MAX_ENTRIES and that the entry table fits,
// then copies every entry record. Offsets and sizes are not checked here; read_bank_entry does
// that.
ReadStatus read_bank_info(const uint8_t* bank, size_t size, BankInfo& info) {
  if (bank == nullptr || size < size_t{ZQENGINE_BANK_HEADER_SIZE}) return ReadStatus::too_short;
  if (!has_prefix(bank, size, ZQENGINE_BANK_MAGIC, ZQENGINE_BANK_MAGIC_SIZE)) return ReadStatus::bad_bank_magic;
  const int32_t count = zqengine_load_i32(bank + ZQENGINE_BANK_ENTRY_COUNT_OFFSET);
  if (count < 1 || count > ZQENGINE_BANK_MAX_ENTRIES) return ReadStatus::bad_entry_count;
  // This runs only after the count is known to be in range, so the position is the end of the
  // entry table.
  if (static_cast<int64_t>(size) < zqengine_bank_entry_position(count)) return ReadStatus::too_short;
  BankInfo result;
  result.entry_count = count;
  result.spare_word = zqengine_load_i32(bank + ZQENGINE_BANK_SPARE_WORD_OFFSET);
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* entry = bank + zqengine_bank_entry_position(k);
    BankEntryInfo e;
    e.sample_rate = zqengine_load_i32(entry + ZQENGINE_BANK_ENTRY_SAMPLE_RATE);
    e.payload_offset = zqengine_load_i32(entry + ZQENGINE_BANK_ENTRY_PAYLOAD_OFFSET);
    e.payload_size = zqengine_load_i32(entry + ZQENGINE_BANK_ENTRY_PAYLOAD_SIZE);
    e.check_value = zqengine_load_u32(entry + ZQENGINE_BANK_ENTRY_CHECK_VALUE);
    result.entries.push_back(e);
  }
  // Written only on success, so info is left untouched on any failure.
  info = result;
  return ReadStatus::ok;
}

// Checks in order: magic and header size, count ranges, exact total size, CRC, then each table
// index while decoding. set is replaced only when every check passes.
ReadStatus parse_hrtf_set(const std::vector<uint8_t>& container, HrirSet& set) {
  const uint8_t* bytes = container.data();
  const size_t size = container.size();
  if (size < size_t{ZQENGINE_HRTF_HEADER_SIZE} ||
      !has_prefix(bytes, size, ZQENGINE_HRTF_MAGIC, ZQENGINE_HRTF_MAGIC_SIZE))
    return ReadStatus::bad_set_magic;
  const int32_t count = zqengine_load_i32(bytes + ZQENGINE_HRTF_HRIR_COUNT);
  const int32_t length = zqengine_load_i32(bytes + ZQENGINE_HRTF_HRIR_LENGTH);
  const int32_t candidates = zqengine_load_i32(bytes + ZQENGINE_HRTF_CANDIDATES_PER_CELL);
  if (count < 1 || count > ZQENGINE_HRTF_MAX_HRIR_COUNT || length < 1 || candidates < 1 ||
      candidates > ZQENGINE_HRTF_MAX_CANDIDATES)
    return ReadStatus::bad_set_header;
  // The size must match exactly, so trailing bytes are rejected just like missing ones.
  if (zqengine_hrtf_set_size(count, length, candidates) != static_cast<int64_t>(size))
    return ReadStatus::bad_set_header;
  // Checked before decoding, so no damaged content is turned into a set.
  if (zqengine_hrtf_set_crc32(bytes, size) != zqengine_load_u32(bytes + ZQENGINE_HRTF_CRC32))
    return ReadStatus::crc_mismatch;

  HrirSet result;
  result.sample_rate = zqengine_load_i32(bytes + ZQENGINE_HRTF_SAMPLE_RATE);
  result.hrir_length = length;
  result.candidates_per_cell = candidates;
  result.sample_gain = zqengine_load_f32(bytes + ZQENGINE_HRTF_SAMPLE_GAIN);
  const uint8_t* elevations = bytes + zqengine_hrtf_elevations_position(count);
  const uint8_t* azimuths = bytes + zqengine_hrtf_azimuths_position(count);
  for (int32_t k = 0; k < count; ++k) {
    result.elevations.push_back(zqengine_load_f64(elevations + 8 * k));
    result.azimuths.push_back(zqengine_load_f64(azimuths + 8 * k));
  }
  const uint8_t* samples = bytes + zqengine_hrtf_samples_position(count);
  result.samples.resize(static_cast<size_t>(count) * static_cast<size_t>(length) * 2);
  for (size_t i = 0; i < result.samples.size(); ++i) result.samples[i] = zqengine_load_i16(samples + 2 * i);
  const uint8_t* table = bytes + zqengine_hrtf_table_position(count, length);
  result.direction_table.resize(size_t{ZQENGINE_DIRECTION_CELLS} * static_cast<size_t>(candidates));
  for (size_t i = 0; i < result.direction_table.size(); ++i) {
    result.direction_table[i] = zqengine_load_i16(table + 2 * i);
    // Returns at the first index outside 0..count-1; the partly built result is discarded.
    if (result.direction_table[i] < 0 || result.direction_table[i] >= count) return ReadStatus::bad_direction_index;
  }
  set = std::move(result);
  return ReadStatus::ok;
}

// Reads the header and picks the entry, bounds-checks its payload, unscrambles it, and
// decompresses it if it starts with the bzip2 magic. It then parses the set and requires its CRC
// to equal the entry's check value and its rate to equal the entry's rate.
ReadStatus read_bank_entry(const uint8_t* bank, size_t size, int entry, HrirSet& set) {
  BankInfo info;
  const ReadStatus header = read_bank_info(bank, size, info);
  if (header != ReadStatus::ok) return header;
  if (entry < 0 || entry >= info.entry_count) return ReadStatus::bad_entry_count;
  const BankEntryInfo& e = info.entries[static_cast<size_t>(entry)];
  const int64_t offset = e.payload_offset;
  const int64_t payload_size = e.payload_size;
  // The sum is done in 64 bits: an offset of 2,000,000,000 plus a size of 500,000,000 would
  // overflow int32 but is caught here.
  if (offset < 0 || payload_size < 0 || offset + payload_size > static_cast<int64_t>(size))
    return ReadStatus::payload_out_of_range;

  std::vector<uint8_t> payload(bank + offset, bank + offset + payload_size);
  // Unscrambling works on a copy, so the caller's bank is never modified.
  zqengine_scramble_payload(payload.data(), payload.size(), e.check_value);
  std::vector<uint8_t> container;
  // A payload without the bzip2 magic is parsed as a raw container, and parse_hrtf_set then
  // requires the set magic.
  if (has_prefix(payload.data(), payload.size(), ZQENGINE_BZIP2_MAGIC, ZQENGINE_BZIP2_MAGIC_SIZE)) {
    // kMaxSetBytes caps how far a damaged or hostile stream can grow in memory.
    std::optional<std::vector<uint8_t>> restored = decompress_bzip2(payload, kMaxSetBytes);
    if (!restored) return ReadStatus::bad_bzip2;
    container = std::move(*restored);
  } else {
    container = std::move(payload);
  }

  HrirSet parsed;
  const ReadStatus status = parse_hrtf_set(container, parsed);
  if (status != ReadStatus::ok) return status;
  // Compared only after parsing, by which point the stored CRC is known to match the content.
  if (zqengine_load_u32(container.data() + ZQENGINE_HRTF_CRC32) != e.check_value)
    return ReadStatus::check_value_mismatch;
  if (parsed.sample_rate != e.sample_rate) return ReadStatus::rate_mismatch;
  set = std::move(parsed);
  return ReadStatus::ok;
}

}  // namespace hrtf_bank
