// The engine's two hottest loops in two builds each: the baseline (compiled
// for the build's target, SSE2 on x86-64) and one for AVX2 (with FMA for the
// multiply-accumulate). The set is chosen once, when the library loads, from
// what the CPU offers; tests and benchmarks may force either.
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
#include "zqengine_internal.h"

#include <atomic>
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
};

kernel_functions functions_of(zqengine_kernel_set set) {
#if ZQ_HAVE_X86_KERNELS
  if (set == ZQ_KERNELS_AVX2_FMA) return {mac_avx2_fma, add_reversed_avx2};
#endif
  (void)set;
  return {mac_baseline, add_reversed_baseline};
}

zqengine_kernel_set best_set() { return cpu_has_avx2_fma() ? ZQ_KERNELS_AVX2_FMA : ZQ_KERNELS_BASELINE; }

// Read on every call (the audio thread). Constant-initialised to the
// baseline, so a call from any other library's start-up code finds a kernel;
// upgraded when this library loads, and written when a test forces a set.
std::atomic<mac_function> active_mac{mac_baseline};
std::atomic<add_function> active_add{add_reversed_baseline};
std::atomic<zqengine_kernel_set> active_set{ZQ_KERNELS_BASELINE};

}  // namespace

void _spectrum_mac_conj(float* __restrict acc, const float* __restrict x, const float* __restrict y, int32_t points) {
  active_mac.load(std::memory_order_relaxed)(acc, x, y, points);
}

void _add_scaled_reversed(float* end, const float* __restrict hrir, int32_t count, double gain) {
  active_add.load(std::memory_order_relaxed)(end, hrir, count, gain);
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
  active_set.store(set, std::memory_order_relaxed);
  return true;
}

void _use_best_kernel_set() { _use_kernel_set(best_set()); }

void _spectrum_mac_conj_with(zqengine_kernel_set set, float* __restrict acc, const float* __restrict x,
                             const float* __restrict y, int32_t points) {
  if (!_kernel_set_available(set)) return;
  functions_of(set).mac(acc, x, y, points);
}

namespace {
[[maybe_unused]] const bool kernels_chosen_at_load = (_use_best_kernel_set(), true);
}  // namespace
