// Band design: the reference band, symmetry of boost and cut, centres, and the usable range.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "cascade_measure.h"
#include "equaliser/peaking_band_design.h"
#include "equaliser/quillorant_equalizer.h"

namespace {

namespace qnp = quillorant_equalizer_neural_processor;
// π to double precision, used to turn hertz into radians per sample.
constexpr double kPi = 3.14159265358979323846;

// Gain in dB of one designed band on its own: BiquadPowerGain gives the squared magnitude of the
// band's biquad at angle w, and the normalisation is squared too because it scales amplitude, so
// 10·log10 of the power equals 20·log10 of the amplitude.
double BandGainDb(const qnp::BAND_DESIGN& d, double frequency_hz, int64_t sample_rate) {
  // Radians per sample; for example, 1 kHz at 44.1 kHz gives 2π·1000/44100 ≈ 0.1425.
  const double w = 2.0 * kPi * frequency_hz / static_cast<double>(sample_rate);
  const double power = quillorant_equalizer_design::BiquadPowerGain(d.factors.b1, d.factors.b2, d.factors.a1,
                                                                    d.factors.a2, std::cos(w), std::sin(w));
  return 10.0 * std::log10(power * d.normalisation * d.normalisation);
}

TEST(DesignBand, Band5At6dBMatchesTheReferenceAndGives6dBAt1kHz) {
  // Band 5's centre is 31.25·2^5 = 1000 Hz. This is the reference band, checked to 1e-9 against
  // fixed coefficient values.
  const qnp::BAND_DESIGN d = qnp::DesignBand(5, 6.0, 44100);
  ASSERT_TRUE(d.in_range);
  EXPECT_NEAR(d.factors.b1, -1.8036290903, 1e-9);
  EXPECT_NEAR(d.factors.b2, 0.8220914818, 1e-9);
  EXPECT_NEAR(d.factors.a1, -1.8873747781, 1e-9);
  EXPECT_NEAR(d.factors.a2, 0.9066944111, 1e-9);
  EXPECT_NEAR(d.normalisation, 1.0464317682, 1e-9);
  EXPECT_NEAR(BandGainDb(d, 1000.0, 44100), 6.0, 1e-9);

  // The same band alone in a running equaliser, measured on a 1 kHz sine.
  qnp::EQUALIZER equalizer;
  // The record is set by hand so that Process filters with band 5 alone. overall_gain is the
  // product of the bands' normalisations, which here is just band 5's.
  equalizer.active = 1;
  equalizer.primed = 1;
  equalizer.factors[5] = d.factors;
  equalizer.overall_gain = d.normalisation;
  // The float filter, run on a real sine, must agree with the double-precision design within
  // 0.0005 dB.
  EXPECT_NEAR(equaliser_test::SineGainThroughProcess(&equalizer, 1000.0, 44100, 256), 6.0, 0.0005);
}

// A cut is the boost's inverse: numerator and denominator change places, to the bit.
TEST(DesignBand, CutSwapsNumeratorAndDenominatorOfTheBoost) {
  // For every band and for gains up to 22 dB, the cut at −g must be the exact swap of the boost at
  // +g, so a boost followed by the matching cut cancels.
  for (int band = 0; band < 10; ++band) {
    for (double gain : {0.5, 6.0, 12.0, 22.0}) {
      const qnp::BAND_DESIGN boost = qnp::DesignBand(band, gain, 44100);
      const qnp::BAND_DESIGN cut = qnp::DesignBand(band, -gain, 44100);
      ASSERT_TRUE(boost.in_range && cut.in_range);
      EXPECT_EQ(cut.factors.b1, boost.factors.a1) << band << " " << gain;
      EXPECT_EQ(cut.factors.b2, boost.factors.a2) << band << " " << gain;
      EXPECT_EQ(cut.factors.a1, boost.factors.b1) << band << " " << gain;
      EXPECT_EQ(cut.factors.a2, boost.factors.b2) << band << " " << gain;
      // The normalisations are only checked to 1e-15, since the product of two doubles need not
      // round to exactly 1.
      EXPECT_NEAR(cut.normalisation * boost.normalisation, 1.0, 1e-15);
    }
  }
}

// At 0 dB the numerator equals the denominator, so the band's response is exactly 1 and its
// normalisation is exactly 1.
TEST(DesignBand, ZeroGainIsTheIdentity) {
  for (int band = 0; band < 10; ++band) {
    const qnp::BAND_DESIGN d = qnp::DesignBand(band, 0.0, 44100);
    EXPECT_TRUE(d.in_range);
    EXPECT_EQ(d.factors.b1, d.factors.a1);
    EXPECT_EQ(d.factors.b2, d.factors.a2);
    EXPECT_EQ(d.normalisation, 1.0);
  }
}

// Each band meets its design gain exactly at 31.25 x 2^m Hz, whatever the rate.
TEST(DesignBand, EveryBandMeetsItsGainAtItsCentre) {
  // The centres are fixed in hertz, so at each rate they fall at a different fraction of the rate;
  // the design must still hit the gain at the centre.
  for (int64_t rate : {44100, 48000, 96000}) {
    for (int band = 0; band < 10; ++band) {
      for (double gain : {-20.0, -6.0, 3.0, 12.0}) {
        const qnp::BAND_DESIGN d = qnp::DesignBand(band, gain, rate);
        ASSERT_TRUE(d.in_range);
        EXPECT_NEAR(BandGainDb(d, equaliser_test::BandCentreHz(band), rate), gain, 1e-8)
            << rate << " Hz, band " << band;
      }
    }
  }
  // The two ends of the centre series: 31.25·2^0 and 31.25·2^9 = 16000 Hz.
  EXPECT_EQ(equaliser_test::BandCentreHz(0), 31.25);
  EXPECT_EQ(equaliser_test::BandCentreHz(9), 16000.0);
}

// One expected verdict: whether DesignBand builds this band at this rate.
struct RangeCase {
  int band;
  int64_t rate;
  bool in_range;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << "band " << c.band << " at " << c.rate << " Hz"; }

class BandRange : public ::testing::TestWithParam<RangeCase> {};

// Centres at or above half the rate, and bandwidths past pi, would be unstable or aliased.
TEST_P(BandRange, OutOfRangeBandsAreTheIdentity) {
  const RangeCase c = GetParam();
  // Both signs are tried, since a cut swaps numerator and denominator and must be judged in or out
  // of range the same way.
  for (double gain : {-20.0, 6.0}) {
    const qnp::BAND_DESIGN d = qnp::DesignBand(c.band, gain, c.rate);
    EXPECT_EQ(d.in_range, c.in_range) << c.band << " at " << c.rate;
    // Out of range means all-zero factors and a normalisation of 1: Process skips such a band, and
    // it leaves the overall gain unchanged.
    if (!c.in_range) {
      EXPECT_EQ(d.factors.b1, 0.0);
      EXPECT_EQ(d.factors.b2, 0.0);
      EXPECT_EQ(d.factors.a1, 0.0);
      EXPECT_EQ(d.factors.a2, 0.0);
      EXPECT_EQ(d.normalisation, 1.0);
    }
  }
}

// Cases on both sides of each limit. Band 9 (16 kHz) is out at 32000, where its centre is exactly
// half the rate, and in at 34000. Band 8 (8 kHz) is out at 18000 even though 8000 < 9000, which is
// the bandwidth limit, and in at 19000. Band 7 (4 kHz) is out at 11025 and in at 11300. Band 0 at
// rate 1 is out.
INSTANTIATE_TEST_SUITE_P(
    Rates, BandRange,
    ::testing::Values(RangeCase{9, 24000, false}, RangeCase{9, 22050, false}, RangeCase{9, 32000, false},
                      RangeCase{9, 34000, true}, RangeCase{9, 44100, true}, RangeCase{8, 18000, false},
                      RangeCase{8, 16000, false}, RangeCase{8, 19000, true}, RangeCase{8, 22050, true},
                      RangeCase{7, 11025, false}, RangeCase{7, 8000, false}, RangeCase{7, 11300, true},
                      RangeCase{6, 4000, false}, RangeCase{0, 1, false}, RangeCase{0, 8000, true}));

// Over a sweep of rates and gains every band either is the identity or has float coefficients
// whose poles lie inside the unit circle.
TEST(DesignBand, EveryBuiltBandIsStableInFloat) {
  for (int64_t rate :
       {8000, 11025, 16000, 18750, 22050, 24000, 24300, 32000, 44100, 48000, 88200, 96000, 192000, 384000}) {
    for (int band = 0; band < 10; ++band) {
      // Only the necessary condition is checked: a centre at or above half the rate must be out of
      // range. A band below that may still be out of range because of its bandwidth, and such
      // bands are skipped by the continue.
      const bool centre_below_half_rate = equaliser_test::BandCentreHz(band) * 2.0 < rate;
      for (double gain : {-25.0, -12.0, -1.0, 1.0, 12.0, 25.0}) {
        const qnp::BAND_DESIGN d = qnp::DesignBand(band, gain, rate);
        if (!centre_below_half_rate) {
          EXPECT_FALSE(d.in_range);
        }
        if (!d.in_range) continue;
        // The poles are checked on a1 and a2 rounded to float, because Process runs with float
        // coefficients. A design that is stable in double could still fail here.
        const double radius = quillorant_equalizer_design::LargestPoleRadius(static_cast<float>(d.factors.a1),
                                                                             static_cast<float>(d.factors.a2));
        EXPECT_LT(radius, 1.0) << "band " << band << " at " << rate << " Hz, " << gain;
      }
    }
  }
}

// The network's input range is ±12 dB (see the Table test). A request of 20 dB must still give a
// design gain more than 1 dB above the 12 dB one, so the correction does not clamp at the fitted
// limit.
TEST(CorrectGains, ExtrapolatesBeyondTheFittedRange) {
  float at_limit[10] = {}, beyond[10] = {};
  at_limit[3] = 12.0f;
  beyond[3] = 20.0f;
  double design_at_limit[10], design_beyond[10];
  qnp::CorrectGains(at_limit, design_at_limit);
  qnp::CorrectGains(beyond, design_beyond);
  EXPECT_GT(design_beyond[3], design_at_limit[3] + 1.0);
}

}  // namespace
