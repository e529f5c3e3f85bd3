/*
 * Checks an equaliser design against the gains it was asked for. MeasureAccuracy designs a filter
 * cascade with Update for each request, evaluates the cascade's gain in dB at every band centre
 * from the biquad coefficients, and reports the largest and root-mean-square error. RandomRequests
 * produces reproducible gain requests within plus or minus a limit. SineGainThroughProcess
 * measures gain on actual audio instead, by passing a sine through Process block by block and
 * correlating the output against that frequency.
 */
#include "cascade_measure.h"

#include <cmath>
#include <random>

#include "equaliser/peaking_band_design.h"

namespace equaliser_test {

namespace qnp = quillorant_equalizer_neural_processor;

const Gains kTrebleBoost = {0, 0, 0, 0, 0, 0, 1, 5, 3, 4};
const Gains kBassBoost = {3, 3, 2, 1, 0, 0, 0, 0, 0, 0};
const Gains kBothBoosts = {3, 3, 2, 1, 0, 0, 1, 3, 3, 4};

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Centres double from band to band: band 0 is 31.25 Hz and band 9 is 31.25 * 512 = 16000 Hz.
double BandCentreHz(int band) { return 31.25 * static_cast<double>(1 << band); }

// An inactive equaliser counts as 0 dB. Otherwise the power gain is the squared overall gain times
// each biquad's power gain at w = 2*pi*f/rate, and it is converted with 10 log10. For example, an
// overall gain of 2 alone gives about 6.02 dB.
double CascadeGainDb(const EQUALIZER& equalizer, double frequency_hz, int64_t sample_rate) {
  if (!equalizer.active) return 0.0;
  const double w = 2.0 * kPi * frequency_hz / static_cast<double>(sample_rate);
  // Rounding through float makes the measure use the same single-precision values as the
  // coefficients.
  const double overall = static_cast<float>(equalizer.overall_gain);
  double power = overall * overall;
  for (const qnp::FILTERFACTORS& f : equalizer.factors) {
    power *= quillorant_equalizer_design::BiquadPowerGain(static_cast<float>(f.b1), static_cast<float>(f.b2),
                                                          static_cast<float>(f.a1), static_cast<float>(f.a2),
                                                          std::cos(w), std::sin(w));
  }
  return 10.0 * std::log10(power);
}

Accuracy MeasureAccuracy(const std::vector<Gains>& requests, int64_t sample_rate) {
  Accuracy accuracy;
  double squares = 0.0;
  int count = 0;
  for (const Gains& request : requests) {
    EQUALIZER equalizer;
    qnp::Update(&equalizer, request.data(), sample_rate);
    for (int m = 0; m < QUILLORANT_EQUALIZER_BANDS; ++m) {
      // A signed error in dB for one band, measured at that band's centre.
      const double error = CascadeGainDb(equalizer, BandCentreHz(m), sample_rate) - request[m];
      accuracy.largest_error_db = std::fmax(accuracy.largest_error_db, std::fabs(error));
      squares += error * error;
      ++count;
    }
  }
  // With no requests the count is zero, and the RMS is reported as 0 instead of dividing by zero.
  accuracy.rms_error_db = count > 0 ? std::sqrt(squares / count) : 0.0;
  return accuracy;
}

std::vector<Gains> RandomRequests(uint64_t seed, int count, float limit_db) {
  std::mt19937_64 generator(seed);
  std::vector<Gains> requests(static_cast<size_t>(count));
  for (Gains& request : requests) {
    for (float& gain : request) {
      // Top 24 bits to a float in [0, 1]: the same values on every platform.
      const double unit = static_cast<double>(generator() >> 40) / 16777215.0;
      gain = static_cast<float>(-limit_db + 2.0 * limit_db * unit);
    }
  }
  return requests;
}

// The first second of output is discarded as settling time and the next four seconds are measured.
// Processing is in place, with a separate scratch buffer. Amplitude is twice the magnitude of the
// sine and cosine correlation divided by the sample count. A unit-gain sine correlates to about
// measured/2, which gives an amplitude of 1, or 0 dB.
double SineGainThroughProcess(EQUALIZER* equalizer, double frequency_hz, int64_t sample_rate, int64_t block_size) {
  const int64_t settle = sample_rate;
  const int64_t measured = 4 * sample_rate;
  const double w = 2.0 * kPi * frequency_hz / static_cast<double>(sample_rate);
  std::vector<float> block(static_cast<size_t>(block_size));
  std::vector<float> scratch(static_cast<size_t>(block_size));
  double re = 0.0, im = 0.0;
  for (int64_t start = 0; start < settle + measured; start += block_size) {
    for (int64_t i = 0; i < block_size; ++i) {
      block[i] = static_cast<float>(std::sin(w * static_cast<double>(start + i)));
    }
    qnp::Process(equalizer, block.data(), scratch.data(), block.data(), block_size);
    for (int64_t i = 0; i < block_size; ++i) {
      const int64_t n = start + i;
      // Samples before the window are settling time. Samples past it come from a final block that
      // overruns the window, and both are skipped.
      if (n < settle || n >= settle + measured) continue;
      re += block[i] * std::cos(w * static_cast<double>(n));
      im += block[i] * std::sin(w * static_cast<double>(n));
    }
  }
  const double amplitude = 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(measured);
  return 20.0 * std::log10(amplitude);
}

}  // namespace equaliser_test
