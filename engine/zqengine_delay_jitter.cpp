// Delay-jitter generator: the minimal standard multiplicative congruential
// generator (multiplier 16807, modulus 2^31 - 1) behind a 32-entry shuffle
// table. Every response build reseeds it from the work area's seed, so a
// still scene draws the same sequence in every block.
#include "zqengine_internal.h"

namespace {

constexpr int64_t kModulus = 2147483647;  // 2^31 - 1
constexpr int64_t kMultiplier = 16807;
constexpr int32_t kTableSize = 32;
constexpr int32_t kDiscardedSteps = 8;

// The product reaches 2^45: formed in 64 bits.
int32_t step(int32_t state) { return static_cast<int32_t>(static_cast<int64_t>(state) * kMultiplier % kModulus); }

// A state outside 0..2^31-2 (only a caller's stray value can be one) is
// brought into range, so the sequence and the table slots stay defined.
int32_t in_range(int32_t state) {
  int64_t s = static_cast<int64_t>(state) % kModulus;
  if (s < 0) s += kModulus;
  return static_cast<int32_t>(s);
}

}  // namespace

int32_t _lehmer_step(int32_t state) { return step(in_range(state)); }

int32_t _lehmer_random(int32_t* last, int32_t* state, int32_t* table, int32_t seed_now) {
  if (seed_now != 0) {
    int32_t s = in_range(*state);
    for (int32_t i = 0; i < kDiscardedSteps; ++i) s = step(s);
    for (int32_t k = 0; k < kTableSize; ++k) {
      s = step(s);
      table[k] = s;
    }
    *state = s;
    *last = table[kTableSize - 1];
  }
  const int32_t fresh = step(in_range(*state));
  const int64_t q = static_cast<int64_t>(kTableSize) * *last / kModulus;
  const int32_t slot = q >= 0 && q < kTableSize ? kTableSize - 1 - static_cast<int32_t>(q) : 0;
  const int32_t output = table[slot];
  table[slot] = fresh;
  *state = fresh;
  *last = output;
  return output;
}
