// The process-wide FFT planner lock: plans made through it work, destruction
// is null-safe, planning waits for the lock, and concurrent preparation on
// several threads stays sound.
#include "tests/shared/ThreadSleeps.h"
#include "zqengine_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Owns an input and an output buffer of `points` complex values from fftwf_malloc and frees both
// on destruction; copying is deleted so each buffer is freed exactly once.
struct fft_frames {
  explicit fft_frames(int points)
      : in(static_cast<zqengine_complex*>(fftwf_malloc(sizeof(zqengine_complex) * points))),
        out(static_cast<zqengine_complex*>(fftwf_malloc(sizeof(zqengine_complex) * points))) {}
  ~fft_frames() {
    fftwf_free(in);
    fftwf_free(out);
  }
  fft_frames(const fft_frames&) = delete;
  fft_frames& operator=(const fft_frames&) = delete;
  zqengine_complex* in;
  zqengine_complex* out;
};

// Transforms a delayed impulse and checks |X[k]| = 1 and the phase slope.
bool impulse_transforms_correctly(int points, int sign) {
  fft_frames frames(points);
  fftwf_plan plan = _fft_plan_dft_1d(points, frames.in, frames.out, sign);
  if (plan == nullptr) return false;
  // Zeroes the input, then places a unit impulse at index 1, whose transform is exp(i·sign·2πk/N):
  // every bin has magnitude 1 and phase sign·2πk/N, e.g. N=4 forward (sign −1) gives bin 1 =
  // cos(−π/2) + i·sin(−π/2) = −i.
  for (int i = 0; i < points; ++i) frames.in[i][0] = frames.in[i][1] = 0.0f;
  frames.in[1][0] = 1.0f;
  fftwf_execute(plan);
  bool ok = true;
  for (int k = 0; k < points; ++k) {
    const double angle = sign * 2.0 * M_PI * k / points;
    ok &= std::fabs(frames.out[k][0] - std::cos(angle)) < 1e-4;
    ok &= std::fabs(frames.out[k][1] - std::sin(angle)) < 1e-4;
  }
  // Destroying through the pointer must also set the caller's plan to null, which the return value
  // checks.
  _fft_destroy_plan(&plan);
  return ok && plan == nullptr;
}

TEST(EngineFftPlanner, PlansTransformBothWays) {
  for (int points : {4, 16, 512, 1024}) {
    EXPECT_TRUE(impulse_transforms_correctly(points, FFTW_FORWARD)) << points << " forward";
    EXPECT_TRUE(impulse_transforms_correctly(points, FFTW_BACKWARD)) << points << " backward";
  }
}

TEST(EngineFftPlanner, RefusesMissingBuffersAndDestroysNullSafely) {
  fft_frames frames(8);
  // A null input buffer and a zero length must both be refused with a null plan.
  EXPECT_EQ(_fft_plan_dft_1d(8, nullptr, frames.out, FFTW_FORWARD), nullptr);
  EXPECT_EQ(_fft_plan_dft_1d(0, frames.in, frames.out, FFTW_FORWARD), nullptr);
  fftwf_plan none = nullptr;
  // Destroying a null plan, or passing a null pointer-to-plan, must do nothing and leave `none`
  // null.
  _fft_destroy_plan(&none);
  _fft_destroy_plan(nullptr);
  EXPECT_EQ(none, nullptr);
}

TEST(EngineFftPlanner, PlanningWaitsForThePlannerLock) {
  std::atomic<bool> planned{false};
  std::atomic<long> planner_tid{0};
  std::thread planner;
  {
    // The planner lock is held while the thread starts, so its planning call has to block until
    // this scope ends.
    std::lock_guard<std::mutex> hold(_fft_planner_mutex());
    planner = std::thread([&planned, &planner_tid] {
      // Publishes the thread's kernel id so sleepsOn can check whether that thread is asleep on
      // the mutex's native word.
      planner_tid = qev::test::kernelThreadId();
      fft_frames frames(64);
      fftwf_plan plan = _fft_plan_dft_1d(64, frames.in, frames.out, FFTW_FORWARD);
      planned = true;
      _fft_destroy_plan(&plan);
    });
    // Until the planning thread sleeps on the lock (or plans without it),
    // however late a busy machine runs it.
    const void* word = _fft_planner_mutex().native_handle();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool waiting = false;
    // Polls every millisecond and stops when a plan appeared (the lock was ignored), the thread
    // sleeps on the lock, or 30 seconds pass.
    while (!planned && !(waiting = qev::test::sleepsOn(planner_tid, word)) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(planned.load()) << "a plan was made while another thread held the planner lock";
    EXPECT_TRUE(waiting) << "the planning thread waits on the planner lock";
  }
  // Joined only after the lock is released, so the blocked plan can finish and set `planned`.
  planner.join();
  EXPECT_TRUE(planned.load());
}

TEST(EngineFftPlanner, ConcurrentPreparationOnManyThreadsStaysSound) {
  constexpr int kThreads = 8, kRounds = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < kRounds; ++round) {
        // Sizes run from 8 to 512, e.g. t=3, round=5 gives 8 << (8 % 7) = 16.
        const int points = 8 << ((t + round) % 7);
        if (!impulse_transforms_correctly(points, round % 2 == 0 ? FFTW_FORWARD : FFTW_BACKWARD)) ++failures;
        // Rounds 9 and 19 discard the wisdom while other threads may still be planning.
        if (round % 10 == 9) _fft_forget_wisdom();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
