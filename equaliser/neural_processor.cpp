// Per-channel equaliser: network-corrected design of ten peaking bands and their float filtering.
#include <cmath>
#include <cstring>

#include "equaliser/peaking_band_design.h"
#include "equaliser/quillorant_equalizer.h"

namespace quillorant_equalizer_neural_10bands44p1k {

// Stores the fitted table's address. A null out-pointer is ignored rather than written through.
void Get(const PARAMETERS** table) {
  if (table != nullptr) *table = &constantparameters;
}

}  // namespace quillorant_equalizer_neural_10bands44p1k

namespace quillorant_equalizer_neural_processor {

namespace {

struct StandardMath {
  static double Exp10(double x) { return std::pow(10.0, x); }
  static double Tan(double x) { return std::tan(x); }
  static double Cos(double x) { return std::cos(x); }
  static double Tanh(double x) { return std::tanh(x); }
  static double Sqrt(double x) { return std::sqrt(x); }
};

// The request is refused if any one of the ten gains is NaN or infinite, so no band is ever
// designed from a partly bad vector.
bool AllFinite(const float* gains) {
  for (int k = 0; k < kBands; ++k) {
    if (!std::isfinite(gains[k])) return false;
  }
  return true;
}

// The comparison is exact, so a gain of 1e-30 dB still counts as a request and keeps the filters
// running. A gain of -0.0f compares equal to zero and counts as flat.
bool AllZero(const float* gains) {
  for (int k = 0; k < kBands; ++k) {
    if (gains[k] != 0.0f) return false;
  }
  return true;
}

// This compares exactly against the stored request, to decide whether a redesign can be skipped.
// NaN never reaches it because the gains have already been checked as finite.
bool SameGains(const float* a, const float* b) {
  for (int k = 0; k < kBands; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// The designer marks a band that is out of range by setting all four coefficients to zero. The
// band's recursion would then give y = x, so ProcessPart skips it and only carries its history
// forward.
bool IsIdentity(const FILTERFACTORS& f) { return f.b1 == 0.0 && f.b2 == 0.0 && f.a1 == 0.0 && f.a2 == 0.0; }

bool StateFinite(const STATE& s) {
  return std::isfinite(s.x1) && std::isfinite(s.x2) && std::isfinite(s.y1) && std::isfinite(s.y2);
}

// Refuses what the design cannot use, before anything is touched.
int CheckUpdate(const EQUALIZER* equalizer, const float* gains, int64_t sample_rate) {
  if (equalizer == nullptr || gains == nullptr || sample_rate <= 0) {
    return QUILLORANT_EQUALIZER_INVALID_ARGUMENT;
  }
  if (!AllFinite(gains)) return QUILLORANT_EQUALIZER_GAINS_NOT_FINITE;
  return QUILLORANT_EQUALIZER_OK;
}

}  // namespace

// Only the flags are cleared. The stale band states are zeroed by UpdateKeepingZeros at the next
// activation, because primed is now 0.
void Reset(EQUALIZER* equalizer) {
  equalizer->active = 0;
  equalizer->primed = 0;
}

// Every band gets the same history, as if the audio had passed unchanged through each band. For
// example, samples {a, b, c} with count 3 give x2 = y2 = b and x1 = y1 = c. With count 0 the
// states stay as they were, but primed still becomes 1.
void ResetWithAudio(EQUALIZER* equalizer, const float* samples, int64_t count) {
  equalizer->active = 0;
  for (STATE& state : equalizer->states) {
    if (count > 1) state.x2 = state.y2 = samples[count - 2];
    if (count >= 1) state.x1 = state.y1 = samples[count - 1];
  }
  equalizer->primed = 1;
}

// The flat test comes after validation, so bad input is refused even when it is flat. A flat
// request clears only active. Because the skip in UpdateKeepingZeros needs active, the next
// non-flat request always redesigns, even with the old gains.
int Update(EQUALIZER* equalizer, const float* gains, int64_t sample_rate) {
  const int status = CheckUpdate(equalizer, gains, sample_rate);
  if (status != QUILLORANT_EQUALIZER_OK) return status;
  if (AllZero(gains)) {
    equalizer->active = 0;
    return QUILLORANT_EQUALIZER_OK;
  }
  return UpdateKeepingZeros(equalizer, gains, sample_rate);
}

// The float request is widened to double, so the whole network runs in double with the standard
// maths functions. design_gains must hold ten doubles.
void CorrectGains(const float* requested_gains, double* design_gains) {
  double requested[kBands];
  for (int k = 0; k < kBands; ++k) requested[k] = requested_gains[k];
  quillorant_equalizer_design::CorrectBandGains<StandardMath>(
      quillorant_equalizer_neural_10bands44p1k::constantparameters, requested, design_gains);
}

// For example, at 32000 Hz band 9 is centred on 16000 Hz, so its centre is pi radians, which is
// not below pi. That band comes back as the identity, with normalisation 1.
BAND_DESIGN DesignBand(int band, double design_gain_db, int64_t sample_rate) {
  return quillorant_equalizer_design::DesignPeakingBand<StandardMath>(band, design_gain_db,
                                                                      static_cast<double>(sample_rate));
}

// Unlike Update, a request of all zeros is designed like any other, with each band at its
// network-corrected gain, instead of switching the channel to copying.
int UpdateKeepingZeros(EQUALIZER* equalizer, const float* gains, int64_t sample_rate) {
  const int status = CheckUpdate(equalizer, gains, sample_rate);
  if (status != QUILLORANT_EQUALIZER_OK) return status;
  if (equalizer->active && SameGains(gains, equalizer->gains)) return QUILLORANT_EQUALIZER_OK;

  // If ResetWithAudio primed the states, its history is kept, so the filters start from audio that
  // has already played. Otherwise the states are zeroed.
  if (!equalizer->active) {
    equalizer->overall_gain = 1.0;
    if (!equalizer->primed) {
      for (STATE& state : equalizer->states) state = STATE{};
    }
    for (FILTERFACTORS& factors : equalizer->factors) factors = FILTERFACTORS{};
    equalizer->active = 1;
    equalizer->primed = 1;
  }
  // The design cannot fail, because unusable bands become the identity. The stored gains therefore
  // always match the stored coefficients.
  std::memcpy(equalizer->gains, gains, sizeof equalizer->gains);

  double design_gains[kBands];
  CorrectGains(gains, design_gains);
  // The filters run with a numerator whose leading coefficient is 1. Each band's scale I/D is
  // folded into this product and applied once, as a single multiply. For example, normalisations
  // of 2 and 0.5 give 1.
  double overall_gain = 1.0;
  for (int m = 0; m < kBands; ++m) {
    const BAND_DESIGN design = DesignBand(m, design_gains[m], sample_rate);
    equalizer->factors[m] = design.factors;
    overall_gain *= design.normalisation;
  }
  equalizer->overall_gain = overall_gain;
  return QUILLORANT_EQUALIZER_OK;
}

// The coefficients are rounded to float once per call, the same rounding the design's stability
// check judged. The state is kept in locals and written back at the end, so count 0 leaves it
// unchanged.
void ApplyFilter(STATE* state, float* out, const float* in, int64_t count, const FILTERFACTORS* factors) {
  const float b1 = static_cast<float>(factors->b1);
  const float b2 = static_cast<float>(factors->b2);
  const float a1 = static_cast<float>(factors->a1);
  const float a2 = static_cast<float>(factors->a2);
  float x1 = state->x1, x2 = state->x2, y1 = state->y1, y2 = state->y2;
  for (int64_t n = 0; n < count; ++n) {
    const float x = in[n];
    const float y = x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    out[n] = y;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  }
  state->x1 = x1;
  state->x2 = x2;
  state->y1 = y1;
  state->y2 = y2;
}

// The copy is skipped when out and in are the same block, or when count <= 0. Otherwise memcpy is
// used, so partly overlapping blocks are not allowed.
void CopyAudio(float* out, const float* in, int64_t count) {
  if (out == in || count <= 0) return;
  std::memcpy(out, in, static_cast<size_t>(count) * sizeof(float));
}

void MultiplyAudio(float* out, const float* in, int64_t count, float gain) {
  for (int64_t n = 0; n < count; ++n) out[n] = in[n] * gain;
}

// With the equaliser inactive, or with three or fewer samples, the input is copied and no band
// history changes. Otherwise the work is done by ProcessPart.
void Process(EQUALIZER* equalizer, float* out, float* scratch, const float* in, int64_t count) {
  if (!equalizer->active || count <= 3) {
    CopyAudio(out, in, count);
    return;
  }
  ProcessPart(equalizer, out, scratch, in, count);
}

void ProcessPart(EQUALIZER* equalizer, float* out, float* scratch, const float* in, int64_t count) {
  if (count <= 0) return;
  if (!equalizer->active) {
    CopyAudio(out, in, count);
    return;
  }
  // The gain goes first, into out. Each band then reads out through scratch, and out may equal in
  // because the multiply is element by element.
  MultiplyAudio(out, in, count, static_cast<float>(equalizer->overall_gain));
  for (int k = 0; k < kBands; ++k) {
    STATE& state = equalizer->states[k];
    if (IsIdentity(equalizer->factors[k])) {
      // Out of range: the audio passes unchanged; the history follows it.
      state.x2 = state.y2 = count > 1 ? out[count - 2] : state.x1;
      state.x1 = state.y1 = out[count - 1];
      continue;
    }
    if (!StateFinite(state)) state = STATE{};
    // ApplyFilter needs distinct input and output blocks. Scratch must hold count floats.
    CopyAudio(scratch, out, count);
    ApplyFilter(&state, out, scratch, count, &equalizer->factors[k]);
  }
}

}  // namespace quillorant_equalizer_neural_processor
