// Reading an HRTF bank: picking the entry for a rate, restoring and
// decompressing its payload, and checking the inner container's header and
// CRC. Shared by the HRTF set's query and prepare calls; internal to the
// engine.
#ifndef ZQENGINE_BANK_READER_H
#define ZQENGINE_BANK_READER_H

#include "zqengine.h"

#include <cstdint>

// Largest inner container the engine restores (decompressed bytes). Far above
// any real set (710 directions of 512 taps with 15 candidates per cell make
// about 5.4 MB); a stream that would grow past it is refused instead of
// exhausting memory.
constexpr int64_t ZQ_MAX_CONTAINER_BYTES = int64_t{64} << 20;

// The working rate may differ from the entry's rate by at most this factor
// either way. libresample's internal buffer sizes grow with the factor (and
// overflow its 16-bit and int sizes at extreme ones); every host rate from
// 8 kHz to 768 kHz stays well inside.
constexpr double ZQ_MAX_RESAMPLING_FACTOR = 64.0;

// A bank entry restored into its inner container, with the header values the
// set is built from. The container is engine-allocated; release it with
// _release_restored_set.
struct zqengine_restored_set {
  uint8_t* container;      // restored inner container ("HRTFwqm2")
  int64_t container_size;  // bytes
  int32_t entry_rate;      // Hz, the chosen entry's sample_rate
  int32_t hrir_count;      // C, 1..32767
  int32_t stored_length;   // S, samples per stored HRIR
  int32_t candidates;      // D, 1..15
  float sample_gain;       // finite
  int32_t working_rate;    // Hz, the rate asked for
  double factor;           // working rate / container rate
  int32_t hrir_length;     // H = floor(S x factor + 0.5), at least head_taps
  int32_t head_taps;       // T by the working rate
};

// Picks the bank entry for the rate, restores its payload into the inner
// container and checks the container's header, CRC and agreement with the
// entry, in this order:
//   bank shorter than 64 bytes                          BANK_FORMAT
//   bank is itself an "HRTFwqm1"/"HRTFwqm2" container   UNSUPPORTED_FORMAT
//   magic not "TFBCwqm1"                                BANK_FORMAT
//   entry_count < 1                                     BAD_HRTF_DATA
//   entry_count > 16                                    TOO_MANY_ENTRIES
//   entry table past the bank's end                     BANK_FORMAT
//   nearest rate not exact and not allowed, or the
//     rates more than ZQ_MAX_RESAMPLING_FACTOR apart    RATE_UNAVAILABLE
//   payload offset or size negative, payload shorter
//     than 4 bytes or past the bank's end               BANK_FORMAT
//   payload buffer, decompressor                        NO_MEMORY
//   bzip2 stream damaged, truncated or without end      CORRUPT_DATA
//   stream growing past ZQ_MAX_CONTAINER_BYTES          BAD_HRTF_DATA
//   container shorter than 64 bytes, magic not
//     "HRTFwqm2", C outside 1..32767, wanted rate,
//     container rate or S not positive, gain not
//     finite, H outside 1..INT32_MAX, D < 1             BAD_HRTF_DATA
//   D > 15                                              TOO_MANY_CANDIDATES
//   H < T, or the set's pool size past INT32_MAX        BAD_HRTF_DATA
//   CRC-32 differs from the stored crc32                CORRUPT_DATA
//   stored crc32 not the entry's check_value, or the
//     container rate not the entry's                    BAD_HRTF_DATA
// On failure nothing stays allocated and *set is zero. bank must not be null.
int32_t _read_bank_set(const void* bank, int32_t bank_size, int32_t sample_rate, int32_t allow_nearest,
                       zqengine_restored_set* set);

// Overwrites the container with zeros, frees it and zeroes the record.
void _release_restored_set(zqengine_restored_set* set);

// Decompresses a whole bzip2 stream in one pass into a new buffer, which
// grows with the output (*output_size bytes are the stream's output). A
// stream that stops making progress or does not end gives CORRUPT_DATA;
// output past max_size gives BAD_HRTF_DATA; a decompressor that cannot start,
// or memory that runs out, NO_MEMORY. On failure nothing stays allocated.
// The bank reader runs the same pass on a payload still scrambled, restoring
// it a chunk at a time where it lies.
int32_t _bzip2_restore(const uint8_t* payload, int64_t payload_size, int64_t max_size, uint8_t** output,
                       int64_t* output_size);

// Resamples every stored HRIR of a set to the working rate (steps of one
// resampler call per ear, each HRIR followed by zeros as long as both
// resamplers' filters) and writes hrir_length samples per direction into
// left[k] and right[k]. samples points at the container's int16 (left,
// right) pairs, count x stored_length of them, little-endian; sample value =
// int16 x sample_gain x 2^-15. same_rate non-zero copies instead of
// resampling. Statuses: NO_MEMORY (buffers, or a resampler that cannot be
// opened), PROCESSING (the resampler used or produced other lengths than
// expected, or the lengths do not fit its int arguments).
int32_t _resample_hrirs(const uint8_t* samples, int32_t count, int32_t stored_length, float sample_gain,
                        int32_t same_rate, double factor, int32_t hrir_length, float* const* left, float* const* right);

#endif  // ZQENGINE_BANK_READER_H
