// Requested gain vectors and the design gains that make the whole cascade meet them.
#ifndef EQ_FIT_GAIN_TARGETS_H
#define EQ_FIT_GAIN_TARGETS_H

#include <cstdint>
#include <vector>

namespace eq_fit {

constexpr int kBands = 10;
constexpr double kFitSampleRate = 44100.0;
constexpr double kRequestLimitDb = 12.0;

// The curves the editor's bass and treble toggles write (treble, bass, both).
extern const double kBoostCurves[3][kBands];

// Deterministic 64-bit generator (splitmix64); uniform doubles from its top 53 bits.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  double Uniform(double low, double high);

 private:
  uint64_t state_;
};

// Gain of the whole cascade (ten bands designed at 44.1 kHz with `design` dB, overall gain
// included) at each band centre, in dB.
void CascadeGainAtCentres(const double* design, double* gain_db);

// Solves CascadeGainAtCentres(design) = requested. Returns the largest remaining error (dB).
double SolveDesignGains(const double* requested, double* design);

struct TrainingPair {
  double requested[kBands];
  double design[kBands];
  double weight;
};

// The fixed-seed training set: uniform vectors, smooth curves, single bands and the boost
// curves, each with its mirror image (all gains negated; the band design is odd in dB).
std::vector<TrainingPair> MakeTrainingSet(uint64_t seed);

// The fixed-seed random test vectors, uniform in [-12, 12] dB.
std::vector<TrainingPair> MakeUniformSet(uint64_t seed, int count);

}  // namespace eq_fit

#endif  // EQ_FIT_GAIN_TARGETS_H
