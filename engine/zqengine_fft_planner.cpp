// Process-wide lock around FFTW's planner. The planner keeps global state and
// is not thread-safe; two plug-in instances may prepare on different threads,
// so every plan creation and destruction in the engine takes this mutex.
// Executing an existing plan is thread-safe and takes no lock.
#include "zqengine_internal.h"

std::mutex& _fft_planner_mutex() {
  // Constructed on first use, never destroyed before the last engine call.
  static std::mutex* planner_mutex = new std::mutex();
  return *planner_mutex;
}

fftwf_plan _fft_plan_dft_1d(int points, zqengine_complex* in, zqengine_complex* out, int sign) {
  if (points <= 0 || in == nullptr || out == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(_fft_planner_mutex());
  return fftwf_plan_dft_1d(points, in, out, sign, FFTW_ESTIMATE);
}

void _fft_destroy_plan(fftwf_plan* plan) {
  if (plan == nullptr || *plan == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(_fft_planner_mutex());
    fftwf_destroy_plan(*plan);
  }
  *plan = nullptr;
}

void _fft_forget_wisdom() {
  std::lock_guard<std::mutex> hold(_fft_planner_mutex());
  fftwf_forget_wisdom();
}
