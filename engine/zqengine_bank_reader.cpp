// HRTF bank reader: entry choice, payload restoring, bzip2, the inner
// container's header checks and the head taps the working rate gives. Every
// size taken from the bank is checked in 64-bit arithmetic before anything is
// allocated or read. The payload is read where it lies in the caller's bank
// (never copied whole) and decompressed in a single pass.
#include "zqengine_bank_reader.h"

#include "zqengine_bank_format.h"
#include "zqengine_internal.h"

#include <bzlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

bool starts_with(const uint8_t* bytes, int64_t size, const char* magic, int64_t magic_size) {
  return size >= magic_size && std::memcmp(bytes, magic, static_cast<size_t>(magic_size)) == 0;
}

void zero_and_free(uint8_t* buffer, int64_t size) {
  if (buffer == nullptr) return;
  // volatile so that the clearing is not dropped as a dead store before free.
  volatile uint8_t* bytes = buffer;
  for (int64_t i = 0; i < size; ++i) bytes[i] = 0;
  std::free(buffer);
}

// A zero-length request still gets a distinct block, so null keeps meaning
// "allocation failed".
uint8_t* allocate_bytes(int64_t size) { return static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1)); }

uint64_t stream_total_out(const bz_stream& stream) {
  return (static_cast<uint64_t>(stream.total_out_hi32) << 32) | stream.total_out_lo32;
}

// Growing output of a decompression: doubles (up to a cap) whenever it is
// full. Bytes it moves away from are overwritten with zeros before they are
// freed, as the restored container is.
class growing_output {
 public:
  growing_output() = default;
  growing_output(const growing_output&) = delete;
  growing_output& operator=(const growing_output&) = delete;
  ~growing_output() { zero_and_free(bytes_, used_); }

  // Room for more output after `used` bytes, at least doubling, at most cap
  // bytes in all; false when nothing more fits or memory runs out.
  bool grow(int64_t used, int64_t first_capacity, int64_t cap) {
    const int64_t wanted = std::min(cap, capacity_ == 0 ? first_capacity : 2 * capacity_);
    if (wanted <= capacity_) return false;
    uint8_t* larger = allocate_bytes(wanted);
    if (larger == nullptr) return false;
    if (used > 0) std::memcpy(larger, bytes_, static_cast<size_t>(used));
    zero_and_free(bytes_, used);
    bytes_ = larger;
    capacity_ = wanted;
    used_ = used;
    return true;
  }
  void set_used(int64_t used) { used_ = used; }
  uint8_t* data() const { return bytes_; }
  int64_t capacity() const { return capacity_; }

  // Hands the buffer over; the caller frees it.
  uint8_t* release() {
    uint8_t* bytes = bytes_;
    bytes_ = nullptr;
    used_ = capacity_ = 0;
    return bytes;
  }

 private:
  uint8_t* bytes_ = nullptr;
  int64_t capacity_ = 0;
  int64_t used_ = 0;
};

// The compressed bytes of a payload as bzip2 takes them: where they lie in
// the bank, restored a chunk at a time when they are scrambled.
class payload_source {
 public:
  payload_source(const uint8_t* payload, int64_t size, const zqengine_scrambler* scrambler)
      : payload_(payload), size_(size), scrambled_(scrambler != nullptr) {
    if (scrambled_) {
      scrambler_ = *scrambler;
      chunk_ = allocate_bytes(ZQENGINE_RESTORE_CHUNK_SIZE);
    }
  }
  payload_source(const payload_source&) = delete;
  payload_source& operator=(const payload_source&) = delete;
  ~payload_source() { zero_and_free(chunk_, ZQENGINE_RESTORE_CHUNK_SIZE); }

  bool ready() const { return !scrambled_ || chunk_ != nullptr; }
  bool exhausted() const { return taken_ == size_; }

  // Points the stream's input at the next piece (call once it is used up).
  void feed(bz_stream* stream) {
    const int64_t limit =
        scrambled_ ? int64_t{ZQENGINE_RESTORE_CHUNK_SIZE} : int64_t{std::numeric_limits<unsigned int>::max()};
    const int64_t piece = std::min(size_ - taken_, limit);
    const uint8_t* bytes = payload_ + taken_;
    if (scrambled_) {
      zqengine_scramble_bytes(&scrambler_, bytes, chunk_, static_cast<size_t>(piece));
      bytes = chunk_;
    }
    stream->next_in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    stream->avail_in = static_cast<unsigned int>(piece);
    taken_ += piece;
  }

 private:
  const uint8_t* payload_;
  int64_t size_;
  int64_t taken_ = 0;
  bool scrambled_;
  zqengine_scrambler scrambler_{};
  uint8_t* chunk_ = nullptr;
};

// Decompresses a whole bzip2 stream in one pass, reading the payload where it
// lies (restoring it on the way when a scrambler is given), into a buffer
// that grows as the output does. Statuses as _bzip2_restore.
int32_t restore_bzip2(const uint8_t* payload, int64_t payload_size, const zqengine_scrambler* scrambler,
                      int64_t max_size, uint8_t** output, int64_t* output_size) {
  *output = nullptr;
  *output_size = 0;
  if (payload_size < 0 || payload_size > std::numeric_limits<unsigned int>::max() || max_size < 0 ||
      max_size > std::numeric_limits<unsigned int>::max())
    return ZQENGINE_ERR_BAD_HRTF_DATA;
  payload_source source(payload, payload_size, scrambler);
  if (!source.ready()) return ZQENGINE_ERR_NO_MEMORY;
  bz_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return ZQENGINE_ERR_NO_MEMORY;

  // One byte past the cap shows a stream that would grow beyond it.
  const int64_t cap = max_size + 1;
  const int64_t first_capacity = std::min(cap, std::max<int64_t>(ZQENGINE_RESTORE_CHUNK_SIZE, 4 * payload_size));
  growing_output restored;
  int32_t status = ZQENGINE_OK;
  for (;;) {
    if (stream.avail_in == 0 && !source.exhausted()) source.feed(&stream);
    const int64_t total = static_cast<int64_t>(stream_total_out(stream));
    if (stream.avail_out == 0) {
      if (!restored.grow(total, first_capacity, cap)) {
        status = ZQENGINE_ERR_NO_MEMORY;
        break;
      }
      stream.next_out = reinterpret_cast<char*>(restored.data() + total);
      stream.avail_out = static_cast<unsigned int>(
          std::min<int64_t>(restored.capacity() - total, std::numeric_limits<unsigned int>::max()));
    }
    const unsigned int input_before = stream.avail_in, output_before = stream.avail_out;
    const int result = BZ2_bzDecompress(&stream);
    restored.set_used(static_cast<int64_t>(stream_total_out(stream)));
    if (stream_total_out(stream) > static_cast<uint64_t>(max_size)) {
      status = ZQENGINE_ERR_BAD_HRTF_DATA;
      break;
    }
    if (result == BZ_STREAM_END) break;
    // A stream cut short keeps answering BZ_OK once its input is used up,
    // without taking or giving a byte: that is damage, not progress.
    const bool progressed = stream.avail_in != input_before || stream.avail_out != output_before;
    if (result != BZ_OK || !progressed) {
      status = ZQENGINE_ERR_CORRUPT_DATA;
      break;
    }
  }
  const int64_t total = static_cast<int64_t>(stream_total_out(stream));
  BZ2_bzDecompressEnd(&stream);
  if (status != ZQENGINE_OK) return status;
  *output_size = total;
  *output = restored.release();
  if (*output == nullptr) *output = allocate_bytes(0);  // an empty stream still gets a distinct block
  return *output != nullptr ? ZQENGINE_OK : ZQENGINE_ERR_NO_MEMORY;
}

// Entry k's fields.
struct bank_entry {
  int32_t sample_rate;
  int32_t payload_offset;
  int32_t payload_size;
  uint32_t check_value;
};

bank_entry load_entry(const uint8_t* bank, int32_t k) {
  const uint8_t* entry = bank + zqengine_bank_entry_position(k);
  return {zqengine_load_i32(entry + ZQENGINE_BANK_ENTRY_SAMPLE_RATE),
          zqengine_load_i32(entry + ZQENGINE_BANK_ENTRY_PAYLOAD_OFFSET),
          zqengine_load_i32(entry + ZQENGINE_BANK_ENTRY_PAYLOAD_SIZE),
          zqengine_load_u32(entry + ZQENGINE_BANK_ENTRY_CHECK_VALUE)};
}

// Index of the entry whose rate is nearest the wanted one; of equal
// distances the later entry wins. Distances in 64 bits: rates may be any
// int32.
int32_t nearest_entry(const uint8_t* bank, int32_t entry_count, int32_t sample_rate, int64_t* distance) {
  int32_t chosen = 0;
  int64_t best = std::numeric_limits<int64_t>::max();
  for (int32_t k = 0; k < entry_count; ++k) {
    const int64_t d = std::llabs(static_cast<int64_t>(load_entry(bank, k).sample_rate) - sample_rate);
    if (d <= best) {
      best = d;
      chosen = k;
    }
  }
  *distance = best;
  return chosen;
}

// Header checks of the restored container (sizes, counts, rates); fills the
// set's header fields.
int32_t check_container_header(zqengine_restored_set* set, int32_t sample_rate) {
  const uint8_t* header = set->container;
  if (!starts_with(header, set->container_size, ZQENGINE_HRTF_MAGIC, ZQENGINE_HRTF_MAGIC_SIZE) ||
      set->container_size < ZQENGINE_HRTF_HEADER_SIZE)
    return ZQENGINE_ERR_BAD_HRTF_DATA;
  const int32_t count = zqengine_load_i32(header + ZQENGINE_HRTF_HRIR_COUNT);
  const int32_t container_rate = zqengine_load_i32(header + ZQENGINE_HRTF_SAMPLE_RATE);
  const int32_t stored_length = zqengine_load_i32(header + ZQENGINE_HRTF_HRIR_LENGTH);
  const float gain = zqengine_load_f32(header + ZQENGINE_HRTF_SAMPLE_GAIN);
  const int32_t candidates = zqengine_load_i32(header + ZQENGINE_HRTF_CANDIDATES_PER_CELL);

  // Direction indices are int16, so C stops at 32767.
  if (count < 1 || count > ZQENGINE_HRTF_MAX_HRIR_COUNT) return ZQENGINE_ERR_BAD_HRTF_DATA;
  if (sample_rate <= 0 || container_rate <= 0 || stored_length <= 0) return ZQENGINE_ERR_BAD_HRTF_DATA;
  if (!std::isfinite(gain)) return ZQENGINE_ERR_BAD_HRTF_DATA;
  const double factor = static_cast<double>(sample_rate) / static_cast<double>(container_rate);
  const double length = std::floor(static_cast<double>(stored_length) * factor + 0.5);
  if (!(length >= 1.0) || length > static_cast<double>(std::numeric_limits<int32_t>::max()))
    return ZQENGINE_ERR_BAD_HRTF_DATA;
  if (candidates < 1) return ZQENGINE_ERR_BAD_HRTF_DATA;
  if (candidates > ZQENGINE_MAX_CANDIDATES) return ZQENGINE_ERR_TOO_MANY_CANDIDATES;
  const int32_t hrir_length = static_cast<int32_t>(length);
  const int32_t head_taps = _get_tdcl(sample_rate);
  // Heads are T samples from an onset at most H - T: shorter HRIRs have none.
  if (hrir_length < head_taps) return ZQENGINE_ERR_BAD_HRTF_DATA;
  // The set's pool size is reported as an int32.
  int32_t pool_size = 0;
  if (_hrtf_pool_size(candidates, count, hrir_length, &pool_size) != ZQENGINE_OK) return ZQENGINE_ERR_BAD_HRTF_DATA;

  set->hrir_count = count;
  set->stored_length = stored_length;
  set->candidates = candidates;
  set->sample_gain = gain;
  set->working_rate = sample_rate;
  set->factor = factor;
  set->hrir_length = hrir_length;
  set->head_taps = head_taps;
  return ZQENGINE_OK;
}

}  // namespace

extern "C" int32_t _get_tdcl(int32_t rate) {
  if (rate <= 16000) return 12;
  if (rate <= 24000) return 16;
  if (rate <= 32000) return 24;
  if (rate <= 48000) return 32;
  if (rate <= 96000) return 56;
  return 80;
}

int32_t _bzip2_restore(const uint8_t* payload, int64_t payload_size, int64_t max_size, uint8_t** output,
                       int64_t* output_size) {
  return restore_bzip2(payload, payload_size, nullptr, max_size, output, output_size);
}

void _release_restored_set(zqengine_restored_set* set) {
  zero_and_free(set->container, set->container_size);
  std::memset(set, 0, sizeof *set);
}

int32_t _read_bank_set(const void* bank_bytes, int32_t bank_size, int32_t sample_rate, int32_t allow_nearest,
                       zqengine_restored_set* set) {
  std::memset(set, 0, sizeof *set);
  const uint8_t* bank = static_cast<const uint8_t*>(bank_bytes);
  if (bank_size < ZQENGINE_BANK_HEADER_SIZE) return ZQENGINE_ERR_BANK_FORMAT;
  if (starts_with(bank, bank_size, ZQENGINE_HRTF_MAGIC, ZQENGINE_HRTF_MAGIC_SIZE) ||
      starts_with(bank, bank_size, ZQENGINE_HRTF_OLD_MAGIC, ZQENGINE_HRTF_MAGIC_SIZE))
    return ZQENGINE_ERR_UNSUPPORTED_FORMAT;
  if (!starts_with(bank, bank_size, ZQENGINE_BANK_MAGIC, ZQENGINE_BANK_MAGIC_SIZE)) return ZQENGINE_ERR_BANK_FORMAT;

  const int32_t entry_count = zqengine_load_i32(bank + ZQENGINE_BANK_ENTRY_COUNT_OFFSET);
  if (entry_count < 1) return ZQENGINE_ERR_BAD_HRTF_DATA;
  if (entry_count > ZQENGINE_MAX_BANK_ENTRIES) return ZQENGINE_ERR_TOO_MANY_ENTRIES;
  // Every entry inside the bank: the last one decides.
  if (bank_size < zqengine_bank_entry_position(entry_count)) return ZQENGINE_ERR_BANK_FORMAT;

  int64_t distance = 0;
  const bank_entry entry = load_entry(bank, nearest_entry(bank, entry_count, sample_rate, &distance));
  if (distance != 0 && allow_nearest == 0) return ZQENGINE_ERR_RATE_UNAVAILABLE;
  if (sample_rate > 0 && entry.sample_rate > 0) {
    const double factor = static_cast<double>(sample_rate) / static_cast<double>(entry.sample_rate);
    if (factor > ZQ_MAX_RESAMPLING_FACTOR || factor < 1.0 / ZQ_MAX_RESAMPLING_FACTOR)
      return ZQENGINE_ERR_RATE_UNAVAILABLE;
  }

  const int64_t offset = entry.payload_offset;
  const int64_t payload_size = entry.payload_size;
  if (offset < 0 || payload_size < ZQENGINE_BZIP2_MAGIC_SIZE || offset + payload_size > bank_size)
    return ZQENGINE_ERR_BANK_FORMAT;
  // The payload is read where it lies: its first bytes restored on their own
  // tell how it is stored.
  const uint8_t* payload = bank + offset;
  const zqengine_scrambler scrambler = zqengine_scrambler_seeded(entry.check_value);
  zqengine_scrambler probe = scrambler;
  uint8_t magic[ZQENGINE_BZIP2_MAGIC_SIZE];
  zqengine_scramble_bytes(&probe, payload, magic, sizeof magic);

  int32_t status = ZQENGINE_OK;
  if (starts_with(magic, sizeof magic, ZQENGINE_BZIP2_MAGIC, ZQENGINE_BZIP2_MAGIC_SIZE)) {
    // Restored chunk by chunk as bzip2 reads it, decompressed in one pass.
    status =
        restore_bzip2(payload, payload_size, &scrambler, ZQ_MAX_CONTAINER_BYTES, &set->container, &set->container_size);
  } else {
    // Stored plain: the restored payload is the container itself.
    set->container = allocate_bytes(payload_size);
    if (set->container == nullptr) return ZQENGINE_ERR_NO_MEMORY;
    set->container_size = payload_size;
    zqengine_scrambler restorer = scrambler;
    zqengine_scramble_bytes(&restorer, payload, set->container, static_cast<size_t>(payload_size));
  }
  if (status != ZQENGINE_OK) {
    _release_restored_set(set);
    return status;
  }
  set->entry_rate = entry.sample_rate;

  status = check_container_header(set, sample_rate);
  if (status == ZQENGINE_OK) {
    const uint32_t stored_crc = zqengine_load_u32(set->container + ZQENGINE_HRTF_CRC32);
    const int32_t container_rate = zqengine_load_i32(set->container + ZQENGINE_HRTF_SAMPLE_RATE);
    if (zqengine_hrtf_set_crc32(set->container, static_cast<size_t>(set->container_size)) != stored_crc) {
      status = ZQENGINE_ERR_CORRUPT_DATA;
    } else if (stored_crc != entry.check_value || container_rate != entry.sample_rate) {
      status = ZQENGINE_ERR_BAD_HRTF_DATA;
    }
  }
  if (status != ZQENGINE_OK) _release_restored_set(set);
  return status;
}
