// Wall band filter: the 96 taps of 48 band gains, their frequency response and
// DC gain, and the filtering of the HRIR pair.
#include "test_hrir_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <string>

namespace {

using engine_test::RetrievalWorkArea;

using Bands = std::array<double, ZQENGINE_BANDS>;

Bands constant(double value) {
  Bands b;
  b.fill(value);
  return b;
}

std::array<float, 96> taps_of(RetrievalWorkArea& area, const Bands& bands) {
  std::array<float, 96> taps{};
  _band_filter_taps(area.work()->band_cosines, bands.data(), taps.data());
  return taps;
}

// Response of the taps at a fraction of the sample rate.
std::complex<double> response_at(const std::array<float, 96>& taps, double fraction) {
  std::complex<double> sum = 0;
  for (int n = 0; n < 96; ++n) sum += static_cast<double>(taps[n]) * std::polar(1.0, -2 * M_PI * fraction * n);
  return sum;
}

double dc_gain(const std::array<float, 96>& taps) {
  double sum = 0;
  for (float t : taps) sum += t;
  return sum;
}

// The fault: the DC term weighed 1/48, so equal bands of 0.5 gave DC 1.0 and a
// ramp from 1 to 0 gave DC 2.0.
TEST(BandFilterTaps, EqualBandsAreAScaledPureDelayOfFortyEightTaps) {
  RetrievalWorkArea area(64, 64);
  for (double b : {0.0, 0.25, 0.5, 1.0}) {
    const std::array<float, 96> taps = taps_of(area, constant(b));
    for (int n = 0; n < 96; ++n) {
      ASSERT_NEAR(taps[n], n == 48 ? b : 0.0, 1e-6) << "bands " << b << " tap " << n;
    }
    EXPECT_NEAR(dc_gain(taps), b, 1e-6);
  }
}

Bands ramp(double from, double to) {
  Bands b;
  for (int j = 0; j < ZQENGINE_BANDS; ++j) b[j] = from + (to - from) * j / (ZQENGINE_BANDS - 1);
  return b;
}

Bands one_differs(int band, double value) {
  Bands b = constant(0.5);
  b[band] = value;
  return b;
}

Bands pseudo_random() {
  Bands b;
  uint32_t state = 12345;
  for (double& value : b) {
    state = state * 1664525u + 1013904223u;
    value = (state >> 8) / 16777216.0;
  }
  return b;
}

TEST(BandFilterTaps, ResponseAtEveryBandIsTheBandAndDcNeverExceedsTheLargest) {
  RetrievalWorkArea area(64, 64);
  struct Case {
    std::string name;
    Bands bands;
  } const cases[] = {
      {"ramp down", ramp(1.0, 0.0)},
      {"ramp up", ramp(0.0, 1.0)},
      {"band 0 differs", one_differs(0, 1.0)},
      {"band 20 differs", one_differs(20, 0.9)},
      {"band 47 differs", one_differs(47, 0.0)},
      {"pseudo-random", pseudo_random()},
  };
  for (const auto& c : cases) {
    const std::array<float, 96> taps = taps_of(area, c.bands);
    const double largest = *std::max_element(c.bands.begin(), c.bands.end());
    EXPECT_NEAR(dc_gain(taps), c.bands[0], 1e-6) << c.name;
    EXPECT_LE(dc_gain(taps), largest + 1e-6) << c.name;
    for (int j = 0; j < ZQENGINE_BANDS; ++j) {
      // Linear phase: magnitude = band value exactly at the band's frequency.
      EXPECT_NEAR(std::abs(response_at(taps, j / 96.0)), c.bands[j], 1e-5) << c.name << " band " << j;
    }
    // Nyquist repeats the last band.
    EXPECT_NEAR(std::abs(response_at(taps, 0.5)), c.bands[47], 1e-5) << c.name;
    for (int i = 1; i < 48; ++i) EXPECT_NEAR(taps[48 + i], taps[48 - i], 1e-6) << c.name << " symmetry " << i;
  }
}

TEST(BandFilterTaps, ConvolutionKeepsTheFirstSamplesOfTheFullOutput) {
  RetrievalWorkArea area(64, 200);
  const std::array<float, 96> taps = taps_of(area, ramp(1.0, 0.2));
  std::vector<float> x(200), scratch(200);
  for (int i = 0; i < 200; ++i) x[i] = static_cast<float>(std::sin(0.3 * i) + (i == 7 ? 2.0 : 0.0));
  std::vector<float> y = x;
  _apply_band_taps(y.data(), 200, taps.data(), scratch.data());
  for (int i = 0; i < 200; ++i) {
    double expected = 0;
    for (int l = 0; l <= std::min(i, 95); ++l) expected += x[i - l] * taps[l];
    ASSERT_NEAR(y[i], expected, 1e-5) << i;
  }
  // Taps of equal bands: the input 48 samples later, scaled.
  const std::array<float, 96> delay = taps_of(area, constant(0.75));
  y = x;
  _apply_band_taps(y.data(), 200, delay.data(), scratch.data());
  for (int i = 0; i < 200; ++i) ASSERT_NEAR(y[i], i < 48 ? 0.0 : 0.75 * x[i - 48], 1e-5) << i;
}

TEST(BandFilterHrir, FlatBandsScaleThePairWithoutShift) {
  RetrievalWorkArea area(64, 128);
  area.left().assign(128, 0.0f);
  area.right().assign(128, 0.0f);
  area.left()[10] = 1.0f;
  area.right()[20] = -2.0f;
  const Bands half = constant(0.5);
  _bpfilter_hrir(area.work(), 128, half.data());
  for (int i = 0; i < 128; ++i) {
    ASSERT_EQ(area.left()[i], i == 10 ? 0.5f : 0.0f) << i;
    ASSERT_EQ(area.right()[i], i == 20 ? -1.0f : 0.0f) << i;
  }
}

TEST(BandFilterHrir, OneDifferingBandFiltersAndShiftsByFortyEight) {
  RetrievalWorkArea area(64, 128);
  area.left().assign(128, 0.0f);
  area.right().assign(128, 0.0f);
  area.left()[10] = 1.0f;
  area.right()[20] = 1.0f;
  const Bands bands = one_differs(30, 0.9);
  _bpfilter_hrir(area.work(), 128, bands.data());
  const std::array<float, 96> taps = taps_of(area, bands);
  for (int i = 0; i < 128; ++i) {
    ASSERT_NEAR(area.left()[i], i >= 10 && i < 106 ? taps[i - 10] : 0.0f, 1e-7) << i;
    ASSERT_NEAR(area.right()[i], i >= 20 && i < 116 ? taps[i - 20] : 0.0f, 1e-7) << i;
  }
  // Mostly the 0.5 of the other bands, 48 samples late; band 30 adds a ripple.
  EXPECT_NEAR(area.left()[58], 0.5 + 0.4 / 48, 1e-6);
  EXPECT_GT(std::fabs(area.left()[59]), 1e-3);
  // The work area's tap buffer holds the taps just applied.
  for (int n = 0; n < 96; ++n) EXPECT_EQ(area.work()->band_taps[n], taps[n]);
}

}  // namespace
