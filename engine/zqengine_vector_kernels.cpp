// The engine's hottest loops in two builds each: the baseline (compiled for
// the build's target, SSE2 on x86-64) and one for AVX2 (with FMA for the
// sums). The set is chosen once, when the library loads, from what the CPU
// offers; tests and benchmarks may force either (the baseline gives the
// engine's outputs as they were before the AVX2 kernels, to the bit).
//
//   _spectrum_mac_conj   acc += x conj(y), the multiply-accumulate of every
//                        convolution in rendering. The FMA kernel rounds each
//                        product once instead of twice, so its sums differ
//                        from the baseline's in the last bits (relative 1e-7
//                        per term); each kernel is deterministic and sums in
//                        the same order.
//   _add_scaled_reversed one image's HRIR added into a time-reversed response,
//                        in double per sample: the same on both builds to the
//                        bit (no fused operations).
//   _direct_reads,       the direct path rendered sample by sample: its
//   _direct_samples      22-tap fractional-delay read and its head taps. The
//                        baseline sums both in order, one term at a time; the
//                        AVX2 build sums eight lanes with fused multiply-adds
//                        and adds the lanes up at the end (a few 1e-7 of the
//                        signal apart). Table indices, delays and coefficient
//                        steps are the same arithmetic in both.
#include "zqengine_internal.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZQ_HAVE_X86_KERNELS 1
#else
#define ZQ_HAVE_X86_KERNELS 0
#endif

namespace {

using mac_function = void (*)(float* __restrict, const float* __restrict, const float* __restrict, int32_t);
using add_function = void (*)(float*, const float* __restrict, int32_t, double);
using reads_function = void (*)(const zqengine_work_area*, const float*, int32_t, float*);
using samples_function = void (*)(const zqengine_work_area*, int32_t, zqengine_direct_ear*, int32_t, int32_t, float*);

void mac_baseline(float* __restrict acc, const float* __restrict x, const float* __restrict y, int32_t points) {
  const int32_t floats = 2 * points;
  for (int32_t n = 0; n < floats; n += 2) {
    const float xr = x[n], xi = x[n + 1], yr = y[n], yi = y[n + 1];
    acc[n] += xr * yr + xi * yi;
    acc[n + 1] += xi * yr - xr * yi;
  }
}

// end[-i] = end[-i] + hrir[i] x gain for i < count, in double, rounded back
// to float once per sample. Inlined into each build, which vectorises it for
// its own instruction set.
inline __attribute__((always_inline)) void add_reversed_body(float* end, const float* __restrict hrir, int32_t count,
                                                             double gain) {
  for (int32_t i = 0; i < count; ++i) {
    end[-i] = static_cast<float>(static_cast<double>(end[-i]) + static_cast<double>(hrir[i]) * gain);
  }
}

void add_reversed_baseline(float* end, const float* __restrict hrir, int32_t count, double gain) {
  add_reversed_body(end, hrir, count, gain);
}

// The delay of sample i of the block: the read position of its delayed
// input (samples before the block's end).
inline float delayed_position(const zqengine_direct_ear* ear, int32_t n, int32_t i) {
  return static_cast<float>((i - n) - (ear->delay_start + i * ear->delay_step));
}

void reads_baseline(const zqengine_work_area* work, const float* positions, int32_t count, float* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = _get_icpy_sample(work, positions[i]);
}

// One ear's samples first..end-1 of a begun block, one term at a time: each
// sample's delayed input joins the history (twice, so the taps read one
// straight run), the head taps sum it in tap order, the coefficients step on.
void direct_samples_baseline(const zqengine_work_area* work, int32_t taps, zqengine_direct_ear* ear, int32_t first,
                             int32_t end, float* out) {
  const int32_t n = work->block_size;
  float* __restrict c = ear->coefficients;
  const float* __restrict d = ear->increments;
  float* history = ear->history;
  int32_t slot = ear->slot;
  for (int32_t i = first; i < end; ++i) {
    history[slot] = history[slot + taps] = _get_icpy_sample(work, delayed_position(ear, n, i));
    const float* recent = history + slot;
    float sum = 0.0f;
    for (int32_t t = 0; t < taps; ++t) sum += c[t] * recent[t];
    out[i - first] = sum;
    slot = slot == 0 ? taps - 1 : slot - 1;
    for (int32_t t = 0; t < taps; ++t) c[t] += d[t];
  }
  ear->slot = slot;
}

#if ZQ_HAVE_X86_KERNELS
// Four complex points per step: with x = (xr, xi) and y = (yr, yi),
//   acc + x yr             = (acc_r + xr yr, acc_i + xi yr)
//   + (xi, xr) (yi, -yi)   = (     + xi yi,       - xr yi)
// two fused multiply-adds per point pair.
__attribute__((target("avx2,fma"))) void mac_avx2_fma(float* __restrict acc, const float* __restrict x,
                                                      const float* __restrict y, int32_t points) {
  const int32_t floats = 2 * points;
  const __m256 negate_imaginary =
      _mm256_castsi256_ps(_mm256_setr_epi32(0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN));
  int32_t n = 0;
  for (; n + 8 <= floats; n += 8) {
    const __m256 xv = _mm256_loadu_ps(x + n);
    const __m256 yv = _mm256_loadu_ps(y + n);
    const __m256 y_real = _mm256_moveldup_ps(yv);
    const __m256 y_imag = _mm256_xor_ps(_mm256_movehdup_ps(yv), negate_imaginary);
    const __m256 x_swapped = _mm256_permute_ps(xv, 0xB1);
    __m256 sum = _mm256_fmadd_ps(xv, y_real, _mm256_loadu_ps(acc + n));
    sum = _mm256_fmadd_ps(x_swapped, y_imag, sum);
    _mm256_storeu_ps(acc + n, sum);
  }
  // Point counts that are not a multiple of four (never in rendering: 2N is).
  for (; n < floats; n += 2) {
    const float xr = x[n], xi = x[n + 1], yr = y[n], yi = y[n + 1];
    acc[n] = __builtin_fmaf(xi, yi, __builtin_fmaf(xr, yr, acc[n]));
    acc[n + 1] = __builtin_fmaf(xr, -yi, __builtin_fmaf(xi, yr, acc[n + 1]));
  }
}

// AVX2 without FMA: every product and sum rounds as in the baseline.
__attribute__((target("avx2"))) void add_reversed_avx2(float* end, const float* __restrict hrir, int32_t count,
                                                       double gain) {
  add_reversed_body(end, hrir, count, gain);
}

#define ZQ_AVX2 __attribute__((target("avx2,fma")))

ZQ_AVX2 inline float sum_of_lanes(__m256 v) {
  __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  s = _mm_add_ps(s, _mm_movehl_ps(s, s));
  s = _mm_add_ss(s, _mm_movehdup_ps(s));
  return _mm_cvtss_f32(s);
}

// Table entries of eight u, each trunc((u + 25) x 1000) in float, as the
// baseline reads the table.
ZQ_AVX2 inline __m256i sinc_entries(__m256 u) {
  const __m256 offset = _mm256_set1_ps(static_cast<float>(ZQ_SINC_TABLE_OFFSET));
  const __m256 steps = _mm256_set1_ps(static_cast<float>(ZQ_SINC_STEPS_PER_UNIT));
  return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(u, offset), steps));
}

// The 22 taps' weights sinc(u) sinc(u / 11) for one fraction (u = fraction +
// n - k), three groups of eight lanes (lane l: tap n - 10 + l; the last two
// lanes have no tap). They depend on the fraction only through the table
// entries read, so they are kept while the entries stay the same: a still or
// slowly moving source reads the table once in many samples.
struct tap_weights {
  __m256i entries[6] = {};  // of u and of u / 11, per group
  __m256 weight[3] = {};
  bool held = false;

  ZQ_AVX2 void update(float fraction) {
    const __m256 f = _mm256_set1_ps(fraction);
    const __m256 u[3] = {_mm256_add_ps(f, _mm256_setr_ps(10, 9, 8, 7, 6, 5, 4, 3)),
                         _mm256_add_ps(f, _mm256_setr_ps(2, 1, 0, -1, -2, -3, -4, -5)),
                         _mm256_add_ps(f, _mm256_setr_ps(-6, -7, -8, -9, -10, -11, -12, -13))};
    const __m256 window = _mm256_set1_ps(static_cast<float>(ZQ_READ_TAPS_AFTER));
    __m256i now[6];
    __m256i same = _mm256_set1_epi32(-1);
    for (int g = 0; g < 3; ++g) {
      now[2 * g] = sinc_entries(u[g]);
      now[2 * g + 1] = sinc_entries(_mm256_div_ps(u[g], window));
      same = _mm256_and_si256(same, _mm256_cmpeq_epi32(now[2 * g], entries[2 * g]));
      same = _mm256_and_si256(same, _mm256_cmpeq_epi32(now[2 * g + 1], entries[2 * g + 1]));
    }
    if (held && _mm256_movemask_epi8(same) == -1) return;
    for (int g = 0; g < 3; ++g) {
      entries[2 * g] = now[2 * g];
      entries[2 * g + 1] = now[2 * g + 1];
      weight[g] = _mm256_mul_ps(_mm256_i32gather_ps(_zqstable.value, now[2 * g], 4),
                                _mm256_i32gather_ps(_zqstable.value, now[2 * g + 1], 4));
    }
    held = true;
  }
};

// Eight ring samples of taps lowest + offset + 0..7, 0 outside first..last,
// each at (samples_in + k) mod ring.
ZQ_AVX2 inline __m256 gather_taps(const zqengine_work_area* work, int32_t lowest, int32_t first, int32_t last) {
  const __m256i k = _mm256_add_epi32(_mm256_set1_epi32(lowest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i held = _mm256_and_si256(_mm256_cmpgt_epi32(k, _mm256_set1_epi32(first - 1)),
                                        _mm256_cmpgt_epi32(_mm256_set1_epi32(last + 1), k));
  __m256i index = _mm256_add_epi32(_mm256_set1_epi32(work->samples_in), k);
  index = _mm256_add_epi32(
      index, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), index), _mm256_set1_epi32(work->ring_length)));
  return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), work->input_ring, index, _mm256_castsi256_ps(held), 4);
}

// The read of _get_icpy_sample with the taps in three groups of eight
// lanes, its weights from (and kept in) `weights`.
ZQ_AVX2 float read_avx2_with(const zqengine_work_area* work, float position, tap_weights* weights) {
  zqengine_read_taps taps;
  if (!_read_taps(work, position, &taps)) return 0.0f;
  weights->update(taps.fraction);
  const int32_t ring = work->ring_length, lowest = taps.n - ZQ_READ_TAPS_BEFORE, highest = taps.n + ZQ_READ_TAPS_AFTER;
  const float* samples = work->input_ring;
  int32_t start = work->samples_in + lowest;  // samples_in lies in 0..ring-1
  if (start < 0) start += ring;
  __m256 x0, x1, x2;
  if (taps.first == lowest && taps.last == highest && start + (highest - lowest) < ring) {
    // Every tap held, in one straight run of the ring.
    x0 = _mm256_loadu_ps(samples + start);
    x1 = _mm256_loadu_ps(samples + start + 8);
    x2 = _mm256_maskload_ps(samples + start + 16, _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0));
  } else {
    x0 = gather_taps(work, lowest, taps.first, taps.last);
    x1 = gather_taps(work, lowest + 8, taps.first, taps.last);
    x2 = gather_taps(work, lowest + 16, taps.first, taps.last);
  }
  __m256 sum = _mm256_mul_ps(weights->weight[0], x0);
  sum = _mm256_fmadd_ps(weights->weight[1], x1, sum);
  sum = _mm256_fmadd_ps(weights->weight[2], x2, sum);
  return sum_of_lanes(sum);
}

ZQ_AVX2 void reads_avx2(const zqengine_work_area* work, const float* positions, int32_t count, float* out) {
  tap_weights weights;
  for (int32_t i = 0; i < count; ++i) out[i] = read_avx2_with(work, positions[i], &weights);
}

// The baseline's samples with both sums in vectors, a run of samples at a
// time: first every delayed input of the run (independent reads), then the
// head taps over them. The taps run over the delayed input in time order,
// against the coefficients in reverse: lane s of a group holds tap
// head_taps - 1 - s. How the samples fall into runs (or slices) changes
// nothing: every sample sums the same groups.
ZQ_AVX2 void direct_samples_avx2(const zqengine_work_area* work, int32_t taps, zqengine_direct_ear* ear, int32_t first,
                                 int32_t end, float* out) {
  constexpr int32_t run = 64;
  const int32_t n = work->block_size;
  // Reversed coefficients and steps, 0 past taps (groups of eight reach there).
  alignas(32) float c[ZQ_MAX_HEAD_TAPS + 8] = {}, d[ZQ_MAX_HEAD_TAPS + 8] = {};
  for (int32_t t = 0; t < taps; ++t) {
    c[taps - 1 - t] = ear->coefficients[t];
    d[taps - 1 - t] = ear->increments[t];
  }
  // Delayed input in time order: x[j] at sample i0 - taps + j, from the
  // history (j < taps) and the run's reads; 0 past them.
  alignas(32) float x[run + ZQ_MAX_HEAD_TAPS + 8] = {};
  tap_weights weights;
  int32_t slot = ear->slot;
  for (int32_t i0 = first; i0 < end; i0 += run) {
    const int32_t count = end - i0 < run ? end - i0 : run;
    for (int32_t t = 1; t <= taps; ++t) x[taps - t] = ear->history[slot + t];
    for (int32_t m = 0; m < count; ++m) x[taps + m] = read_avx2_with(work, delayed_position(ear, n, i0 + m), &weights);
    for (int32_t j = taps + count; j < taps + count + 8; ++j) x[j] = 0.0f;
    for (int32_t m = 0; m < count; ++m) {
      // Sample i0 + m: taps t = head_taps - 1 - s meet x[m + 1 + s].
      const float* recent = x + m + 1;
      __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps();
      int32_t s = 0;
      for (; s + 16 <= taps; s += 16) {
        const __m256 c0 = _mm256_load_ps(c + s), c1 = _mm256_load_ps(c + s + 8);
        sum0 = _mm256_fmadd_ps(c0, _mm256_loadu_ps(recent + s), sum0);
        sum1 = _mm256_fmadd_ps(c1, _mm256_loadu_ps(recent + s + 8), sum1);
        _mm256_store_ps(c + s, _mm256_add_ps(c0, _mm256_load_ps(d + s)));
        _mm256_store_ps(c + s + 8, _mm256_add_ps(c1, _mm256_load_ps(d + s + 8)));
      }
      for (; s < taps; s += 8) {
        const __m256 c0 = _mm256_load_ps(c + s);
        sum0 = _mm256_fmadd_ps(c0, _mm256_loadu_ps(recent + s), sum0);
        _mm256_store_ps(c + s, _mm256_add_ps(c0, _mm256_load_ps(d + s)));
      }
      out[i0 - first + m] = sum_of_lanes(_mm256_add_ps(sum0, sum1));
    }
    // The history as the baseline leaves it after these samples.
    slot = _ring_position(static_cast<int64_t>(slot) - count, taps);
    for (int32_t t = 1; t <= taps; ++t) {
      const int32_t at = slot + t < taps ? slot + t : slot + t - taps;
      ear->history[at] = ear->history[at + taps] = x[taps + count - t];
    }
  }
  for (int32_t t = 0; t < taps; ++t) ear->coefficients[t] = c[taps - 1 - t];
  ear->slot = slot;
}

bool cpu_has_avx2_fma() {
  __builtin_cpu_init();  // may run before the library's other constructors
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#else
bool cpu_has_avx2_fma() { return false; }
#endif

struct kernel_functions {
  mac_function mac;
  add_function add;
  reads_function reads;
  samples_function samples;
};

kernel_functions functions_of(zqengine_kernel_set set) {
#if ZQ_HAVE_X86_KERNELS
  if (set == ZQ_KERNELS_AVX2_FMA) return {mac_avx2_fma, add_reversed_avx2, reads_avx2, direct_samples_avx2};
#endif
  (void)set;
  return {mac_baseline, add_reversed_baseline, reads_baseline, direct_samples_baseline};
}

zqengine_kernel_set best_set() { return cpu_has_avx2_fma() ? ZQ_KERNELS_AVX2_FMA : ZQ_KERNELS_BASELINE; }

// Read on every call (the audio thread). Constant-initialised to the
// baseline, so a call from any other library's start-up code finds a kernel;
// upgraded when this library loads, and written when a test forces a set.
std::atomic<mac_function> active_mac{mac_baseline};
std::atomic<add_function> active_add{add_reversed_baseline};
std::atomic<reads_function> active_reads{reads_baseline};
std::atomic<samples_function> active_samples{direct_samples_baseline};
std::atomic<zqengine_kernel_set> active_set{ZQ_KERNELS_BASELINE};

}  // namespace

void _spectrum_mac_conj(float* __restrict acc, const float* __restrict x, const float* __restrict y, int32_t points) {
  active_mac.load(std::memory_order_relaxed)(acc, x, y, points);
}

void _add_scaled_reversed(float* end, const float* __restrict hrir, int32_t count, double gain) {
  active_add.load(std::memory_order_relaxed)(end, hrir, count, gain);
}

void _direct_reads(const zqengine_work_area* work, const float* positions, int32_t count, float* out) {
  active_reads.load(std::memory_order_relaxed)(work, positions, count, out);
}

void _direct_samples(const zqengine_work_area* work, int32_t head_taps, zqengine_direct_ear* ear, int32_t first,
                     int32_t end, float* out) {
  active_samples.load(std::memory_order_relaxed)(work, head_taps, ear, first, end, out);
}

bool _kernel_set_available(zqengine_kernel_set set) {
  switch (set) {
    case ZQ_KERNELS_BASELINE:
      return true;
    case ZQ_KERNELS_AVX2_FMA:
      return cpu_has_avx2_fma();
  }
  return false;
}

zqengine_kernel_set _kernel_set() { return active_set.load(std::memory_order_relaxed); }

bool _use_kernel_set(zqengine_kernel_set set) {
  if (!_kernel_set_available(set)) return false;
  const kernel_functions functions = functions_of(set);
  active_mac.store(functions.mac, std::memory_order_relaxed);
  active_add.store(functions.add, std::memory_order_relaxed);
  active_reads.store(functions.reads, std::memory_order_relaxed);
  active_samples.store(functions.samples, std::memory_order_relaxed);
  active_set.store(set, std::memory_order_relaxed);
  return true;
}

void _use_best_kernel_set() { _use_kernel_set(best_set()); }

void _spectrum_mac_conj_with(zqengine_kernel_set set, float* __restrict acc, const float* __restrict x,
                             const float* __restrict y, int32_t points) {
  if (!_kernel_set_available(set)) return;
  functions_of(set).mac(acc, x, y, points);
}

void _direct_reads_with(zqengine_kernel_set set, const zqengine_work_area* work, const float* positions, int32_t count,
                        float* out) {
  if (!_kernel_set_available(set)) return;
  functions_of(set).reads(work, positions, count, out);
}

void _direct_samples_with(zqengine_kernel_set set, const zqengine_work_area* work, int32_t head_taps,
                          zqengine_direct_ear* ear, int32_t first, int32_t end, float* out) {
  if (!_kernel_set_available(set)) return;
  functions_of(set).samples(work, head_taps, ear, first, end, out);
}

namespace {
[[maybe_unused]] const bool kernels_chosen_at_load = (_use_best_kernel_set(), true);
}  // namespace
