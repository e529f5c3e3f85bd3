// Peaking-band design and the gain-correction network, written once for two users: the library
// (with the standard maths functions) and the fitting tool (with its own bit-reproducible ones).
// `Math` supplies static Exp10, Tan, Cos, Tanh and Sqrt on doubles.
#ifndef QUILLORANT_PEAKING_BAND_DESIGN_H
#define QUILLORANT_PEAKING_BAND_DESIGN_H

#include <cmath>

#include "equaliser/quillorant_equalizer.h"

namespace quillorant_equalizer_design {

using quillorant_equalizer_neural_10bands44p1k::PARAMETERS;
using quillorant_equalizer_neural_processor::BAND_DESIGN;

constexpr int kBands = 10;
constexpr int kHiddenUnits = 20;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLowestCentreHz = 31.25;

// The top three bands are narrowed so that, warped near half of 44.1 kHz, they keep the
// lower bands' shape.
constexpr double kBandwidthNarrowing[kBands] = {1, 1, 1, 1, 1, 1, 1, 0.93, 0.78, 0.5067};

// A band is only built when every pole and zero of its float coefficients lies this far inside
// the unit circle; closer than that the float recursion rings for ever or grows.
constexpr double kMaximumPoleRadius = 1.0 - 1e-6;

// Centre of band m in radians per sample.
inline double BandCentre(int band, double sample_rate) {
  return 2.0 * kPi * kLowestCentreHz * static_cast<double>(1 << band) / sample_rate;
}

// Largest root modulus of 1 + a1 z^-1 + a2 z^-2 (the poles, or with b1, b2 the zeros).
inline double LargestPoleRadius(double a1, double a2) {
  const double discriminant = a1 * a1 - 4.0 * a2;
  if (discriminant < 0.0) return std::sqrt(a2);
  return (std::fabs(a1) + std::sqrt(discriminant)) / 2.0;
}

// |H(e^jw)|^2 of (1 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), given cos w and sin w.
inline double BiquadPowerGain(double b1, double b2, double a1, double a2, double cos_w, double sin_w) {
  const double cos_2w = 2.0 * cos_w * cos_w - 1.0;
  const double sin_2w = 2.0 * sin_w * cos_w;
  const double num_re = 1.0 + b1 * cos_w + b2 * cos_2w;
  const double num_im = b1 * sin_w + b2 * sin_2w;
  const double den_re = 1.0 + a1 * cos_w + a2 * cos_2w;
  const double den_im = a1 * sin_w + a2 * sin_2w;
  return (num_re * num_re + num_im * num_im) / (den_re * den_re + den_im * den_im);
}

inline bool AllFinite(const BAND_DESIGN& d) {
  return std::isfinite(d.factors.b1) && std::isfinite(d.factors.b2) && std::isfinite(d.factors.a1) &&
         std::isfinite(d.factors.a2) && std::isfinite(d.normalisation);
}

// Bilinear peaking band: exactly design_gain_db at its centre, bandwidth 1.5 x centre (narrowed
// for the top bands) measured where the gain is 0.3 of the centre's in dB. Bands whose centre
// is not below half the sample rate, or whose design is not safely stable, come back as the
// identity (in_range false, zero coefficients, normalisation 1).
template <class Math>
BAND_DESIGN DesignPeakingBand(int band, double design_gain_db, double sample_rate) {
  const BAND_DESIGN identity{{0.0, 0.0, 0.0, 0.0}, 1.0, false};
  if (band < 0 || band >= kBands || !(sample_rate > 0.0)) return identity;
  const double centre = BandCentre(band, sample_rate);
  const double bandwidth = 1.5 * centre * kBandwidthNarrowing[band];
  // tan(bandwidth / 2) turns negative past pi: the design's poles leave the unit circle.
  if (!(centre < kPi) || !(bandwidth < kPi)) return identity;

  // A cut is the inverse of the boost by the same amount (numerator and denominator change
  // places), so the boost is designed and swapped: the symmetry then holds to the bit.
  const double boost_db = std::fabs(design_gain_db);
  const double g = Math::Exp10(boost_db / 20.0);
  const double h = Math::Exp10(0.3 * boost_db / 20.0);
  double t = Math::Tan(bandwidth / 2.0);
  if (g != 1.0) t *= Math::Sqrt(std::fabs((h * h - 1.0) / (g * g - h * h)));
  const double numerator_sum = 1.0 + g * t;  // I
  const double denominator_sum = 1.0 + t;    // D
  const double two_cos = 2.0 * Math::Cos(centre);
  const double numerator_b1 = -two_cos / numerator_sum;
  const double numerator_b2 = (1.0 - g * t) / numerator_sum;
  const double denominator_a1 = -two_cos / denominator_sum;
  const double denominator_a2 = (1.0 - t) / denominator_sum;
  const bool cut = design_gain_db < 0.0;

  BAND_DESIGN design;
  design.factors.b1 = cut ? denominator_a1 : numerator_b1;
  design.factors.b2 = cut ? denominator_a2 : numerator_b2;
  design.factors.a1 = cut ? numerator_b1 : denominator_a1;
  design.factors.a2 = cut ? numerator_b2 : denominator_a2;
  design.normalisation = cut ? denominator_sum / numerator_sum : numerator_sum / denominator_sum;
  design.in_range = true;
  if (!AllFinite(design)) return identity;
  // The filter runs on float coefficients: judge those. The zeros are held to the same
  // margin so that a cut (whose poles are the boost's zeros) is built exactly when the boost is.
  const double pole_radius =
      LargestPoleRadius(static_cast<float>(design.factors.a1), static_cast<float>(design.factors.a2));
  const double zero_radius =
      LargestPoleRadius(static_cast<float>(design.factors.b1), static_cast<float>(design.factors.b2));
  if (!(pole_radius <= kMaximumPoleRadius) || !(zero_radius <= kMaximumPoleRadius)) {
    return identity;
  }
  return design;
}

// requested: ten gains in dB; design: the ten gains the bands are designed with (dB).
template <class Math>
void CorrectBandGains(const PARAMETERS& p, const double* requested, double* design) {
  double x[kBands];
  for (int k = 0; k < kBands; ++k) {
    x[k] = 2.0 * (requested[k] - p.input_minimum[k]) / (p.input_maximum[k] - p.input_minimum[k]) - 1.0;
  }
  double hidden[kHiddenUnits];
  for (int j = 0; j < kHiddenUnits; ++j) {
    double sum = p.b1[j];
    for (int k = 0; k < kBands; ++k) sum += p.w1[j][k] * x[k];
    hidden[j] = Math::Tanh(sum);
  }
  for (int m = 0; m < kBands; ++m) {
    double z = p.b2[m];
    for (int j = 0; j < kHiddenUnits; ++j) z += p.w2[m][j] * hidden[j];
    design[m] = p.output_minimum[m] + (p.output_maximum[m] - p.output_minimum[m]) * (z + 1.0) / 2.0;
  }
}

}  // namespace quillorant_equalizer_design

#endif  // QUILLORANT_PEAKING_BAND_DESIGN_H
