// Unusable bands, non-finite gains and non-finite audio never leave a runaway filter behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "equaliser/quillorant_equalizer.h"

namespace {

namespace qnp = quillorant_equalizer_neural_processor;

// One noise run: the rate, the gain given to all ten bands, and the output peak above which the
// cascade counts as running away.
struct NoiseCase {
  int64_t rate;
  float gain_db;
  double peak_limit;  // linear; a stable cascade stays far below it, a runaway one does not
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.rate << " Hz, " << c.gain_db << " dB"; }

class FullScaleNoise : public ::testing::TestWithParam<NoiseCase> {};

// Ten seconds of full-scale noise, every band boosted: finite and bounded at low rates where
// the top bands' centres reach half the rate.
TEST_P(FullScaleNoise, StaysFiniteAndBounded) {
  const NoiseCase c = GetParam();
  const int64_t block = 256;
  quillorant_equalizer_handle* handle = nullptr;
  // Two channels: the left gets uniform noise and the right a square wave at half the rate, the
  // frequency where top bands near their limit would blow up.
  ASSERT_EQ(quillorant_equalizer_Grab(&handle, {0, 2, c.rate, block}), QUILLORANT_EQUALIZER_OK);
  float gains[10];
  // Every band gets the same gain, so all the boosts pile up together.
  for (float& g : gains) g = c.gain_db;
  ASSERT_EQ(quillorant_equalizer_Update(handle, gains), QUILLORANT_EQUALIZER_OK);

  // A fixed seed, so a failing run can be repeated exactly.
  std::mt19937 generator(21);
  std::vector<float> left(block), right(block);
  float* outputs[2] = {left.data(), right.data()};
  // Inputs and outputs point to the same buffers, so each block is processed in place and refilled
  // before the next.
  const float* inputs[2] = {left.data(), right.data()};
  double peak = 0.0;
  bool finite = true;
  // Ten seconds of audio, rounded up to whole blocks; for example, 441000 samples at 44.1 kHz take
  // 1723 blocks of 256.
  for (int64_t done = 0; done < 10 * c.rate; done += block) {
    for (int64_t i = 0; i < block; ++i) {
      // The top 24 bits of the 32-bit draw, divided by 2^23, give [0, 2), which the −1 shifts to
      // [−1, 1). 24 bits fit a float's mantissa exactly.
      left[i] = static_cast<float>(generator() >> 8) / 8388608.0f - 1.0f;
      right[i] = (i & 1) ? 1.0f : -1.0f;  // full-scale square wave at half the rate
    }
    ASSERT_EQ(quillorant_equalizer_Process(handle, outputs, inputs), QUILLORANT_EQUALIZER_OK);
    for (int64_t i = 0; i < block; ++i) {
      // finite stays false once any sample is NaN or infinite. This check is needed because fmax
      // ignores NaN, so the peak alone would miss it.
      finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
      peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    }
  }
  quillorant_equalizer_Free(handle);
  EXPECT_TRUE(finite);
  EXPECT_LT(peak, c.peak_limit);
}

// The limit grows with the boost: a 6 dB boost (×2 per band) gets 8, −12 dB gets 4 and 12 dB gets
// 16. 44100 is the ordinary-rate case beside the low rates.
INSTANTIATE_TEST_SUITE_P(LowRates, FullScaleNoise,
                         ::testing::Values(NoiseCase{24000, 6.0f, 8.0}, NoiseCase{22050, 6.0f, 8.0},
                                           NoiseCase{16000, 6.0f, 8.0}, NoiseCase{11025, 6.0f, 8.0},
                                           NoiseCase{8000, 6.0f, 8.0}, NoiseCase{24000, -12.0f, 4.0},
                                           NoiseCase{18750, 12.0f, 16.0}, NoiseCase{44100, 6.0f, 8.0}));

TEST(OutOfRangeBands, PassAudioUnchanged) {
  // At 8 kHz bands 7, 8 and 9 are out of range: they hold zero coefficients (Process skips
  // them) and add nothing to the overall gain.
  qnp::EQUALIZER equalizer;
  // Bands 7, 8 and 9 (4, 8 and 16 kHz) have centres at or above 4000 Hz, which is half of 8000.
  const float gains[10] = {0, 0, 0, 0, 0, 0, 0, 6, 6, 6};
  ASSERT_EQ(qnp::Update(&equalizer, gains, 8000), QUILLORANT_EQUALIZER_OK);
  // The expected overall gain is rebuilt as Update is expected to build it: CorrectGains' design
  // gains fed to DesignBand, and the product of their normalisations, where out-of-range bands
  // give 1.
  double expected_overall = 1.0;
  double design[10];
  qnp::CorrectGains(gains, design);
  for (int band = 0; band < 10; ++band) {
    const qnp::BAND_DESIGN d = qnp::DesignBand(band, design[band], 8000);
    expected_overall *= d.normalisation;
    if (band >= 7) {
      EXPECT_EQ(equalizer.factors[band].b1, 0.0);
      EXPECT_EQ(equalizer.factors[band].a2, 0.0);
    }
  }
  // Exact equality, because the same products are taken in the same band order.
  EXPECT_EQ(equalizer.overall_gain, expected_overall);
}

// One non-finite gain and the band it replaces.
struct BadGain {
  const char* name;
  float value;
  int band;
};

void PrintTo(const BadGain& c, std::ostream* os) { *os << c.name; }

class NonFiniteGains : public ::testing::TestWithParam<BadGain> {};

TEST_P(NonFiniteGains, AreIgnoredWithoutTouchingTheFilters) {
  const float good[10] = {2, -3, 4, 1, 0, -6, 3, 5, -2, 4};
  float bad[10];
  std::memcpy(bad, good, sizeof bad);
  // Only one band is bad and the rest are valid, so the whole update must be refused, not applied
  // in part.
  bad[GetParam().band] = GetParam().value;

  // control never sees the bad gains; tested is offered them before each of its 8 blocks.
  qnp::EQUALIZER tested, control;
  ASSERT_EQ(qnp::Update(&tested, good, 44100), QUILLORANT_EQUALIZER_OK);
  ASSERT_EQ(qnp::Update(&control, good, 44100), QUILLORANT_EQUALIZER_OK);
  std::mt19937 generator(5);
  std::vector<float> in(2048), out_tested(2048), out_control(2048), scratch(256);
  for (float& s : in) s = static_cast<float>(generator() >> 8) / 8388608.0f - 1.0f;
  for (int b = 0; b < 8; ++b) {
    // Both update paths must refuse the same input.
    EXPECT_EQ(qnp::Update(&tested, bad, 44100), QUILLORANT_EQUALIZER_GAINS_NOT_FINITE);
    EXPECT_EQ(qnp::UpdateKeepingZeros(&tested, bad, 44100), QUILLORANT_EQUALIZER_GAINS_NOT_FINITE);
    // The two equalisers share one scratch buffer, which is fine because the calls run one after
    // another.
    qnp::Process(&tested, out_tested.data() + 256 * b, scratch.data(), in.data() + 256 * b, 256);
    qnp::Process(&control, out_control.data() + 256 * b, scratch.data(), in.data() + 256 * b, 256);
  }
  // Bit-identical output shows that the refused updates changed neither the filters nor their
  // states.
  EXPECT_EQ(std::memcmp(out_tested.data(), out_control.data(), 2048 * sizeof(float)), 0);
  // The stored gains are still the last good request.
  EXPECT_EQ(std::memcmp(tested.gains, good, sizeof good), 0);

  // Through the handle, on an equaliser that is still inactive: it stays inactive.
  quillorant_equalizer_handle* handle = nullptr;
  ASSERT_EQ(quillorant_equalizer_Grab(&handle, {0, 2, 44100, 256}), QUILLORANT_EQUALIZER_OK);
  // A refused update through the handle must not activate any channel.
  EXPECT_EQ(quillorant_equalizer_Update(handle, bad), QUILLORANT_EQUALIZER_GAINS_NOT_FINITE);
  EXPECT_EQ(handle->equalizers[0].active, 0);
  EXPECT_EQ(handle->equalizers[1].active, 0);
  quillorant_equalizer_Free(handle);
}

INSTANTIATE_TEST_SUITE_P(Values, NonFiniteGains,
                         ::testing::Values(BadGain{"nan_first", std::numeric_limits<float>::quiet_NaN(), 0},
                                           BadGain{"nan_last", std::numeric_limits<float>::quiet_NaN(), 9},
                                           BadGain{"plus_infinity", std::numeric_limits<float>::infinity(), 4},
                                           BadGain{"minus_infinity", -std::numeric_limits<float>::infinity(), 9}),
                         [](const ::testing::TestParamInfo<BadGain>& info) { return info.param.name; });

// A block of non-finite audio spoils that block only; the next finite block comes out finite.
TEST(NonFiniteAudio, DoesNotPoisonLaterBlocks) {
  qnp::EQUALIZER equalizer;
  const float gains[10] = {3, 3, 2, 1, 0, 0, 1, 3, 3, 4};
  ASSERT_EQ(qnp::Update(&equalizer, gains, 44100), QUILLORANT_EQUALIZER_OK);
  std::vector<float> block(256, 0.25f), scratch(256);
  // NaN and infinity in the middle of an otherwise finite block.
  block[100] = std::numeric_limits<float>::quiet_NaN();
  block[101] = std::numeric_limits<float>::infinity();
  qnp::Process(&equalizer, block.data(), scratch.data(), block.data(), 256);
  for (int round = 0; round < 3; ++round) {
    std::vector<float> finite(256, 0.25f);
    qnp::Process(&equalizer, finite.data(), scratch.data(), finite.data(), 256);
    // Each of the three following finite blocks must come out finite, so the NaN from the bad
    // block must not stay in any band's state.
    for (float s : finite) ASSERT_TRUE(std::isfinite(s)) << "round " << round;
  }
  // The same holds for history seeded from non-finite audio.
  const float seed[2] = {std::numeric_limits<float>::infinity(), 1.0f};
  // The first sample of the seed is infinite. The two samples become every band's history, which
  // the next Update keeps because ResetWithAudio leaves the equaliser primed.
  qnp::ResetWithAudio(&equalizer, seed, 2);
  ASSERT_EQ(qnp::Update(&equalizer, gains, 44100), QUILLORANT_EQUALIZER_OK);
  std::vector<float> after(256, 0.5f);
  qnp::Process(&equalizer, after.data(), scratch.data(), after.data(), 256);
  for (float s : after) ASSERT_TRUE(std::isfinite(s));
}

}  // namespace
