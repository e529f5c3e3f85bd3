// HRIR retrieval: direction conversions, candidate lookup through the
// direction table, the nearest measured pair and the three-point mix
// (inverse-distance mix of magnitude spectra, minimum-phase rebuild, ear delays
// from the head-and-torso model).
//
// Everything here runs inside response builds, on the audio thread for the
// dynamic part: no allocation, no plan making, no I/O. Events are counted with
// _diag_count and printed later.
#include "zqengine_bank_format.h"
#include "zqengine_internal.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;
// Below this length a vector has no elevation; below this share of its length
// the horizontal part gives no azimuth.
constexpr double kShortestVector = 2.77556e-14;
constexpr double kLeastHorizontalShare = 1e-7;
// Candidates at chordal distance 1 (60 degrees) or more are out of reach.
constexpr double kReach = 1.0;
// A measurement this close to the wanted direction gets a fixed large weight.
constexpr double kCoincident = 2.5e-4;
constexpr double kCoincidentWeight = 4000.0;
// Floor of the magnitude before its logarithm.
constexpr float kSmallestMagnitude = 1.38778e-17f;

// asin of a ratio that rounding may have pushed just past +-1 (NaN passes).
double clamped_asin(double ratio) {
  if (ratio > 1.0) ratio = 1.0;
  if (ratio < -1.0) ratio = -1.0;
  return std::asin(ratio);
}

bool finite3(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Scan of the candidates' distances in table order: the smallest distance
// strictly below the bound, earlier entries winning ties; -1 when none.
int32_t nearest_entry(const double* distances, int32_t count) {
  double best = kReach;
  int32_t chosen = -1;
  for (int32_t c = 0; c < count; ++c) {
    if (distances[c] < best) {
      best = distances[c];
      chosen = c;
    }
  }
  return chosen;
}

float* frame_floats(zqengine_work_area* work, int index) {
  return reinterpret_cast<float*>(work->scratch_spectra[index]);
}

// Adds weight x |X[k]| of one ear's 2N-point spectrum into accumulator (real
// parts). From the hash: the first partition holds left in the real and right
// in the imaginary part, split by conjugate symmetry.
void add_hash_magnitudes(const float* z, int32_t points, int32_t ear, double weight, float* accumulator) {
  // k = 0: the real part is the left value, the imaginary part the right one.
  accumulator[0] += static_cast<float>(weight * std::fabs(ear == 0 ? z[0] : z[1]));
  for (int32_t k = 1; k < points; ++k) {
    const float re = z[2 * k], im = z[2 * k + 1];
    const float mirror_re = z[2 * (points - k)], mirror_im = -z[2 * (points - k) + 1];  // conj Z[2N-k]
    // Left (Z + conj Zm)/2; right (Z - conj Zm)/2j, whose magnitude is |Z - conj Zm|/2.
    const float sum_re = ear == 0 ? re + mirror_re : re - mirror_re;
    const float sum_im = ear == 0 ? im + mirror_im : im - mirror_im;
    accumulator[2 * k] += static_cast<float>(weight * 0.5 * std::hypot(sum_re, sum_im));
  }
}

// Adds weight x |FFT| of one measured HRIR, placed time-reversed into the last
// points of S0 (at most 2N samples of it: a longer HRIR is truncated).
void add_measured_magnitudes(zqengine_work_area* work, const float* hrir, int32_t length, double weight,
                             float* accumulator) {
  const int32_t points = 2 * work->block_size;
  const int32_t used = length < points ? length : points;
  float* s0 = frame_floats(work, 0);
  std::memset(s0, 0, sizeof(float) * 2 * static_cast<size_t>(points));
  for (int32_t m = 0; m < used; ++m) s0[2 * (points - used + m)] = hrir[used - 1 - m];
  fftwf_execute(work->plan_s0_to_s1);
  const float* s1 = frame_floats(work, 1);
  for (int32_t k = 0; k < points; ++k) {
    accumulator[2 * k] += static_cast<float>(weight * std::hypot(s1[2 * k], s1[2 * k + 1]));
  }
}

// Minimum-phase impulse response of the magnitudes in `spectrum` (real
// parts), through the two frames and plans of one ear: `spectrum` forward into
// `other`, backward from `spectrum` into `other`. The response h[m] is left in
// `other` at index (2N - m) mod 2N, real part, scaled by 2N.
void rebuild_minimum_phase(float* spectrum, float* other, fftwf_plan forward_other_to_spectrum,
                           fftwf_plan backward_spectrum_to_other, const float* window, int32_t points) {
  // Log magnitude into `other`; forward gives 2N times the real cepstrum.
  for (int32_t k = 0; k < points; ++k) {
    const float magnitude = spectrum[2 * k];
    // NaN also takes the floor.
    other[2 * k] = std::log(magnitude > kSmallestMagnitude ? magnitude : kSmallestMagnitude);
    other[2 * k + 1] = 0.0f;
  }
  fftwf_execute(forward_other_to_spectrum);
  // Fold the cepstrum onto its causal half.
  for (int32_t k = 0; k < points; ++k) {
    spectrum[2 * k] *= window[k];
    spectrum[2 * k + 1] *= window[k];
  }
  fftwf_execute(backward_spectrum_to_other);
  // `other` now holds 2N times the conjugate of the minimum-phase log
  // spectrum; its exponential goes back into `spectrum`.
  const float scale = 1.0f / static_cast<float>(points);
  for (int32_t k = 0; k < points; ++k) {
    const float magnitude = std::exp(other[2 * k] * scale);
    const float angle = other[2 * k + 1] * scale;
    spectrum[2 * k] = magnitude * std::cos(angle);
    spectrum[2 * k + 1] = magnitude * std::sin(angle);
  }
  fftwf_execute(backward_spectrum_to_other);
}

// One ear's output: zeros up to the shift, then the minimum-phase response.
void write_shifted_response(float* out, int32_t length, int32_t shift, const float* rebuilt, int32_t points) {
  const float scale = 1.0f / static_cast<float>(points);
  for (int32_t m = 0; shift + m < length && m < points; ++m) {
    const int32_t index = (points - m) % points;
    out[shift + m] = rebuilt[2 * index] * scale;
  }
}

bool hash_serves(const zqengine_config* cfg, const zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                 const zqengine_hrtf_hash* hash) {
  return hash != nullptr && hash->kind_tag == ZQENGINE_TAG_HRTF_HASH && hash->spectra != nullptr &&
         hash->block_size == cfg->block_size && hash->block_size == work->block_size &&
         hash->sample_rate == hrtf->sample_rate && hash->hrir_length == hrtf->hrir_length &&
         hash->hrir_count == hrtf->hrir_count && hash->block_size >= hash->hrir_length;
}

bool mixing_buffers_ready(const zqengine_work_area* work) {
  return work->scratch_spectra != nullptr && work->cepstrum_window != nullptr && work->block_size > 0 &&
         work->plan_s0_to_s1 != nullptr && work->plan_s6_to_s7 != nullptr && work->plan_s7_to_s6 != nullptr &&
         work->plan_s8_to_s9 != nullptr && work->plan_s9_to_s8 != nullptr;
}

void copy_measured_pair(zqengine_work_area* work, const zqengine_hrtf_data* hrtf, int32_t index) {
  const size_t bytes = sizeof(float) * static_cast<size_t>(hrtf->hrir_length);
  std::memcpy(work->hrir_left, hrtf->hrirs_left[index], bytes);
  std::memcpy(work->hrir_right, hrtf->hrirs_right[index], bytes);
}

// The three-point mix of the measurements `indices` at chordal distances
// `distances` (nearest first) into the work area's HRIR pair.
void mix_three(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
               const zqengine_hrtf_hash* hash, const int32_t* indices, const double* distances, double azimuth,
               double elevation) {
  double weights[3], sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    weights[i] = distances[i] < kCoincident ? kCoincidentWeight : 1.0 / distances[i];
    sum += weights[i];
  }
  for (double& weight : weights) weight /= sum;

  const int32_t points = 2 * work->block_size;
  float* left = frame_floats(work, 7);
  float* right = frame_floats(work, 9);
  std::memset(left, 0, _frame_bytes(work));
  std::memset(right, 0, _frame_bytes(work));

  const bool from_hash = hash_serves(cfg, work, hrtf, hash);
  for (int i = 0; i < 3; ++i) {
    const int32_t k = indices[i];
    if (from_hash) {
      const float* z = hash->spectra[k][0];
      add_hash_magnitudes(z, points, 0, weights[i], left);
      add_hash_magnitudes(z, points, 1, weights[i], right);
    } else {
      add_measured_magnitudes(work, hrtf->hrirs_left[k], hrtf->hrir_length, weights[i], left);
      add_measured_magnitudes(work, hrtf->hrirs_right[k], hrtf->hrir_length, weights[i], right);
    }
  }

  rebuild_minimum_phase(left, frame_floats(work, 6), work->plan_s6_to_s7, work->plan_s7_to_s6, work->cepstrum_window,
                        points);
  rebuild_minimum_phase(right, frame_floats(work, 8), work->plan_s8_to_s9, work->plan_s9_to_s8, work->cepstrum_window,
                        points);

  const int32_t length = hrtf->hrir_length;
  const int32_t shift_left = _model_ear_shift(hrtf, 0, azimuth, elevation, length);
  const int32_t shift_right = _model_ear_shift(hrtf, 1, azimuth, elevation, length);
  write_shifted_response(work->hrir_left, length, shift_left, frame_floats(work, 6), points);
  write_shifted_response(work->hrir_right, length, shift_right, frame_floats(work, 8), points);
}

}  // namespace

double _fold_degrees(double degrees) {
  if (!std::isfinite(degrees)) return NAN;
  double folded = std::fmod(degrees, 360.0);
  if (folded < 0.0) folded += 360.0;
  // A tiny negative remainder plus 360 rounds to 360 itself.
  return folded >= 360.0 ? 0.0 : folded;
}

void _engine_vector_angles(const double vector[3], double* azimuth, double* elevation) {
  if (!finite3(vector)) {
    *azimuth = NAN;
    *elevation = NAN;
    return;
  }
  const double x = vector[0], y = vector[1], z = vector[2];
  // hypot: no overflow or underflow for extreme coordinates.
  const double r = std::hypot(x, y, z), h = std::hypot(x, y);
  const double up = r > kShortestVector ? clamped_asin(-z / r) : 0.0;
  double around = h / r > kLeastHorizontalShare ? clamped_asin(x / h) : 0.0;
  if (y > 0.0) around = kPi - around;  // behind: y grows towards the back wall
  if (around < 0.0) around += 2.0 * kPi;
  *azimuth = around / kDegrees;
  *elevation = up / kDegrees;
}

void _engine_direction_vector(double azimuth, double elevation, double vector[3]) {
  const double a = azimuth * kDegrees, e = elevation * kDegrees;
  vector[0] = std::sin(a) * std::cos(e);
  vector[1] = -std::cos(a) * std::cos(e);
  vector[2] = -std::sin(e);
}

void _model_direction_vector(double azimuth, double elevation, double vector[3]) {
  const double a = azimuth * kDegrees, e = elevation * kDegrees;
  vector[0] = std::sin(a) * std::cos(e);
  vector[1] = std::sin(e);
  vector[2] = std::cos(a) * std::cos(e);
}

void _compute_view_angles(double* azimuth, double* elevation, double* distance, const double vector[3]) {
  const double x = vector[0], y = vector[1], z = vector[2];
  const double r = std::hypot(x, y, z), h = std::hypot(x, z);
  *distance = r;
  if (!finite3(vector)) {
    *azimuth = NAN;
    *elevation = NAN;
    return;
  }
  const double up = r > kShortestVector ? clamped_asin(y / r) : 0.0;
  double around = h / r > kLeastHorizontalShare ? clamped_asin(x / h) : 0.0;
  if (z < 0.0) around = kPi - around;  // behind: z grows towards the front
  *azimuth = _fold_degrees(around / kDegrees);
  *elevation = up / kDegrees;
}

double _vector_distance(const double u[3], const double v[3]) {
  return std::sqrt((u[0] - v[0]) * (u[0] - v[0]) + (u[1] - v[1]) * (u[1] - v[1]) + (u[2] - v[2]) * (u[2] - v[2]));
}

double _chordal_distance(double elevation1, double azimuth1, double elevation2, double azimuth2) {
  double u[3], v[3];
  _model_direction_vector(azimuth1, elevation1, u);
  _model_direction_vector(azimuth2, elevation2, v);
  return _vector_distance(u, v);
}

int64_t _direction_cell_start(double azimuth, double elevation, int32_t candidates_per_cell) {
  // Negated tests so that NaN fails them.
  if (!(azimuth >= 0.0 && azimuth <= 360.0) || !(elevation >= -90.0 && elevation <= 90.0)) return -1;
  if (candidates_per_cell < 1 || candidates_per_cell > ZQENGINE_MAX_CANDIDATES) return -1;
  int azimuth_cell = static_cast<int>(std::floor(azimuth));
  int elevation_cell = static_cast<int>(std::floor(elevation + 90.0));
  if (azimuth_cell >= ZQENGINE_DIRECTION_AZIMUTH_CELLS) azimuth_cell = ZQENGINE_DIRECTION_AZIMUTH_CELLS - 1;
  if (elevation_cell >= ZQENGINE_DIRECTION_ELEVATION_CELLS) elevation_cell = ZQENGINE_DIRECTION_ELEVATION_CELLS - 1;
  return zqengine_direction_cell_start(azimuth_cell, elevation_cell, candidates_per_cell);
}

int32_t _select_hrir_candidates(const zqengine_hrtf_data* hrtf, double azimuth, double elevation, int32_t wanted,
                                int32_t* indices, double* distances) {
  if (hrtf == nullptr || hrtf->direction_table == nullptr) return 0;
  const int32_t count = hrtf->candidates_per_cell;
  const int64_t start = _direction_cell_start(azimuth, elevation, count);
  if (start < 0) return 0;

  // The wanted direction's unit vector once; the measured ones come with the
  // set (the same arithmetic, so the same distances to the bit).
  double wanted_vector[3];
  _model_direction_vector(azimuth, elevation, wanted_vector);
  int32_t entries[ZQENGINE_MAX_CANDIDATES];
  double entry_distances[ZQENGINE_MAX_CANDIDATES];
  for (int32_t c = 0; c < count; ++c) {
    const int32_t index = hrtf->direction_table[start + c];
    entries[c] = index;
    // An index outside the set never wins: it gets the out-of-reach distance.
    if (index < 0 || index >= hrtf->hrir_count) {
      entry_distances[c] = kReach;
    } else if (hrtf->direction_vectors != nullptr) {
      entry_distances[c] = _vector_distance(wanted_vector, hrtf->direction_vectors + 3 * static_cast<size_t>(index));
    } else {
      double measured[3];
      _model_direction_vector(hrtf->azimuths[index], hrtf->elevations[index], measured);
      entry_distances[c] = _vector_distance(wanted_vector, measured);
    }
  }
  int32_t found = 0;
  while (found < wanted) {
    const int32_t c = nearest_entry(entry_distances, count);
    if (c < 0) break;
    indices[found] = entries[c];
    distances[found] = entry_distances[c];
    entry_distances[c] = kReach;  // not chosen again
    ++found;
  }
  return found;
}

int32_t _retrieve_hrir_index(const zqengine_hrtf_data* hrtf, const double direction[3]) {
  if (hrtf == nullptr || direction == nullptr) return -1;
  double azimuth = 0.0, elevation = 0.0;
  _engine_vector_angles(direction, &azimuth, &elevation);
  int32_t index = -1;
  double distance = 0.0;
  return _select_hrir_candidates(hrtf, azimuth, elevation, 1, &index, &distance) == 1 ? index : -1;
}

int32_t _model_ear_shift(const zqengine_hrtf_data* hrtf, int32_t ear, double azimuth, double elevation, int32_t limit) {
  double direction[3];
  _model_direction_vector(azimuth, elevation, direction);
  const double delay = snowmanHRTF(hrtf, ear, nullptr, nullptr, nullptr, 0.0, direction);
  const double shift = std::floor(delay * hrtf->sample_rate + 0.5);
  // Negated test: NaN gives no shift.
  if (!(shift > 0.0)) return 0;
  return shift < static_cast<double>(limit) ? static_cast<int32_t>(shift) : limit;
}

void _retrieve_hrir(const zqengine_config* cfg, zqengine_work_area* work, const zqengine_hrtf_data* hrtf,
                    const zqengine_hrtf_hash* hash, int32_t nearest_only, double azimuth, double elevation) {
  const size_t bytes = sizeof(float) * static_cast<size_t>(hrtf->hrir_length);
  std::memset(work->hrir_left, 0, bytes);
  std::memset(work->hrir_right, 0, bytes);

  if (!(azimuth >= 0.0 && azimuth <= 360.0)) {
    _diag_count(ZQDIAG_RH00);
    return;
  }
  if (!(elevation >= -90.0 && elevation <= 90.0)) {
    _diag_count(ZQDIAG_RH01);
    return;
  }

  const bool interpolate = nearest_only == 0 && cfg->interpolate_direct != 0 && mixing_buffers_ready(work);
  int32_t indices[3];
  double distances[3];
  const int32_t found = _select_hrir_candidates(hrtf, azimuth, elevation, interpolate ? 3 : 1, indices, distances);
  if (found == 0) {
    _diag_count(ZQDIAG_RH02);
    return;
  }
  // Nearest only, or too few measurements within reach to mix: the nearest
  // pair as stored, timing included.
  if (!interpolate || found < 3) {
    copy_measured_pair(work, hrtf, indices[0]);
    return;
  }
  mix_three(cfg, work, hrtf, hash, indices, distances, azimuth, elevation);
}
