// Small numeric helpers offered beside the entry points: rounding, angle
// midpoints and a low-pass with a falling cutoff.
#include "zqengine_internal.h"

#include <cmath>
#include <limits>

extern "C" int32_t _m_round(double x) {
  const double rounded = std::floor(x + 0.5);
  // Saturate instead of converting an out-of-range value (undefined behaviour).
  if (std::isnan(rounded)) return 0;
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

extern "C" void _pxps_interpolate(const double* a, const double* b, double* out, int32_t wrap) {
  if (a == nullptr || b == nullptr || out == nullptr) return;
  const double two_pi = 2.0 * M_PI;
  for (int i = 0; i < 3; ++i) {
    double moved = a[i];
    if (wrap != 0) {
      const double d = a[i] - b[i];
      const double plus = std::fabs(d + two_pi), minus = std::fabs(d - two_pi), same = std::fabs(d);
      if (same >= plus && plus <= minus) {
        moved += two_pi;
      } else if (same >= minus && plus >= minus) {
        moved -= two_pi;
      }
    }
    out[i] = (moved + b[i]) / 2.0;
  }
}

namespace {

// Cutoff at sample i as a fraction of the sample rate; 0 where the formula
// is negative or undefined.
double falling_cutoff(int32_t type, double i, double b) {
  double cutoff = 0.0;
  switch (type) {
    case 1:
      cutoff = 0.5 * std::exp(-i / b);
      break;
    case 2:
      cutoff = 0.5 * std::exp(-(i * i) / (b * b));
      break;
    case 3:
      cutoff = 0.5 * (1.0 - i / b);
      break;
    case 4:
      cutoff = 0.5 * std::log2(2.0 - i / b);
      break;
    default:
      break;
  }
  return std::isnan(cutoff) || cutoff < 0.0 ? 0.0 : cutoff;
}

}  // namespace

extern "C" float _lp_filter(float* x, int32_t count, int32_t length, int32_t type) {
  if (x == nullptr || count <= 0 || type < 1 || type > 4) return 0.0f;
  const double b = type <= 2 ? static_cast<double>(length) : 2.0 * static_cast<double>(length);
  double previous_in = 0.0, previous_out = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const double f = std::tan(M_PI * falling_cutoff(type, static_cast<double>(i), b));
    const double g = 1.0 / (1.0 + f);
    const double in = x[i];
    const double out = f * g * (in + previous_in) - (f - 1.0) * g * previous_out;
    x[i] = static_cast<float>(out);
    previous_in = in;
    previous_out = out;
  }
  return static_cast<float>(previous_out);
}
