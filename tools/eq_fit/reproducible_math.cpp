/*
 * Computes exp, expm1, log, sin and cos from basic double arithmetic only: each reduces its
 * argument by a split constant and sums a fixed number of series terms. ReproducibleExp and
 * ReproducibleSinCos use the same steps. They take the nearest multiple k of ln 2 or pi/2,
 * subtract it in two parts, and rebuild the result from the small remainder. ReproducibleMath's
 * functions are built on top of these.
 */
#include "reproducible_math.h"

#include <cmath>
#include <limits>

namespace eq_fit {

namespace {

// ln 2 split so that k * kLn2High is exact for the |k| used here.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kInverseLn2 = 1.44269504088896338700e+00;
constexpr double kLn10 = 2.30258509299404568402e+00;
// pi / 2 split the same way.
constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
constexpr double kHalfPiLow = 6.07710050650619224932e-11;
constexpr double kInverseHalfPi = 6.36619772367581382433e-01;

// e^r - 1 for |r| <= 0.5 by its Taylor series (terms to r^20 / 20!).
double Expm1Series(double r) {
  double term = r;
  double sum = r;
  for (int n = 2; n <= 20; ++n) {
    term = term * r / n;
    sum += term;
  }
  return sum;
}

// sin and cos for |r| <= pi / 4 by their Taylor series.
void SinCosSeries(double r, double* sine, double* cosine) {
  const double r2 = r * r;
  double s = r, s_term = r;
  double c = 1.0, c_term = 1.0;
  for (int n = 1; n <= 12; ++n) {
    s_term = -s_term * r2 / ((2 * n) * (2 * n + 1));
    c_term = -c_term * r2 / ((2 * n - 1) * (2 * n));
    s += s_term;
    c += c_term;
  }
  *sine = s;
  *cosine = c;
}

}  // namespace

double ReproducibleExp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.0) return std::numeric_limits<double>::infinity();
  if (x < -745.0) return 0.0;
  // k is x / ln 2 rounded to nearest, so r stays within about ln 2 / 2, inside the series' 0.5
  // bound. For x = 1: k = 1 and r ≈ 0.307, so ldexp doubles 1.359 to about 2.718.
  const double k = std::floor(x * kInverseLn2 + 0.5);
  const double r = (x - k * kLn2High) - k * kLn2Low;
  return std::ldexp(1.0 + Expm1Series(r), static_cast<int>(k));
}

double ReproducibleExpm1(double x) {
  // Small arguments go straight to the series, which avoids the cancellation in exp(x) - 1 near
  // zero.
  if (std::fabs(x) <= 0.5) return Expm1Series(x);
  return ReproducibleExp(x) - 1.0;
}

double ReproducibleLog(double x) {
  // Zero gives -infinity; negatives and NaN both fail x > 0 and give NaN.
  if (!(x > 0.0)) return x == 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(x)) return x;
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // exact: x = m 2^exponent, m in [0.5, 1)
  // Mantissas below 1/sqrt 2 are doubled, which keeps m in about [0.707, 1.414), close to 1, where
  // the atanh series converges quickly.
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    exponent -= 1;
  }
  // log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double power = s, sum = s;
  for (int n = 3; n <= 31; n += 2) {
    power *= s2;
    sum += power / n;
  }
  const double k = exponent;
  return k * kLn2High + (2.0 * sum + k * kLn2Low);
}

void ReproducibleSinCos(double x, double* sine, double* cosine) {
  // k is the nearest multiple of pi/2. For x = 2: k = 1 and r ≈ 0.429, so case 1 gives sine = cos
  // r ≈ 0.909.
  const double k = std::floor(x * kInverseHalfPi + 0.5);
  const double r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
  double s, c;
  SinCosSeries(r, &s, &c);
  // & 3 takes k modulo 4 in two's complement, so k = -1 selects case 3, as k = 3 would.
  const long quadrant = static_cast<long>(k) & 3;
  switch (quadrant) {
    case 0:
      *sine = s;
      *cosine = c;
      break;
    case 1:
      *sine = c;
      *cosine = -s;
      break;
    case 2:
      *sine = -s;
      *cosine = -c;
      break;
    default:
      *sine = -c;
      *cosine = s;
      break;
  }
}

double ReproducibleMath::Exp10(double x) { return ReproducibleExp(x * kLn10); }

double ReproducibleMath::Tan(double x) {
  double s, c;
  ReproducibleSinCos(x, &s, &c);
  return s / c;
}

double ReproducibleMath::Cos(double x) {
  double s, c;
  ReproducibleSinCos(x, &s, &c);
  return c;
}

double ReproducibleMath::Tanh(double x) {
  const double magnitude = std::fabs(x);
  // Past 20 the result is returned as ±1 without any series.
  if (magnitude > 20.0) return x > 0.0 ? 1.0 : -1.0;
  // tanh|x| = e / (e + 2) with e = e^(2|x|) - 1; using expm1 keeps small x accurate.
  const double e = ReproducibleExpm1(2.0 * magnitude);
  const double t = e / (e + 2.0);
  return x < 0.0 ? -t : t;
}

}  // namespace eq_fit
