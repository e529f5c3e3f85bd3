// Source directivity: the gain of one band for a direction seen from the
// source. 0 dB straight ahead of the source, falling to -36c dB straight
// behind it, where the amount c grows with the band's frequency (0 below
// 1.25 % of the sample rate's band range, 1 from 80 % on). The shape between
// is the intersection of the direction's ray with an ellipse whose size and
// offset follow c.
#include "zqengine_internal.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLowestBand = 0.0125;
constexpr double kFullBand = 0.8;
constexpr double kRearAttenuationDb = 36.0;

double amount_of_band(double band_fraction) {
  if (band_fraction < kLowestBand) return 0.0;
  if (band_fraction < kFullBand) return std::log(80.0 * band_fraction) / std::log(64.0);
  return 1.0;
}

}  // namespace

double _directional_strength(double angle_degrees, double band_fraction) {
  const double c = amount_of_band(band_fraction);
  const double folded = _fold_degrees(angle_degrees);
  if (std::isnan(folded)) return 1.0;  // no direction: leave the band alone
  // -90 straight ahead of the source, +90 straight behind it.
  const double delta = (folded > 180.0 ? 360.0 - folded : folded) - 90.0;
  double radius;
  if (delta == -90.0) {
    radius = 1.0;
  } else if (delta == 90.0) {
    radius = 1.0 - c;
  } else {
    const double h = std::tan(delta * kPi / 180.0);
    const double p = 1.0 - 0.8 * c, q = 1.0 - 0.5 * c, s = -0.5 * c;
    const double m = p * p * h * h + q * q;
    const double o = -2.0 * p * p * h * s;
    const double discriminant = o * o - 4.0 * m * (p * p * s * s - p * p * q * q);
    if (discriminant < 0.0) {
      _diag_count(ZQDIAG_DS00);
      return 1.0;
    }
    const double x = (std::sqrt(discriminant) - o) / (2.0 * m);
    radius = std::fabs(x) * std::sqrt(1.0 + h * h);
  }
  return std::pow(10.0, kRearAttenuationDb * (radius - 1.0) / 20.0);
}
