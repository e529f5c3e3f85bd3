// hrtf_bank_builder.cpp - signal processing and checks for the HRTF bank.
#include "hrtf_bank_builder.h"

#include "zqengine.h"
#include "zqengine_bank_format.h"

#include <fftw3.h>
#include <libresample.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numeric>

namespace hrtf_bank {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One in-place complex FFT of a fixed size (unnormalised both ways).
class ComplexFft {
 public:
  // The buffer comes from FFTW's allocator, and both plans work in place on it. Callers fill
  // data(), run a transform and read the result from the same buffer. FFTW_ESTIMATE plans without
  // trial runs, so the buffer is left as it was.
  explicit ComplexFft(int size) : size_(size), data_(fftwf_alloc_complex(static_cast<size_t>(size))) {
    forward_ = fftwf_plan_dft_1d(size, data_, data_, FFTW_FORWARD, FFTW_ESTIMATE);
    backward_ = fftwf_plan_dft_1d(size, data_, data_, FFTW_BACKWARD, FFTW_ESTIMATE);
  }
  ~ComplexFft() {
    fftwf_destroy_plan(forward_);
    fftwf_destroy_plan(backward_);
    fftwf_free(data_);
  }
  // The plans and the buffer are owned by this object and freed once in the destructor, so copying
  // is not allowed.
  ComplexFft(const ComplexFft&) = delete;
  ComplexFft& operator=(const ComplexFft&) = delete;

  // FFTW's interleaved float pairs have the same layout as std::complex<float>.
  std::complex<float>* data() { return reinterpret_cast<std::complex<float>*>(data_); }
  int size() const { return size_; }
  // Neither direction scales its output, so a forward pass followed by a backward pass multiplies
  // by size. Callers divide by size themselves.
  void forward() { fftwf_execute(forward_); }
  void backward() { fftwf_execute(backward_); }

  // Loads count real samples, zero-padding the rest.
  void load_real(const float* samples, int count) {
    std::complex<float>* d = data();
    for (int i = 0; i < size_; ++i) d[i] = i < count ? std::complex<float>(samples[i], 0.0f) : std::complex<float>();
  }

 private:
  int size_;
  fftwf_complex* data_;
  fftwf_plan forward_;
  fftwf_plan backward_;
};

// Returns the smallest power of two that is at least n. For 200 it gives 256, and n of 1 or less
// gives 1.
int next_power_of_two(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Direction-averaged power spectrum (bins 0..size/2) of both ears.
std::vector<double> average_power(const ResponseSet& set, int fft_size) {
  ComplexFft fft(fft_size);
  std::vector<double> power(static_cast<size_t>(fft_size / 2 + 1), 0.0);
  for (int ear = 0; ear < 2; ++ear) {
    for (int k = 0; k < set.count(); ++k) {
      // Responses longer than the transform are cut to its size rather than wrapped.
      fft.load_real(set.response(ear, k), std::min(set.length, fft_size));
      fft.forward();
      // Only bins 0 to size/2 are kept, because the spectrum of a real input mirrors about the
      // middle bin.
      for (size_t b = 0; b < power.size(); ++b) power[b] += std::norm(fft.data()[b]);
    }
  }
  // Divides by two ears times the direction count. The max(1, ...) keeps an empty set from
  // dividing by zero and leaves all zeros.
  const double responses = 2.0 * std::max(1, set.count());
  for (double& p : power) p /= responses;
  return power;
}

struct Vec3 {
  double x, y, z;
};

// Unit vector of a direction: x right, y up, z front.
Vec3 unit_vector(double elevation_degrees, double azimuth_degrees) {
  // Azimuth 0 points to the front (z), azimuth 90 to the right (x), and elevation 90 straight up.
  // Elevation 0 with azimuth 90 gives (1, 0, 0).
  const double el = elevation_degrees * kPi / 180.0;
  const double az = azimuth_degrees * kPi / 180.0;
  return {std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
}

// For unit vectors this equals 2 sin(angle / 2), which rises with the angle, so ranking by it
// ranks by angle without calling acos.
double chordal(const Vec3& a, const Vec3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The clamp keeps acos defined when rounding pushes a dot product slightly past plus or minus 1.
double angle_degrees_from_dot(double d) { return std::acos(std::clamp(d, -1.0, 1.0)) * 180.0 / kPi; }

// A region of directions: azimuth [az1, az2] by elevation [el1, el2], radians.
struct Region {
  double az1, az2, el1, el2;
};

// True when angle t, taken modulo 2 pi, falls inside [low, high].
bool angle_within(double t, double low, double high) {
  // The double fmod maps a negative difference into [0, 2 pi). For example, t = -0.1 with low = 0
  // gives an offset of 2 pi - 0.1, which is outside [0, 0.5].
  const double offset = std::fmod(std::fmod(t - low, 2.0 * kPi) + 2.0 * kPi, 2.0 * kPi);
  return offset <= high - low;
}

// Exact minimum of u(p) . w over the directions p of a region. With
// u = (sin az cos el, sin el, cos az cos el) the product is
// cos el * R cos(az - phi) + w.y sin el; cos el >= 0, so the azimuth minimum
// can be taken first and leaves Q cos(el - psi) to minimise over elevation.
double min_dot_over_region(const Vec3& w, const Region& r) {
  const double radius = std::hypot(w.x, w.z);
  const double phi = std::atan2(w.x, w.z);
  // Without an interior minimum, cos(az - phi) is least at one of the two azimuth edges.
  double lowest_cos = std::min(std::cos(r.az1 - phi), std::cos(r.az2 - phi));
  // When the azimuth opposite phi lies inside the range, the cosine reaches -1 there.
  if (angle_within(phi + kPi, r.az1, r.az2)) lowest_cos = -1.0;
  const double m = radius * lowest_cos;
  // Elevation is handled the same way: the two edges first, then the interior minimum -hypot(m,
  // w.y) if el = psi + pi lies in [el1, el2].
  double lowest = std::min(m * std::cos(r.el1) + w.y * std::sin(r.el1), m * std::cos(r.el2) + w.y * std::sin(r.el2));
  const double psi = std::atan2(w.y, m);
  if (angle_within(psi + kPi, r.el1, r.el2)) lowest = -std::hypot(m, w.y);
  return lowest;
}

// Products within this of zero count as ties (equal distances).
constexpr double kTieTolerance = 1e-12;

// True when at least three candidates are at least as close as direction
// other everywhere in the region, subdividing the region up to depth times
// where one bound over the whole region is not enough.
bool three_beat_other(const std::vector<Vec3>& candidates, const Vec3& other, const Region& r, int depth) {
  int beating = 0;
  for (const Vec3& c : candidates) {
    // For unit vectors the squared chordal distance is 2 - 2 u . v. So u . (c - other) >= 0 means
    // c is at least as close to u as other is.
    const Vec3 w{c.x - other.x, c.y - other.y, c.z - other.z};
    // Stops at the third candidate that wins over the whole region. A product that falls short of
    // zero by no more than the tolerance still counts as a win.
    if (min_dot_over_region(w, r) >= -kTieTolerance && ++beating == 3) return true;
  }
  // Different candidates may win in different parts of the region. So a failed whole-region test
  // is retried on four quarters, and each quarter must pass on its own.
  if (depth == 0) return false;
  // Depth d allows up to 4^d leaf regions: depth 8 allows 65536.
  const double az_mid = 0.5 * (r.az1 + r.az2), el_mid = 0.5 * (r.el1 + r.el2);
  const Region parts[4] = {{r.az1, az_mid, r.el1, el_mid},
                           {az_mid, r.az2, r.el1, el_mid},
                           {r.az1, az_mid, el_mid, r.el2},
                           {az_mid, r.az2, el_mid, r.el2}};
  for (const Region& part : parts)
    if (!three_beat_other(candidates, other, part, depth - 1)) return false;
  return true;
}

std::string cell_name(int azimuth_cell, int elevation_cell) {
  // Elevation cell indices start at 0 for -90 degrees, so index e is named as elevation e - 90.
  return "cell (azimuth " + std::to_string(azimuth_cell) + ", elevation " + std::to_string(elevation_cell - 90) + ")";
}

}  // namespace

// Each ear keeps one flat vector with the responses stored direction after direction, each length
// samples long. Ear 0 is left and any other value is right. With a length of 200, direction 3
// starts at sample 600.
const float* ResponseSet::response(int ear, int direction) const {
  const std::vector<float>& side = ear == 0 ? left : right;
  return side.data() + static_cast<size_t>(direction) * static_cast<size_t>(length);
}

float* ResponseSet::response(int ear, int direction) {
  std::vector<float>& side = ear == 0 ? left : right;
  return side.data() + static_cast<size_t>(direction) * static_cast<size_t>(length);
}

// Reverses the sense of the SOFA azimuth and wraps it into [0, 360). SOFA 90 gives 270, SOFA 0
// gives 0, and SOFA -90 gives 90.
double bank_azimuth_from_sofa(double sofa_azimuth) {
  const double azimuth = std::fmod(360.0 - sofa_azimuth, 360.0);
  return azimuth < 0.0 ? azimuth + 360.0 : azimuth;
}

// Returns fft_size taps of a minimum-phase filter. Its magnitude is the inverse square root of the
// smoothed, direction-averaged power, with the boost limited relative to the reference level.
std::vector<float> design_diffuse_field_filter(const ResponseSet& set, const DiffuseFieldOptions& options) {
  const int n = options.fft_size;
  const int bins = n / 2 + 1;
  const double bin_hz = static_cast<double>(set.sample_rate) / n;
  const std::vector<double> power = average_power(set, n);

  // Fractional-octave smoothing of the power, so that the correction follows
  // the broad colour and not every ripple of the average.
  const double half_width = std::pow(2.0, 0.5 * options.smoothing_octaves);
  std::vector<double> smoothed(static_cast<size_t>(bins));
  for (int b = 0; b < bins; ++b) {
    // Bin 0 averages only itself, because floor(0 / h) and ceil(0 * h) are both 0.
    const int low = std::max(0, static_cast<int>(std::floor(b / half_width)));
    const int high = std::min(bins - 1, static_cast<int>(std::ceil(b * half_width)));
    double sum = 0.0;
    for (int i = low; i <= high; ++i) sum += power[static_cast<size_t>(i)];
    smoothed[static_cast<size_t>(b)] = sum / (high - low + 1);
  }

  // A floor 120 dB under the loudest bin keeps logarithms finite where the
  // average has a true zero.
  const double floor_power = 1e-12 * std::max(1e-30, *std::max_element(smoothed.begin(), smoothed.end()));
  for (double& p : smoothed) p = std::max(p, floor_power);

  // Reference level: the mean log power over the level band.
  double log_sum = 0.0;
  int log_count = 0;
  for (int b = 0; b < bins; ++b) {
    const double f = b * bin_hz;
    if (f >= options.level_low_hz && f <= options.level_high_hz) {
      log_sum += std::log(smoothed[static_cast<size_t>(b)]);
      ++log_count;
    }
  }
  // This is the geometric mean of the smoothed power in the level band. An empty band leaves
  // log_sum at 0, so the reference becomes 1.
  const double reference = std::exp(log_sum / std::max(1, log_count));

  // Regularised inverse 1 / sqrt(P + beta): close to 1 / sqrt(P) where the
  // power is well above beta, never more than the boost limit above the
  // reference level, and finite even at a true zero. Outside the band the
  // correction is held constant.
  const double beta = reference * std::pow(10.0, -options.max_boost_db / 10.0);
  // Band edges become bin indices. band_high is kept no lower than band_low, so the clamp inside
  // the loop always has a valid range.
  const int band_low = std::clamp(static_cast<int>(std::lround(options.band_low_hz / bin_hz)), 0, bins - 1);
  const int band_high = std::clamp(static_cast<int>(std::lround(options.band_high_hz / bin_hz)), band_low, bins - 1);
  std::vector<double> log_gain(static_cast<size_t>(bins));
  for (int b = 0; b < bins; ++b) {
    // Bins outside the band reuse the power at the nearest band edge, which holds the gain flat
    // there.
    const double p = smoothed[static_cast<size_t>(std::clamp(b, band_low, band_high))];
    // Stores the natural log of the amplitude gain. With max_boost_db of 20, even a zero-power bin
    // gets 1 / sqrt(beta), which is ten times (20 dB above) the reference gain.
    log_gain[static_cast<size_t>(b)] = -0.5 * std::log(p + beta);
  }

  // Minimum phase through the real cepstrum: fold the cepstrum onto positive
  // quefrencies, exponentiate, transform back.
  ComplexFft fft(n);
  std::complex<float>* d = fft.data();
  for (int i = 0; i < n; ++i) {
    // Builds the full symmetric log-magnitude spectrum. Bins i and n - i carry the same value, so
    // the cepstrum is real.
    const int b = i <= n / 2 ? i : n - i;
    d[i] = std::complex<float>(static_cast<float>(log_gain[static_cast<size_t>(b)]), 0.0f);
  }
  fft.backward();
  for (int i = 0; i < n; ++i) {
    // Dividing by n completes the inverse transform, which FFTW leaves unscaled.
    const float c = d[i].real() / static_cast<float>(n);
    // Keeping quefrencies 0 and n/2 once, doubling 1 to n/2 - 1 and zeroing the rest gives the
    // cepstrum of the minimum-phase filter with the same magnitude.
    const float fold = (i == 0 || i == n / 2) ? 1.0f : (i < n / 2 ? 2.0f : 0.0f);
    d[i] = std::complex<float>(c * fold, 0.0f);
  }
  fft.forward();
  // The complex exponential of the folded log spectrum is the minimum-phase spectrum, whose
  // magnitude is exp(log_gain).
  for (int i = 0; i < n; ++i) d[i] = std::exp(d[i]);
  fft.backward();
  std::vector<float> filter(static_cast<size_t>(n));
  // Only the real part is kept. Scaling by n again undoes the unnormalised transform.
  for (int i = 0; i < n; ++i) filter[static_cast<size_t>(i)] = d[i].real() / static_cast<float>(n);
  return filter;
}

ResponseSet apply_filter(const ResponseSet& set, const std::vector<float>& filter, int output_length) {
  ResponseSet out = set;
  out.length = output_length;
  out.left.assign(static_cast<size_t>(set.count()) * static_cast<size_t>(output_length), 0.0f);
  out.right = out.left;

  // Only the first output_length taps of the filter reach the kept output;
  // a transform of this size holds the linear convolution of that part.
  const int taps = std::min<int>(output_length, static_cast<int>(filter.size()));
  // The linear convolution has set.length + taps - 1 samples, so a transform at least set.length +
  // taps long keeps the tail from wrapping onto the start. For example, 200 + 256 gives 456,
  // rounded up to 512.
  const int n = next_power_of_two(set.length + taps);
  ComplexFft fft(n);
  fft.load_real(filter.data(), taps);
  fft.forward();
  // The filter spectrum is copied out because the same buffer is reused for every response.
  const std::vector<std::complex<float>> filter_spectrum(fft.data(), fft.data() + n);
  for (int ear = 0; ear < 2; ++ear) {
    for (int k = 0; k < set.count(); ++k) {
      fft.load_real(set.response(ear, k), set.length);
      fft.forward();
      for (int i = 0; i < n; ++i) fft.data()[i] *= filter_spectrum[static_cast<size_t>(i)];
      fft.backward();
      float* y = out.response(ear, k);
      for (int i = 0; i < output_length; ++i) y[i] = fft.data()[i].real() / static_cast<float>(n);
    }
  }
  return out;
}

ResponseSet resample_responses(const ResponseSet& set, int rate) {
  const double factor = static_cast<double>(rate) / set.sample_rate;
  ResponseSet out = set;
  out.sample_rate = rate;
  // The output length is the input length scaled and floored. For example, 512 taps resampled from
  // 44100 to 16000 Hz give floor(185.76) = 185.
  out.length = static_cast<int>(std::floor(set.length * factor));
  out.left.assign(static_cast<size_t>(set.count()) * static_cast<size_t>(out.length), 0.0f);
  out.right = out.left;
  // Resampling an impulse response as a signal scales its gain by the rate
  // ratio; undo that so every entry has the same frequency response.
  const float gain = static_cast<float>(static_cast<double>(set.sample_rate) / rate);

  for (int ear = 0; ear < 2; ++ear) {
    // libresample takes a minimum and a maximum factor. Passing the same value for both fixes the
    // ratio.
    void* resampler = resample_open(1, factor, factor);
    // An empty set signals failure. The caller detects it by its direction count.
    if (resampler == nullptr) return ResponseSet{};
    // All responses of an ear go through one resampler, each in a block
    // of its own followed by zeros wider than the filter, so that none
    // reaches into the next. The block length is a multiple of
    // set rate / gcd(set rate, rate) input samples, so every block starts
    // on a whole output sample: no response is shifted by a fraction of a
    // sample against another.
    const int64_t alignment = set.sample_rate / std::gcd(set.sample_rate, rate);
    const int64_t padded = set.length + 2 * int64_t{resample_get_filter_width(resampler)} + 1;
    // From 44100 to 48000 Hz, the gcd is 300, so the alignment is 147. A padded length of 600
    // rounds up to 735 input samples, which become exactly 800 output samples.
    const int64_t block = (padded + alignment - 1) / alignment * alignment;
    const int64_t output_block = block * rate / set.sample_rate;
    std::vector<float> input(static_cast<size_t>(block * set.count()), 0.0f);
    for (int k = 0; k < set.count(); ++k)
      std::copy(set.response(ear, k), set.response(ear, k) + set.length, input.begin() + static_cast<long>(block * k));
    std::vector<float> output(static_cast<size_t>(output_block * set.count() + 64), 0.0f);
    int64_t consumed = 0, produced = 0;
    // Feeds the remaining input with the last flag set. The loop ends on an error, when nothing
    // more is produced or consumed, or when the output is full.
    for (;;) {
      int used = 0;
      const int got = resample_process(
          resampler, factor, input.data() + consumed, static_cast<int>(static_cast<int64_t>(input.size()) - consumed),
          1, &used, output.data() + produced, static_cast<int>(static_cast<int64_t>(output.size()) - produced));
      if (got < 0) break;
      consumed += used;
      produced += got;
      if ((got == 0 && used == 0) || produced == static_cast<int64_t>(output.size())) break;
    }
    resample_close(resampler);
    // The last response needs out.length samples after the start of its block. Fewer samples mean
    // the resampler stopped early.
    if (produced < output_block * (set.count() - 1) + out.length) return ResponseSet{};
    for (int k = 0; k < set.count(); ++k) {
      // Block k starts at output sample output_block * k, which the alignment makes a whole
      // number.
      const float* from = output.data() + output_block * k;
      float* to = out.response(ear, k);
      for (int i = 0; i < out.length; ++i) to[i] = from[i] * gain;
    }
  }
  return out;
}

// Rates of 44100 and above keep 256 taps. Lower rates keep proportionally fewer, rounded up to a
// multiple of 16. At 16000 Hz, 256 * 16000 / 44100 rounds up to 93 and then to 96. At 22050 Hz it
// is exactly 128.
int stored_length_for_rate(int rate) {
  constexpr int kTaps = 256;
  constexpr int kReferenceRate = 44100;
  if (rate >= kReferenceRate) return kTaps;
  const int64_t scaled = (int64_t{kTaps} * rate + kReferenceRate - 1) / kReferenceRate;
  return static_cast<int>((scaled + 15) / 16 * 16);
}

void shorten_with_fade(ResponseSet& set, int length) {
  // The last length / 16 samples, and never fewer than 4, are faded. For a length of 256 the fade
  // covers 16 samples.
  const int fade = std::max(4, length / 16);
  ResponseSet out = set;
  out.length = length;
  out.left.assign(static_cast<size_t>(set.count()) * static_cast<size_t>(length), 0.0f);
  out.right = out.left;
  for (int ear = 0; ear < 2; ++ear) {
    for (int k = 0; k < set.count(); ++k) {
      const float* x = set.response(ear, k);
      float* y = out.response(ear, k);
      // If the source is shorter than length, the remaining samples stay zero.
      for (int i = 0; i < length && i < set.length; ++i) {
        const int into_fade = i - (length - fade);
        // The cosine argument runs from pi / (fade + 1) to pi * fade / (fade + 1). So the gain
        // falls from just under 1 to just over 0 and never reaches either end.
        const double gain = into_fade < 0 ? 1.0 : 0.5 * (1.0 + std::cos(kPi * (into_fade + 1) / (fade + 1)));
        y[i] = static_cast<float>(x[i] * gain);
      }
    }
  }
  set = std::move(out);
}

void delay_responses(ResponseSet& set, int samples) {
  if (samples <= 0) return;
  for (int ear = 0; ear < 2; ++ear) {
    for (int k = 0; k < set.count(); ++k) {
      float* x = set.response(ear, k);
      const int kept = std::max(0, set.length - samples);
      // Shifts each response later by samples and drops what passes its end. copy_backward lets
      // the source and the destination overlap.
      std::copy_backward(x, x + kept, x + kept + std::min(samples, set.length));
      // A delay equal to or longer than the length leaves the response all zeros.
      std::fill(x, x + std::min(samples, set.length), 0.0f);
    }
  }
}

int onset_index(const float* x, int length, int head_taps) { return static_cast<int>(_h_anal(x, length, head_taps)); }

int head_taps_for_rate(int rate) { return _get_tdcl(rate); }

// Starts at set.length, which is the result for a set with no responses.
int earliest_onset(const ResponseSet& set) {
  const int taps = head_taps_for_rate(set.sample_rate);
  int earliest = set.length;
  for (int ear = 0; ear < 2; ++ear)
    for (int k = 0; k < set.count(); ++k)
      earliest = std::min(earliest, onset_index(set.response(ear, k), set.length, taps));
  return earliest;
}

HrirSet quantise(const ResponseSet& set, int candidates_per_cell, std::vector<int16_t> direction_table) {
  // One peak over both ears and all directions sets a single scale for the whole set.
  float peak = 0.0f;
  for (float v : set.left) peak = std::max(peak, std::fabs(v));
  for (float v : set.right) peak = std::max(peak, std::fabs(v));
  // An all-zero set uses a peak of 1, so the division below stays finite.
  if (peak == 0.0f) peak = 1.0f;

  HrirSet out;
  out.sample_rate = set.sample_rate;
  out.hrir_length = set.length;
  out.candidates_per_cell = candidates_per_cell;
  // Scaling the peak by 32768 / 32767 makes dequantising with sample_gain / 32768 map 32767 back
  // to exactly the peak.
  out.sample_gain = static_cast<float>(peak * 32768.0 / 32767.0);
  out.elevations = set.elevations;
  out.azimuths = set.azimuths;
  out.direction_table = std::move(direction_table);
  out.samples.resize(static_cast<size_t>(set.count()) * static_cast<size_t>(set.length) * 2);
  for (int k = 0; k < set.count(); ++k) {
    for (int i = 0; i < set.length; ++i) {
      for (int ear = 0; ear < 2; ++ear) {
        const double scaled = set.response(ear, k)[i] * 32767.0 / peak;
        // Values are clamped to plus or minus 32767 before rounding. The peak maps to 32767, so
        // -32768 is never used.
        const long q = std::lround(std::clamp(scaled, -32767.0, 32767.0));
        // Samples are interleaved: left then right for each tap, tap after tap, and direction
        // after direction.
        out.samples[(static_cast<size_t>(k) * static_cast<size_t>(set.length) + static_cast<size_t>(i)) * 2 +
                    static_cast<size_t>(ear)] = static_cast<int16_t>(q);
      }
    }
  }
  return out;
}

ResponseSet dequantise(const HrirSet& set) {
  ResponseSet out;
  out.sample_rate = set.sample_rate;
  out.length = set.hrir_length;
  out.elevations = set.elevations;
  out.azimuths = set.azimuths;
  out.left.resize(static_cast<size_t>(set.hrir_count()) * static_cast<size_t>(set.hrir_length));
  out.right.resize(out.left.size());
  // Reverses quantise. A stored 32767 becomes sample_gain * 32767 / 32768, which is the original
  // peak.
  const float scale = set.sample_gain / 32768.0f;
  for (size_t i = 0; i < out.left.size(); ++i) {
    out.left[i] = static_cast<float>(set.samples[2 * i]) * scale;
    out.right[i] = static_cast<float>(set.samples[2 * i + 1]) * scale;
  }
  return out;
}

FlatnessReport measure_flatness(const ResponseSet& set, double low_hz, double high_hz) {
  // At 44100 Hz, 8192 bins give about 5.4 Hz per bin.
  constexpr int kFftSize = 8192;
  const std::vector<double> power = average_power(set, kFftSize);
  const double bin_hz = static_cast<double>(set.sample_rate) / kFftSize;
  std::vector<double> levels;
  for (size_t b = 0; b < power.size(); ++b) {
    const double f = static_cast<double>(b) * bin_hz;
    // Levels are in dB of the direction-averaged power. The floor of 1e-30 keeps log10 finite on
    // silent bins.
    if (f >= low_hz && f <= high_hz) levels.push_back(10.0 * std::log10(std::max(power[b], 1e-30)));
  }
  FlatnessReport report;
  report.low_hz = low_hz;
  report.high_hz = high_hz;
  // A band that contains no bins leaves the mean and the extremes at their defaults and sets only
  // the band edges.
  if (levels.empty()) return report;
  report.mean_db = std::accumulate(levels.begin(), levels.end(), 0.0) / levels.size();
  report.lowest_db = *std::min_element(levels.begin(), levels.end()) - report.mean_db;
  report.highest_db = *std::max_element(levels.begin(), levels.end()) - report.mean_db;
  return report;
}

// The upper limit is 12 kHz, or 40 % of the rate when that is lower, for example 6400 Hz at 16000.
double flatness_high_hz(int rate) { return std::min(12000.0, 0.4 * rate); }

EnergyReport measure_energy_kept(const ResponseSet& shortened, const ResponseSet& full) {
  EnergyReport report;
  // Starts at 1, so it stays at 1 when no response counts.
  report.lowest_kept = 1.0;
  double kept_sum = 0.0, full_sum = 0.0, ratio_sum = 0.0;
  int ratios = 0;
  for (int ear = 0; ear < 2; ++ear) {
    for (int k = 0; k < full.count() && k < shortened.count(); ++k) {
      double kept = 0.0, whole = 0.0;
      const float* s = shortened.response(ear, k);
      const float* f = full.response(ear, k);
      for (int i = 0; i < shortened.length; ++i) kept += static_cast<double>(s[i]) * s[i];
      for (int i = 0; i < full.length; ++i) whole += static_cast<double>(f[i]) * f[i];
      // Silent full responses are skipped, so they neither count as lost energy nor divide by
      // zero.
      if (whole <= 0.0) continue;
      kept_sum += kept;
      full_sum += whole;
      report.lowest_kept = std::min(report.lowest_kept, kept / whole);
      ratio_sum += kept / whole;
      ++ratios;
    }
  }
  // total_kept weights loud responses more, while mean_kept gives every response the same weight.
  report.total_kept = full_sum > 0.0 ? kept_sum / full_sum : 0.0;
  report.mean_kept = ratios > 0 ? ratio_sum / ratios : 0.0;
  return report;
}

std::vector<int16_t> build_direction_table(const std::vector<double>& elevations, const std::vector<double>& azimuths,
                                           int candidates_per_cell) {
  const int count = static_cast<int>(elevations.size());
  // With fewer directions than candidates_per_cell, each cell fills only count entries and the
  // rest stay 0.
  const int d = std::min(candidates_per_cell, count);
  std::vector<Vec3> directions;
  for (int k = 0; k < count; ++k)
    directions.push_back(unit_vector(elevations[static_cast<size_t>(k)], azimuths[static_cast<size_t>(k)]));

  std::vector<int16_t> table(static_cast<size_t>(ZQENGINE_DIRECTION_CELLS) * static_cast<size_t>(candidates_per_cell),
                             0);
  std::vector<std::pair<double, int>> ranked(static_cast<size_t>(count));
  for (int a = 0; a < ZQENGINE_DIRECTION_AZIMUTH_CELLS; ++a) {
    for (int e = 0; e < ZQENGINE_DIRECTION_ELEVATION_CELLS; ++e) {
      // Cell centres lie on half degrees. Cell e covers elevations e - 90 to e - 89.
      const Vec3 centre = unit_vector(e - 90 + 0.5, a + 0.5);
      for (int k = 0; k < count; ++k)
        ranked[static_cast<size_t>(k)] = {chordal(centre, directions[static_cast<size_t>(k)]), k};
      // Pairs compare by distance, then by index: ties go to the lower index.
      std::partial_sort(ranked.begin(), ranked.begin() + d, ranked.end());
      // The engine's own start function places each cell's list, so the table's layout follows the
      // engine's.
      const int64_t start = zqengine_direction_cell_start(a, e, candidates_per_cell);
      for (int i = 0; i < d; ++i)
        table[static_cast<size_t>(start + i)] = static_cast<int16_t>(ranked[static_cast<size_t>(i)].second);
    }
  }
  return table;
}

DirectionTableReport verify_direction_table(const std::vector<int16_t>& table, int candidates_per_cell,
                                            const std::vector<double>& elevations,
                                            const std::vector<double>& azimuths) {
  DirectionTableReport report;
  const int count = static_cast<int>(elevations.size());
  const int d = candidates_per_cell;
  if (d < 3 || d > ZQENGINE_HRTF_MAX_CANDIDATES || count < d || azimuths.size() != elevations.size()) {
    report.failure = "need 3..15 candidates per cell and at least as many directions";
    return report;
  }
  if (table.size() != static_cast<size_t>(ZQENGINE_DIRECTION_CELLS) * static_cast<size_t>(d)) {
    report.failure = "table size is not 360 * 180 * D";
    return report;
  }
  std::vector<Vec3> directions;
  for (int k = 0; k < count; ++k)
    directions.push_back(unit_vector(elevations[static_cast<size_t>(k)], azimuths[static_cast<size_t>(k)]));

  constexpr int kMaxSubdivision = 8;
  const double degree = kPi / 180.0;
  std::vector<double> distance(static_cast<size_t>(count));
  std::vector<char> is_candidate(static_cast<size_t>(count));
  for (int a = 0; a < ZQENGINE_DIRECTION_AZIMUTH_CELLS; ++a) {
    for (int e = 0; e < ZQENGINE_DIRECTION_ELEVATION_CELLS; ++e) {
      const std::string where = cell_name(a, e);
      // The cell's exact bounds in radians. The exact tests below cover every direction inside it,
      // not just the centre.
      const Region cell{a * degree, (a + 1) * degree, (e - 90) * degree, (e - 89) * degree};
      const Vec3 centre = unit_vector(e - 90 + 0.5, a + 0.5);
      const int16_t* list = table.data() + zqengine_direction_cell_start(a, e, d);

      // D distinct valid indices.
      std::fill(is_candidate.begin(), is_candidate.end(), 0);
      std::vector<Vec3> candidates;
      for (int i = 0; i < d; ++i) {
        const int index = list[i];
        // Rejects an index outside the direction list, or one already seen in this cell.
        if (index < 0 || index >= count || is_candidate[static_cast<size_t>(index)]) {
          report.failure = where + ": index " + std::to_string(index) + " invalid or repeated";
          return report;
        }
        is_candidate[static_cast<size_t>(index)] = 1;
        candidates.push_back(directions[static_cast<size_t>(index)]);
      }

      // Nearest first from the centre, ties to the lower index, and no
      // other direction nearer than the last candidate.
      for (int k = 0; k < count; ++k)
        distance[static_cast<size_t>(k)] = chordal(centre, directions[static_cast<size_t>(k)]);
      auto before = [&](int i, int j) {
        const double di = distance[static_cast<size_t>(i)], dj = distance[static_cast<size_t>(j)];
        return di < dj || (di == dj && i < j);
      };
      for (int i = 0; i + 1 < d; ++i) {
        if (!before(list[i], list[i + 1])) {
          report.failure = where + ": candidates not nearest first";
          return report;
        }
      }
      for (int k = 0; k < count; ++k) {
        // Any direction that is not a candidate but ranks before the last candidate means the list
        // is not the d nearest.
        if (!is_candidate[static_cast<size_t>(k)] && before(k, list[d - 1])) {
          report.failure = where + ": direction " + std::to_string(k) + " is nearer than a listed candidate";
          return report;
        }
      }

      // Every direction p of the cell lies within radius of the centre;
      // a direction farther than the third candidate by twice that can
      // never be among p's three nearest.
      const double radius = std::sqrt(std::max(0.0, 2.0 - 2.0 * min_dot_over_region(centre, cell)));
      const double reach = distance[static_cast<size_t>(list[2])] + 2.0 * radius;
      bool needed_exact = false, needed_split = false;
      for (int k = 0; k < count; ++k) {
        if (is_candidate[static_cast<size_t>(k)] || distance[static_cast<size_t>(k)] > reach) continue;
        needed_exact = true;
        const Vec3& other = directions[static_cast<size_t>(k)];
        // A single whole-cell test comes first. Subdivision is tried only when it fails.
        if (three_beat_other(candidates, other, cell, 0)) continue;
        needed_split = true;
        if (!three_beat_other(candidates, other, cell, kMaxSubdivision)) {
          report.failure = where + ": direction " + std::to_string(k) +
                           " can be among the three nearest of a direction in the cell"
                           " but is not a candidate";
          return report;
        }
      }
      // Each cell adds to exactly one tally. Subdivided means some direction needed splitting;
      // exact means the exact test sufficed; bounded means the distance bound alone sufficed.
      report.cells_subdivided += needed_split ? 1 : 0;
      report.cells_exact += needed_exact && !needed_split ? 1 : 0;
      report.cells_bounded += needed_exact ? 0 : 1;

      // Three candidates under 60 degrees (u . v > 0.5) from every p.
      std::vector<double> closest;
      // For each candidate, this is its worst dot product over the cell. If the third largest is
      // above 0.5, three candidates lie within 60 degrees of every point.
      for (const Vec3& c : candidates) closest.push_back(min_dot_over_region(c, cell));
      std::sort(closest.begin(), closest.end(), std::greater<double>());
      if (!(closest[2] > 0.5)) {
        report.failure = where + ": fewer than three candidates under 60 degrees";
        return report;
      }
      // These are the worst angles over all cells so far, for the nearest and the third candidate.
      report.worst_first_degrees = std::max(report.worst_first_degrees, angle_degrees_from_dot(closest[0]));
      report.worst_third_degrees = std::max(report.worst_third_degrees, angle_degrees_from_dot(closest[2]));
    }
  }
  report.ok = true;
  return report;
}

const std::vector<int>& bank_entry_rates() {
  // Entries are built in this order, so the bank holds them in this order too.
  static const std::vector<int> rates = {16000, 22050, 24000, 32000, 44100, 48000};
  return rates;
}

namespace {

std::string format_flatness(const FlatnessReport& f) {
  char text[160];
  std::snprintf(text, sizeof text, "%.0f..%.0f Hz: %+.2f/%+.2f dB around %.2f dB", f.low_hz, f.high_hz, f.lowest_db,
                f.highest_db, f.mean_db);
  return text;
}

bool flat_enough(const FlatnessReport& f) {
  // Both extremes, measured from the mean level, must stay within the limit.
  return f.lowest_db >= -kFlatnessLimitDb && f.highest_db <= kFlatnessLimitDb;
}

// Latest onset over both ears and all directions, by the engine's rule.
int latest_onset(const ResponseSet& set) {
  const int taps = head_taps_for_rate(set.sample_rate);
  int latest = 0;
  for (int ear = 0; ear < 2; ++ear)
    for (int k = 0; k < set.count(); ++k)
      latest = std::max(latest, onset_index(set.response(ear, k), set.length, taps));
  return latest;
}

}  // namespace

bool build_bank_sets(const ResponseSet& measured, std::vector<HrirSet>& sets, BuildReport& report) {
  report = BuildReport{};
  sets.clear();
  // Building the direction table needs at least as many directions as candidates per cell.
  if (measured.count() < kBankCandidatesPerCell || measured.length < 1 || measured.sample_rate < 1) {
    report.failure = "too few measured directions or empty responses";
    return false;
  }
  const double level_high = flatness_high_hz(measured.sample_rate);
  report.measured_flatness = measure_flatness(measured, kFlatnessLowHz, level_high);
  {
    // The energy check runs on a copy, so measured is not changed.
    ResponseSet first_taps = measured;
    shorten_with_fade(first_taps, std::min(measured.length, stored_length_for_rate(measured.sample_rate)));
    report.measured_energy = measure_energy_kept(first_taps, measured);
  }

  // Equalise at the measured rate; keep twice the measured length so that
  // the filter's tail is there for the resampler, though far past what is
  // stored.
  DiffuseFieldOptions options;
  options.level_high_hz = level_high;
  const std::vector<float> filter = design_diffuse_field_filter(measured, options);
  const ResponseSet equalised = apply_filter(measured, filter, 2 * measured.length);
  report.equalised_flatness = measure_flatness(equalised, kFlatnessLowHz, level_high);

  // Built once from the measured directions and shared by every entry, since resampling and
  // quantising keep the direction lists.
  std::vector<int16_t> table = build_direction_table(measured.elevations, measured.azimuths, kBankCandidatesPerCell);
  report.table = verify_direction_table(table, kBankCandidatesPerCell, measured.elevations, measured.azimuths);
  if (!report.table.ok) {
    report.failure = "direction table: " + report.table.failure;
    return false;
  }

  for (int rate : bank_entry_rates()) {
    EntryReport entry;
    entry.sample_rate = rate;
    entry.hrir_length = stored_length_for_rate(rate);
    const std::string name = "entry " + std::to_string(rate) + " Hz: ";

    // At the measured rate the resampler is skipped.
    ResponseSet full = rate == equalised.sample_rate ? equalised : resample_responses(equalised, rate);
    if (full.count() != measured.count() || full.length < entry.hrir_length) {
      report.failure = name + "resampling failed";
      return false;
    }
    // A common delay for the whole entry keeps interaural timing intact.
    ResponseSet probe = full;
    // The delay is chosen from a probe of the stored length, so onsets are judged exactly as they
    // will be stored.
    shorten_with_fade(probe, entry.hrir_length);
    // The delay is zero when no onset comes before kEarliestOnset.
    entry.delay = std::max(0, kEarliestOnset - earliest_onset(probe));
    delay_responses(full, entry.delay);

    ResponseSet stored = full;
    shorten_with_fade(stored, entry.hrir_length);
    HrirSet set = quantise(stored, kBankCandidatesPerCell, table);
    // The checks run on the dequantised data, so they include the rounding that the bank will
    // hold.
    const ResponseSet restored = dequantise(set);

    entry.sample_gain = set.sample_gain;
    entry.earliest_onset = earliest_onset(restored);
    entry.latest_onset = latest_onset(restored);
    entry.flatness = measure_flatness(restored, kFlatnessLowHz, flatness_high_hz(rate));
    // Compares the restored stored taps with the full delayed response, not with the measurement.
    entry.energy = measure_energy_kept(restored, full);
    report.entries.push_back(entry);

    // The entry's report has already been added, so it is printed even when one of these checks
    // stops the build.
    if (entry.earliest_onset < kEarliestOnset) {
      report.failure = name + "an onset at sample " + std::to_string(entry.earliest_onset) + " comes before sample " +
                       std::to_string(kEarliestOnset);
      return false;
    }
    if (!flat_enough(entry.flatness)) {
      report.failure =
          name + "direction-averaged spectrum not flat within 3 dB (" + format_flatness(entry.flatness) + ")";
      return false;
    }
    if (entry.energy.total_kept < kMinimumEnergyKept) {
      report.failure =
          name + "stored length keeps only " + std::to_string(100.0 * entry.energy.total_kept) + " % of the energy";
      return false;
    }
    sets.push_back(std::move(set));
  }
  return true;
}

}  // namespace hrtf_bank
