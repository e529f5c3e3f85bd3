// Measuring helpers shared by the equaliser tests and the accuracy report.
#ifndef EQUALISER_TEST_CASCADE_MEASURE_H
#define EQUALISER_TEST_CASCADE_MEASURE_H

#include <array>
#include <cstdint>
#include <vector>

#include "equaliser/quillorant_equalizer.h"

namespace equaliser_test {

using Gains = std::array<float, QUILLORANT_EQUALIZER_BANDS>;
using quillorant_equalizer_neural_processor::EQUALIZER;

// The curves the editor's toggles write: treble, bass, both.
extern const Gains kTrebleBoost;
extern const Gains kBassBoost;
extern const Gains kBothBoosts;

// 31.25 x 2^band Hz.
double BandCentreHz(int band);

// Gain (dB) of one channel's whole cascade at frequency_hz, computed from what Process runs:
// the overall gain and the coefficients rounded to float, out-of-range bands passing unchanged.
double CascadeGainDb(const EQUALIZER& equalizer, double frequency_hz, int64_t sample_rate);

struct Accuracy {
  double largest_error_db = 0.0;
  double rms_error_db = 0.0;
};

// Error of the cascade at the ten band centres against each request.
Accuracy MeasureAccuracy(const std::vector<Gains>& requests, int64_t sample_rate);

// Fixed-seed requests, every gain uniform in [-limit_db, limit_db].
std::vector<Gains> RandomRequests(uint64_t seed, int count, float limit_db);

// Steady-state gain (dB) of a unit sine at frequency_hz run through Process in blocks of
// block_size: one second to settle, then four seconds measured by a single DFT bin (every
// band centre completes whole cycles in four seconds).
double SineGainThroughProcess(EQUALIZER* equalizer, double frequency_hz, int64_t sample_rate, int64_t block_size);

}  // namespace equaliser_test

#endif  // EQUALISER_TEST_CASCADE_MEASURE_H
