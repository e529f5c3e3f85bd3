// Offered helpers: rounding, angle midpoints, the falling-cutoff low-pass,
// complex multiply-accumulate, and the diagnostic lines.
#include "zqengine_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(EngineRound, RoundsHalfUpAndSaturates) {
  struct {
    double x;
    int32_t expected;
  } const table[] = {
      {2.5, 3},
      {-2.5, -2},
      {0.0, 0},
      {0.49, 0},
      {-0.5, 0},
      {-0.51, -1},
      {1e12, std::numeric_limits<int32_t>::max()},
      {-1e12, std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  // Each failure message prints its x, so a failing row can be told apart from the others in the
  // table.
  for (const auto& row : table) EXPECT_EQ(_m_round(row.x), row.expected) << "x = " << row.x;
}

// With wrap 0 the output is the plain mean: 6.2 and 0.1 give 3.15. With wrap 1, a pair far apart
// on the circle (gaps of about 6 here) moves a by 2π towards b before averaging, and b is never
// moved. For example, 6.2 becomes 6.2 - 6.2832 = -0.0832, which gives a midpoint of about 0.0084.
// A close pair such as 1.0 and 1.5 is averaged as it stands.
TEST(EngineAngles, MidpointMovesAByTwoPiOnlyWhenWrapping) {
  const double two_pi = 2.0 * M_PI;
  struct {
    double a, b;
    int32_t wrap;
    double expected;
  } const table[] = {
      {0.1, 0.3, 0, 0.2},
      {6.2, 0.1, 0, 3.15},
      {6.2, 0.1, 1, (6.2 - two_pi + 0.1) / 2},
      {0.1, 6.2, 1, (0.1 + two_pi + 6.2) / 2},
      {1.0, 1.5, 1, 1.25},
      {-3.0, 3.0, 1, (-3.0 + two_pi + 3.0) / 2},
  };
  for (const auto& row : table) {
    // All three components get the same pair, so every output slot must hold the same midpoint.
    const double a[3] = {row.a, row.a, row.a}, b[3] = {row.b, row.b, row.b};
    double out[3] = {};
    _pxps_interpolate(a, b, out, row.wrap);
    for (double value : out) EXPECT_NEAR(value, row.expected, 1e-12) << row.a << " " << row.b << " " << row.wrap;
    // The 2π shift must be applied to a working value and never written back into the caller's
    // input array.
    EXPECT_EQ(a[0], row.a) << "input changed";
  }
}

// Only component 1 (6.2 against 0.1) is far enough apart to wrap. Components 0 and 2 are averaged
// plainly, which shows that the wrap is decided per component and not once for the whole vector.
TEST(EngineAngles, ComponentsAreHandledApart) {
  const double a[3] = {0.1, 6.2, 2.0}, b[3] = {0.3, 0.1, 2.0};
  double out[3] = {};
  _pxps_interpolate(a, b, out, 1);
  EXPECT_NEAR(out[0], 0.2, 1e-12);
  EXPECT_NEAR(out[1], (6.2 - 2.0 * M_PI + 0.1) / 2, 1e-12);
  EXPECT_NEAR(out[2], 2.0, 1e-12);
}

// Cutoff as a fraction of the sample rate at sample i, per filter type.
struct lp_type {
  // This is the filter-type number handed to _lp_filter. The test covers types 1 to 4.
  int32_t type;
  double scale;  // b = scale x length
  // This is the test's own model of the cutoff. Every type starts at 0.5, that is half the sample
  // rate, at i = 0.
  std::function<double(double i, double b)> cutoff;
};

// The first two curves decay but never reach zero. The linear curve reaches zero at i = b and goes
// negative after it. The log2 curve also reaches zero at i = b (log2 of 1), is negative up to i =
// 2b, gives -inf at 2b and NaN beyond that.
const std::vector<lp_type>& lp_types() {
  static const std::vector<lp_type> types = {
      {1, 1.0, [](double i, double b) { return 0.5 * std::exp(-i / b); }},
      {2, 1.0, [](double i, double b) { return 0.5 * std::exp(-(i / b) * (i / b)); }},
      {3, 2.0, [](double i, double b) { return 0.5 * (1.0 - i / b); }},
      {4, 2.0, [](double i, double b) { return 0.5 * std::log2(2.0 - i / b); }},
  };
  return types;
}

// This is a deterministic linear congruential generator with a fixed seed, so every call returns
// the same sequence and tests can compare filtered runs sample by sample.
std::vector<float> noise(int count) {
  std::vector<float> x(count);
  uint32_t state = 12345u;
  for (float& value : x) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits of the state are divided by 2^24, which gives a value in [0, 1). Subtracting
    // 0.5 centres the noise on [-0.5, 0.5).
    value = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
  }
  return x;
}

// The test recomputes a first-order low-pass at each sample with f = tan(π·cutoff) and g = 1/(1 +
// f), and checks the filtered buffer against it. At cutoff 0.5, f is huge, so f·g ≈ 1 and the
// first output is about equal to its input. At cutoff 0, f = 0 and the output repeats the previous
// output.
TEST(EngineLowPass, FollowsTheRecurrenceForEveryType) {
  const int32_t length = 8, count = 48;
  for (const auto& type : lp_types()) {
    std::vector<float> x = noise(count);
    const std::vector<float> input = x;
    const float last = _lp_filter(x.data(), count, length, type.type);
    // With length 8, b is 8 for the two decaying types and 16 for the linear and log2 types.
    const double b = type.scale * length;
    double previous_in = 0.0, previous_out = 0.0;
    for (int32_t i = 0; i < count; ++i) {
      double cutoff = type.cutoff(i, b);
      // A negative cutoff (linear or log2 past b) or a NaN cutoff (log2 past 2b) is treated as 0.
      // This freezes the output rather than letting tan produce a negative or undefined gain.
      if (std::isnan(cutoff) || cutoff < 0.0) cutoff = 0.0;
      const double f = std::tan(M_PI * cutoff), g = 1.0 / (1.0 + f);
      const double out = f * g * (input[i] + previous_in) - (f - 1.0) * g * previous_out;
      EXPECT_NEAR(x[i], out, 1e-5) << "type " << type.type << " sample " << i;
      previous_in = input[i];
      previous_out = out;
    }
    // The value returned is the last filtered sample, exactly as it was written into the buffer.
    EXPECT_EQ(last, x[count - 1]) << "type " << type.type;
  }
}

TEST(EngineLowPass, LinearAndLogTypesHoldOnceTheCutoffReachesZero) {
  // With b = 16, sample 16 is the first with zero cutoff. From there on each output copies the one
  // before it, bit for bit.
  const int32_t length = 8, count = 40;  // cutoff reaches 0 at i = 2 x length
  for (int32_t type : {3, 4}) {
    std::vector<float> x = noise(count);
    _lp_filter(x.data(), count, length, type);
    for (int32_t i = 2 * length; i < count; ++i) EXPECT_EQ(x[i], x[i - 1]) << "type " << type << " sample " << i;
  }
  // At i = 16 the exponential cutoff is 0.5·e^-2 ≈ 0.068 and the Gaussian cutoff is 0.5·e^-4 ≈
  // 0.009. Both are still above zero, so the output keeps moving.
  for (int32_t type : {1, 2}) {  // exponential cutoffs stay above zero here
    std::vector<float> x = noise(count);
    _lp_filter(x.data(), count, length, type);
    EXPECT_NE(x[2 * length + 1], x[2 * length]) << "type " << type;
  }
}

// A constant input must never drift further from 1 than it was on the sample before. An
// alternating ±1 input must never grow in size as the cutoff falls. The 1e-7 allowance absorbs
// float rounding.
TEST(EngineLowPass, PassesDirectCurrentAndRemovesTheNyquistTone) {
  const int32_t length = 16, count = 64;
  for (const auto& type : lp_types()) {
    std::vector<float> step(count, 1.0f);
    _lp_filter(step.data(), count, length, type.type);
    EXPECT_NEAR(step[0], 1.0f, 1e-6f) << "type " << type.type << ": cutoff starts at half the sample rate";
    for (int32_t i = 1; i < count; ++i) {
      EXPECT_LE(std::fabs(step[i] - 1.0f), std::fabs(step[i - 1] - 1.0f) + 1e-7f) << "type " << type.type;
    }
    std::vector<float> nyquist(count);
    for (int32_t i = 0; i < count; ++i) nyquist[i] = i % 2 == 0 ? 1.0f : -1.0f;
    _lp_filter(nyquist.data(), count, length, type.type);
    for (int32_t i = 1; i < count; ++i) {
      EXPECT_LE(std::fabs(nyquist[i]), std::fabs(nyquist[i - 1]) + 1e-7f) << "type " << type.type << " sample " << i;
    }
  }
}

// Types outside 1 to 4, a count of zero or below, and a null buffer all return 0 and leave the
// samples untouched.
TEST(EngineLowPass, OtherTypesAndEmptyCountsDoNothing) {
  struct {
    int32_t count, type;
  } const table[] = {{16, 0}, {16, 5}, {16, -1}, {0, 1}, {-3, 2}};
  for (const auto& row : table) {
    std::vector<float> x = noise(16);
    const std::vector<float> before = x;
    EXPECT_EQ(_lp_filter(x.data(), row.count, 8, row.type), 0.0f) << row.count << " " << row.type;
    EXPECT_EQ(x, before) << row.count << " " << row.type;
  }
  EXPECT_EQ(_lp_filter(nullptr, 16, 8, 1), 0.0f);
}

// With length 0, b is 0, so i/b is 0/0 = NaN at i = 0 and infinite after that. The filter must
// still write only finite samples.
TEST(EngineLowPass, ZeroLengthStaysFinite) {
  for (const auto& type : lp_types()) {
    std::vector<float> x = noise(16);
    _lp_filter(x.data(), 16, 0, type.type);
    for (float value : x) EXPECT_TRUE(std::isfinite(value)) << "type " << type.type;
  }
}

// Seven interleaved complex values are passed, but only the first whole group of four (n = 0 to 3)
// is accumulated. Values 4 to 6 keep their old accumulator contents. _cpxcmc multiplies by the
// conjugate of y.
TEST(EngineComplexMac, AccumulatesWholeGroupsOfFourOnly) {
  const int32_t count = 7;
  std::vector<float> x(2 * count), y(2 * count), acc(2 * count);
  for (int32_t i = 0; i < 2 * count; ++i) {
    x[i] = 0.25f * static_cast<float>(i + 1);
    y[i] = 1.5f - 0.5f * static_cast<float>(i);
    // The accumulator starts non-zero (i mod 3), so a routine that overwrote its output instead of
    // adding to it would fail.
    acc[i] = static_cast<float>(i % 3);
  }
  struct {
    const char* name;
    void (*function)(const float*, const float*, float*, int32_t);
    bool conjugate;
  } const table[] = {{"_cpxcma", _cpxcma, false}, {"_cpxcmc", _cpxcmc, true}};
  for (const auto& row : table) {
    std::vector<float> result = acc;
    row.function(x.data(), y.data(), result.data(), count);
    for (int32_t n = 0; n < count; ++n) {
      std::complex<float> expected(acc[2 * n], acc[2 * n + 1]);
      if (n < 4) {
        std::complex<float> yn(y[2 * n], y[2 * n + 1]);
        expected += std::complex<float>(x[2 * n], x[2 * n + 1]) * (row.conjugate ? std::conj(yn) : yn);
      }
      EXPECT_NEAR(result[2 * n], expected.real(), 1e-5f) << row.name << " value " << n;
      EXPECT_NEAR(result[2 * n + 1], expected.imag(), 1e-5f) << row.name << " value " << n;
    }
    std::vector<float> untouched = acc;
    // A count of 3 holds no whole group of four, so the accumulator must come back unchanged.
    row.function(x.data(), y.data(), untouched.data(), 3);
    EXPECT_EQ(untouched, acc) << row.name << ": fewer than four values";
  }
}

// These two calls print at once, each on its own line. The first adds the engine prefix to the
// bare code; the second text is printed as given.
TEST(EngineDiagnostics, PrintsSingleStarredLines) {
  testing::internal::CaptureStdout();
  _engine_internal_error("RH02");
  _engine_diagnostic("*** lpi-alpha-1: caution: collinear or degenerate case");
  // stdout is flushed before the capture ends, so lines still held in the C stdio buffer are
  // included.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*** zqengine: internal error RH02\n*** lpi-alpha-1: caution: collinear or degenerate case\n");
}

}  // namespace
