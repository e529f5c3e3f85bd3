// Complex products over interleaved complex floats: the multiply-accumulates
// in groups of four values (2N is a multiple of four whenever N is even), and
// the output filter applied to a spectrum in place.
#include "zqengine_internal.h"

namespace {

template <bool kConjugate>
void multiply_accumulate(const float* x, const float* y, float* acc, int32_t count) {
  if (x == nullptr || y == nullptr || acc == nullptr || count <= 0) return;
  const int32_t grouped = count - count % 4;
  for (int32_t n = 0; n < grouped; ++n) {
    const float xr = x[2 * n], xi = x[2 * n + 1];
    const float yr = y[2 * n], yi = kConjugate ? -y[2 * n + 1] : y[2 * n + 1];
    acc[2 * n] += xr * yr - xi * yi;
    acc[2 * n + 1] += xr * yi + xi * yr;
  }
}

}  // namespace

extern "C" void _cpxcma(const float* x, const float* y, float* acc, int32_t count) {
  multiply_accumulate<false>(x, y, acc, count);
}

extern "C" void _cpxcmc(const float* x, const float* y, float* acc, int32_t count) {
  multiply_accumulate<true>(x, y, acc, count);
}

void _apply_output_filter(float* __restrict spectrum, const float* __restrict filter, int32_t points) {
  const int32_t floats = 2 * points;
  for (int32_t n = 0; n < floats; n += 2) {
    const float sr = spectrum[n], si = spectrum[n + 1], fr = filter[n], fi = filter[n + 1];
    spectrum[n] = sr * fr - si * fi;
    spectrum[n + 1] = sr * fi + si * fr;
  }
}
