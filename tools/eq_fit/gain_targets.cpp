/*
 * Builds the equaliser fit's training data: requested gain vectors (random, smooth, single-band
 * and the boost curves), each paired with the design gains that make the whole ten-band cascade
 * meet it at the band centres. SolveDesignGains finds those design gains by repeatedly calling
 * CascadeGainAtCentres, which reuses band-centre sines and cosines computed once. Every request
 * comes from the seeded Random, drawn in a fixed order, so the same seed reproduces the same
 * requests.
 */
#include "gain_targets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "equaliser/peaking_band_design.h"
#include "reproducible_math.h"

namespace eq_fit {

// Each row is one request, band 0 first; MakeTrainingSet adds all three with their mirrors at
// kBoostCurveWeight, and eq_fit also reports accuracy on them separately.
const double kBoostCurves[3][kBands] = {
    {0, 0, 0, 0, 0, 0, 1, 5, 3, 4},
    {3, 3, 2, 1, 0, 0, 0, 0, 0, 0},
    {3, 3, 2, 1, 0, 0, 1, 3, 3, 4},
};

namespace {

constexpr double kTenOverLn10 = 4.34294481903251827651;  // 10 / ln 10
constexpr int kMaximumIterations = 400;
// A solve stops once every band is within this many dB; otherwise it stops after
// kMaximumIterations and returns whatever error is left.
constexpr double kSolvedErrorDb = 1e-11;

// Training set make-up.
constexpr int kUniformVectors = 4000;
constexpr int kSmoothCurves = 2000;
// Weight of each boost curve and its mirror in the fit's cost, against 1 for every other pair, so
// misses on these curves cost fifty times more.
constexpr double kBoostCurveWeight = 50.0;

// Sine and cosine of each band centre at kFitSampleRate, the points at which CascadeGainAtCentres
// evaluates every biquad.
struct Centres {
  double cosine[kBands];
  double sine[kBands];
  Centres() {
    for (int m = 0; m < kBands; ++m) {
      ReproducibleSinCos(quillorant_equalizer_design::BandCentre(m, kFitSampleRate), &sine[m], &cosine[m]);
    }
  }
};

// Built on the first call and shared by every later cascade evaluation.
const Centres& FitCentres() {
  static const Centres centres;
  return centres;
}

// A smooth curve across the bands: an offset plus two slow cosines, clipped to the range.
void SmoothCurve(Random& random, double* requested) {
  const double offset = random.Uniform(-6.0, 6.0);
  double amplitude[2], cycles[2], phase[2];
  for (int i = 0; i < 2; ++i) {
    amplitude[i] = random.Uniform(0.0, 10.0);
    cycles[i] = random.Uniform(0.0, 1.5);
    phase[i] = random.Uniform(0.0, 2.0 * quillorant_equalizer_design::kPi);
  }
  for (int k = 0; k < kBands; ++k) {
    double value = offset;
    for (int i = 0; i < 2; ++i) {
      double s, c;
      // k / 9.0 runs from 0 at the first band to 1 at the last, so cycles of 1.5 gives one and a
      // half periods across the ten bands; the clipping below flattens peaks where offset plus
      // amplitudes pass 12 dB.
      ReproducibleSinCos(2.0 * quillorant_equalizer_design::kPi * cycles[i] * k / 9.0 + phase[i], &s, &c);
      value += amplitude[i] * c;
    }
    if (value > kRequestLimitDb) value = kRequestLimitDb;
    if (value < -kRequestLimitDb) value = -kRequestLimitDb;
    requested[k] = value;
  }
}

void AddWithMirror(std::vector<TrainingPair>& set, const double* requested, double weight) {
  TrainingPair pair;
  for (int k = 0; k < kBands; ++k) pair.requested[k] = requested[k];
  pair.weight = weight;
  const double error = SolveDesignGains(pair.requested, pair.design);
  // The negated comparison makes a NaN error stop the tool with exit code 2 as well.
  if (!(error <= 1e-6)) {
    std::fprintf(stderr, "eq_fit: a target did not converge (error %g dB)\n", error);
    std::exit(2);
  }
  set.push_back(pair);
  // The all-zero vector is its own mirror, so it is added only once.
  bool all_zero = true;
  for (int k = 0; k < kBands; ++k) all_zero = all_zero && requested[k] == 0.0;
  if (all_zero) return;
  for (int k = 0; k < kBands; ++k) {
    pair.requested[k] = -pair.requested[k];
    pair.design[k] = -pair.design[k];
  }
  set.push_back(pair);
}

}  // namespace

uint64_t Random::Next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

double Random::Uniform(double low, double high) {
  // Next() >> 11 keeps 53 bits and the factor is 2^-53, so unit lies in [0, 1) and the result in
  // [low, high).
  const double unit = static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
  return low + (high - low) * unit;
}

void CascadeGainAtCentres(const double* design, double* gain_db) {
  const Centres& centres = FitCentres();
  quillorant_equalizer_design::BAND_DESIGN bands[kBands];
  for (int k = 0; k < kBands; ++k) {
    bands[k] = quillorant_equalizer_design::DesignPeakingBand<ReproducibleMath>(k, design[k], kFitSampleRate);
  }
  for (int m = 0; m < kBands; ++m) {
    double power = 1.0;
    for (int k = 0; k < kBands; ++k) {
      const auto& f = bands[k].factors;
      // Power gains of cascaded sections multiply; normalisation is squared because it scales
      // amplitude.
      power *= bands[k].normalisation * bands[k].normalisation *
               quillorant_equalizer_design::BiquadPowerGain(f.b1, f.b2, f.a1, f.a2, centres.cosine[m], centres.sine[m]);
    }
    gain_db[m] = kTenOverLn10 * ReproducibleLog(power);
  }
}

// Each band meets its own centre exactly, so the cascade's Jacobian has a unit diagonal and
// the neighbours' spill-over is well below one: the plain fixed point converges.
double SolveDesignGains(const double* requested, double* design) {
  for (int k = 0; k < kBands; ++k) design[k] = requested[k];
  double largest_error = 0.0;
  for (int iteration = 0; iteration < kMaximumIterations; ++iteration) {
    double gain[kBands];
    CascadeGainAtCentres(design, gain);
    largest_error = 0.0;
    for (int k = 0; k < kBands; ++k) {
      const double error = requested[k] - gain[k];
      // Fixed-point step: each band's miss is added to its own design gain; a 6 dB request met as
      // 6.4 dB lowers that design gain by 0.4 dB for the next pass.
      design[k] += error;
      if (std::fabs(error) > largest_error) largest_error = std::fabs(error);
    }
    if (largest_error < kSolvedErrorDb) break;
  }
  return largest_error;
}

std::vector<TrainingPair> MakeTrainingSet(uint64_t seed) {
  Random random(seed);
  std::vector<TrainingPair> set;
  double requested[kBands];

  for (int i = 0; i < kUniformVectors; ++i) {
    for (int k = 0; k < kBands; ++k) requested[k] = random.Uniform(-12.0, 12.0);
    AddWithMirror(set, requested, 1.0);
  }
  for (int i = 0; i < kSmoothCurves; ++i) {
    SmoothCurve(random, requested);
    AddWithMirror(set, requested, 1.0);
  }
  for (int band = 0; band < kBands; ++band) {
    // Single-band requests from 0.5 to 12 dB in 0.5 dB steps, 24 per band, with every other band
    // at zero.
    for (int step = 1; step <= 24; ++step) {
      for (int k = 0; k < kBands; ++k) requested[k] = 0.0;
      requested[band] = 0.5 * step;
      AddWithMirror(set, requested, 1.0);
    }
  }
  for (const auto& curve : kBoostCurves) AddWithMirror(set, curve, kBoostCurveWeight);
  for (int k = 0; k < kBands; ++k) requested[k] = 0.0;
  AddWithMirror(set, requested, 1.0);
  return set;
}

std::vector<TrainingPair> MakeUniformSet(uint64_t seed, int count) {
  Random random(seed);
  std::vector<TrainingPair> set;
  for (int i = 0; i < count; ++i) {
    TrainingPair pair;
    for (int k = 0; k < kBands; ++k) pair.requested[k] = random.Uniform(-12.0, 12.0);
    pair.weight = 1.0;
    SolveDesignGains(pair.requested, pair.design);
    set.push_back(pair);
  }
  return set;
}

}  // namespace eq_fit
