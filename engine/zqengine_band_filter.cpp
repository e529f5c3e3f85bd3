// Wall band filter: 48 band gains (band j at j/96 of the sample rate) become a
// linear-phase 96-tap FIR applied to the HRIR scratch pair.
//
// The taps are the inverse 96-point DFT of the real, even spectrum whose
// points 0..47 are the bands and whose Nyquist point 48 repeats band 47:
//   h[i] = (b0 + 2 sum_{j=1..47} bj cos(pi i j / 48) + b47 (-1)^i) / 96,
// moved by 48 taps. DC and Nyquist appear once in that sum, so they weigh
// 1/96 where the other bands weigh 2/96: equal bands b give exactly b at
// tap 48, and the DC gain (the sum of the taps) is b0, never above the
// largest band.
#include "zqengine_internal.h"

#include <cstring>

namespace {

constexpr int32_t kTaps = 2 * ZQENGINE_BANDS;  // 96
constexpr int32_t kCentre = ZQENGINE_BANDS;    // 48

bool bands_flat(const double* bands) {
  for (int32_t j = 1; j < ZQENGINE_BANDS; ++j) {
    if (bands[j] != bands[0]) return false;
  }
  return true;
}

void scale(float* samples, int32_t length, double gain) {
  const float g = static_cast<float>(gain);
  for (int32_t i = 0; i < length; ++i) samples[i] *= g;
}

}  // namespace

void _band_filter_taps(const float (*band_cosines)[ZQENGINE_BANDS], const double* bands, float* taps) {
  const double ends = 1.0 / kTaps;  // weight of the DC and Nyquist points
  for (int32_t i = 0; i < kTaps; ++i) {
    // band_cosines[i][j] = cos(pi i j / 48) / 48 carries the factor 2/96.
    double sum = bands[0] * ends + bands[ZQENGINE_BANDS - 1] * ((i & 1) != 0 ? -ends : ends);
    for (int32_t j = 1; j < ZQENGINE_BANDS; ++j) sum += bands[j] * band_cosines[i][j];
    taps[(i + kCentre) % kTaps] = static_cast<float>(sum);
  }
}

void _apply_band_taps(float* samples, int32_t length, const float* taps, float* scratch) {
  for (int32_t i = 0; i < length; ++i) {
    const int32_t last = i < kTaps - 1 ? i : kTaps - 1;
    double sum = 0.0;
    for (int32_t l = 0; l <= last; ++l) sum += static_cast<double>(samples[i - l]) * taps[l];
    scratch[i] = static_cast<float>(sum);
  }
  std::memcpy(samples, scratch, sizeof(float) * static_cast<size_t>(length));
}

void _bpfilter_hrir(zqengine_work_area* work, int32_t length, const double* bands) {
  if (bands_flat(bands)) {
    // Flat across frequency: a plain gain, no delay.
    scale(work->hrir_left, length, bands[0]);
    scale(work->hrir_right, length, bands[0]);
    return;
  }
  _band_filter_taps(work->band_cosines, bands, work->band_taps);
  _apply_band_taps(work->hrir_left, length, work->band_taps, work->fir_scratch);
  _apply_band_taps(work->hrir_right, length, work->band_taps, work->fir_scratch);
}
