// Fuzz harness of the HRTF set preparation (_zqengine_prepare_hrtf with its
// query, and the hash of a prepared set).
//
// Input: one control byte, then the body.
//   bit 0      allow_nearest
//   bit 1      also prepare into a caller pool of exactly the queried size
//   bit 2      the body is an inner container, not a bank: the harness
//              writes its CRC-32 and wraps it into a one-entry bank at the
//              container's rate, stored plain (so that mutations reach the
//              checks past the CRC, the resampler, onsets and heads). A body
//              that ends exactly where its header puts the direction table
//              gets a valid table appended (entry i = i mod C), which keeps
//              inputs small; any other body is used as it is.
//   bit 3      with bit 2 and an appended table: one entry of it is C, out
//              of range
//   bits 4..7  index into kFuzzRates, the working rate asked for
#ifndef SONARITH_HRTF_PREPARE_FUZZ_H
#define SONARITH_HRTF_PREPARE_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

enum : uint8_t {
  kFuzzAllowNearest = 1,
  kFuzzUsePool = 2,
  kFuzzContainer = 4,
  kFuzzBadTableEntry = 8,
};

// The working rates a control byte can ask for (index = bits 4..7).
constexpr int32_t kFuzzRates[16] = {44100, 48000,  96000, 192000, 16000, 22050, 19025, 8000,
                                    88200, 176400, 32000, 24000,  0,     -1,    750,   3072001};

// Control byte for these flags and the rate at that index of kFuzzRates.
inline uint8_t fuzz_control(uint8_t flags, int rate_index) { return static_cast<uint8_t>(flags | (rate_index << 4)); }

// Runs one input; traps (a fuzz finding) when the engine breaks one of its
// own promises: a status outside the documented set, query and prepare
// disagreeing, or a prepared set that violates its invariants.
void hrtf_prepare_fuzz_one(const uint8_t* data, size_t size);

#endif  // SONARITH_HRTF_PREPARE_FUZZ_H
