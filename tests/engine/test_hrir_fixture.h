// Fixtures for the HRIR retrieval, head-and-torso and band-filter tests: the
// parts of a room-mode-1 work area that those functions use, and an HRTF hash
// made in memory, so that they are tested apart from work-area and hash
// preparation.
#ifndef TEST_HRIR_FIXTURE_H
#define TEST_HRIR_FIXTURE_H

#include "engine_test_support.h"
#include "zqengine_internal.h"

#include <cmath>
#include <vector>

namespace engine_test {

// cepstrum_window, band_cosines, the HRIR pair with its FIR scratch and
// taps, the ten scratch frames and the five plans retrieval executes.
class RetrievalWorkArea {
 public:
  RetrievalWorkArea(int32_t block_size, int32_t hrir_length) : window_(2 * block_size), cosines_(96 * ZQENGINE_BANDS) {
    std::memset(&work_, 0, sizeof work_);
    cfg_ = valid_config();
    cfg_.block_size = block_size;
    cfg_.response_length = 16 * block_size;
    work_.kind_tag = ZQENGINE_TAG_WORK_AREA;
    work_.block_size = block_size;
    work_.room_mode = 1;
    const int32_t points = 2 * block_size;
    for (int32_t k = 0; k < points; ++k) window_[k] = k == 0 || k == block_size ? 1.0f : k < block_size ? 2.0f : 0.0f;
    for (int i = 0; i < 96; ++i) {
      for (int j = 0; j < ZQENGINE_BANDS; ++j) {
        cosines_[i * ZQENGINE_BANDS + j] = static_cast<float>(std::cos(M_PI * i * j / 48.0) / 48.0);
      }
    }
    left_.assign(hrir_length, 0.0f);
    right_.assign(hrir_length, 0.0f);
    scratch_.assign(hrir_length, 0.0f);
    taps_.assign(96, 0.0f);
    work_.cepstrum_window = window_.data();
    work_.band_cosines = reinterpret_cast<float(*)[ZQENGINE_BANDS]>(cosines_.data());
    work_.hrir_left = left_.data();
    work_.hrir_right = right_.data();
    work_.fir_scratch = scratch_.data();
    work_.band_taps = taps_.data();
    for (auto& frame : frames_) {
      frame = static_cast<zqengine_complex*>(fftwf_malloc(sizeof(zqengine_complex) * points));
      std::memset(frame, 0, sizeof(zqengine_complex) * points);
    }
    work_.scratch_spectra = frames_;
    work_.plan_s0_to_s1 = _fft_plan_dft_1d(points, frames_[0], frames_[1], FFTW_FORWARD);
    work_.plan_s6_to_s7 = _fft_plan_dft_1d(points, frames_[6], frames_[7], FFTW_FORWARD);
    work_.plan_s7_to_s6 = _fft_plan_dft_1d(points, frames_[7], frames_[6], FFTW_BACKWARD);
    work_.plan_s8_to_s9 = _fft_plan_dft_1d(points, frames_[8], frames_[9], FFTW_FORWARD);
    work_.plan_s9_to_s8 = _fft_plan_dft_1d(points, frames_[9], frames_[8], FFTW_BACKWARD);
  }
  ~RetrievalWorkArea() {
    fftwf_plan* plans[] = {&work_.plan_s0_to_s1, &work_.plan_s6_to_s7, &work_.plan_s7_to_s6, &work_.plan_s8_to_s9,
                           &work_.plan_s9_to_s8};
    for (fftwf_plan* plan : plans) _fft_destroy_plan(plan);
    for (auto& frame : frames_) fftwf_free(frame);
  }
  RetrievalWorkArea(const RetrievalWorkArea&) = delete;
  RetrievalWorkArea& operator=(const RetrievalWorkArea&) = delete;

  zqengine_work_area* work() { return &work_; }
  zqengine_config* config() { return &cfg_; }
  const std::vector<float>& left() const { return left_; }
  const std::vector<float>& right() const { return right_; }
  std::vector<float>& left() { return left_; }
  std::vector<float>& right() { return right_; }

 private:
  zqengine_work_area work_;
  zqengine_config cfg_;
  std::vector<float> window_, cosines_, left_, right_, scratch_, taps_;
  zqengine_complex* frames_[10] = {};
};

// An HRTF hash of a set whose HRIRs fit one partition (H <= N): spectrum 0
// of direction k is the forward transform of a frame whose points N + m hold
// sample N - 1 - m, left in the real and right in the imaginary part.
class InMemoryHash {
 public:
  InMemoryHash(const zqengine_hrtf_data* hrtf, int32_t block_size) {
    const int32_t points = 2 * block_size, count = hrtf->hrir_count;
    std::memset(&hash_, 0, sizeof hash_);
    hash_.kind_tag = ZQENGINE_TAG_HRTF_HASH;
    hash_.block_size = block_size;
    hash_.sample_rate = hrtf->sample_rate;
    hash_.hrir_length = hrtf->hrir_length;
    hash_.hrir_count = count;
    storage_.assign(count, std::vector<float>(2 * points, 0.0f));
    partitions_.resize(count);
    directions_.resize(count);
    auto* in = static_cast<zqengine_complex*>(fftwf_malloc(sizeof(zqengine_complex) * points));
    auto* out = static_cast<zqengine_complex*>(fftwf_malloc(sizeof(zqengine_complex) * points));
    fftwf_plan plan = _fft_plan_dft_1d(points, in, out, FFTW_FORWARD);
    for (int32_t k = 0; k < count; ++k) {
      std::memset(in, 0, sizeof(zqengine_complex) * points);
      for (int32_t m = 0; m < block_size; ++m) {
        const int32_t sample = block_size - 1 - m;
        if (sample < hrtf->hrir_length) {
          in[block_size + m][0] = hrtf->hrirs_left[k][sample];
          in[block_size + m][1] = hrtf->hrirs_right[k][sample];
        }
      }
      fftwf_execute(plan);
      std::memcpy(storage_[k].data(), out, sizeof(zqengine_complex) * points);
      partitions_[k] = storage_[k].data();
      directions_[k] = &partitions_[k];
    }
    _fft_destroy_plan(&plan);
    fftwf_free(in);
    fftwf_free(out);
    hash_.spectra = directions_.data();
  }
  zqengine_hrtf_hash* get() { return &hash_; }

 private:
  zqengine_hrtf_hash hash_;
  std::vector<std::vector<float>> storage_;
  std::vector<float*> partitions_;
  std::vector<float**> directions_;
};

// Magnitude of bin k of a 2N-point transform of a real signal (zero-padded).
inline double magnitude_at(const std::vector<float>& signal, int32_t points, int32_t bin) {
  double re = 0.0, im = 0.0;
  for (size_t n = 0; n < signal.size() && static_cast<int32_t>(n) < points; ++n) {
    const double angle = -2.0 * M_PI * bin * static_cast<double>(n) / points;
    re += signal[n] * std::cos(angle);
    im += signal[n] * std::sin(angle);
  }
  return std::hypot(re, im);
}

inline double energy(const std::vector<float>& signal) {
  double sum = 0.0;
  for (float v : signal) sum += static_cast<double>(v) * v;
  return sum;
}

// First index whose magnitude reaches `share` of the peak; -1 for silence.
inline int first_index_above(const std::vector<float>& signal, double share) {
  double peak = 0.0;
  for (float v : signal) peak = std::fmax(peak, std::fabs(v));
  if (peak == 0.0) return -1;
  for (size_t i = 0; i < signal.size(); ++i) {
    if (std::fabs(signal[i]) >= share * peak) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace engine_test

#endif  // TEST_HRIR_FIXTURE_H
