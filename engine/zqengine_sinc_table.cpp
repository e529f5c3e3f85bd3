// The sinc table and the 22-tap fractional-delay read of the input ring.
//
// The table is constant data computed by the compiler: no start-up code, no
// first-use initialisation on the audio thread, nothing that can run before
// it is filled. sin(pi m / 1000) is reduced in integers, so every whole
// multiple of pi gives exactly 0 and a whole-sample delay reads its sample
// exactly (sinc is 1 at 0 and 0 at every other integer).
#include "zqengine_internal.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kHalfTurn = ZQ_SINC_STEPS_PER_UNIT;  // table steps per pi of angle

// sin(pi r / 1000) for r = 0..500 (a quarter turn), as a Taylor series (its
// 14th term lies below 1e-20 there).
struct quarter_sine {
  double value[kHalfTurn / 2 + 1];
};

constexpr quarter_sine make_quarter_sine() {
  quarter_sine q{};
  for (int32_t r = 1; r <= kHalfTurn / 2; ++r) {
    const double x = kPi * r / kHalfTurn, x2 = x * x;
    double term = x, sum = x;
    for (int k = 1; k < 14; ++k) {
      term *= -x2 / ((2.0 * k) * (2.0 * k + 1.0));
      sum += term;
    }
    q.value[r] = sum;
  }
  return q;
}

// sin(pi m / 1000) for any integer m, folded in integers onto the quarter.
constexpr double sin_pi_steps(const quarter_sine& q, int32_t m) {
  int32_t r = m % (2 * kHalfTurn);
  if (r < 0) r += 2 * kHalfTurn;
  double sign = 1.0;
  if (r >= kHalfTurn) {  // sin(x + pi) = -sin x
    r -= kHalfTurn;
    sign = -1.0;
  }
  if (r > kHalfTurn / 2) r = kHalfTurn - r;  // sin(pi - x) = sin x
  return sign * q.value[r];
}

constexpr zqengine_sinc_table make_sinc_table() {
  const quarter_sine q = make_quarter_sine();
  zqengine_sinc_table table{};
  for (int32_t k = 0; k < ZQ_SINC_TABLE_SIZE; ++k) {
    const int32_t m = k - ZQ_SINC_TABLE_OFFSET * ZQ_SINC_STEPS_PER_UNIT;  // u = m / 1000
    table.value[k] = m == 0 ? 1.0f : static_cast<float>(sin_pi_steps(q, m) / (kPi * m / ZQ_SINC_STEPS_PER_UNIT));
  }
  return table;
}

// Entry trunc((u + 25) x 1000) computed in float, as the table is defined.
// Callers keep u well inside -25..25.
inline float sinc_at(float u) {
  const int32_t index =
      static_cast<int32_t>((u + static_cast<float>(ZQ_SINC_TABLE_OFFSET)) * static_cast<float>(ZQ_SINC_STEPS_PER_UNIT));
  return _zqstable.value[index];
}

}  // namespace

constexpr zqengine_sinc_table _zqstable = make_sinc_table();

float _get_icpy_sample(const zqengine_work_area* work, float position) {
  zqengine_read_taps taps;
  if (!_read_taps(work, position, &taps)) return 0.0f;
  const int32_t ring = work->ring_length;
  const float* samples = work->input_ring;
  int32_t index = work->samples_in + taps.first;  // samples_in lies in 0..ring-1
  if (index < 0) index += ring;
  float sum = 0.0f;
  for (int32_t k = taps.first; k <= taps.last; ++k) {
    const float u = taps.fraction + static_cast<float>(taps.n - k);
    sum += sinc_at(u) * sinc_at(u / static_cast<float>(ZQ_READ_TAPS_AFTER)) * samples[index];
    if (++index == ring) index = 0;
  }
  return sum;
}
