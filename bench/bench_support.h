// Timing and the zita-convolver reference shared by the benchmarks.
//
// zita-convolver runs its larger partitions on threads of its own, so the CPU
// time of the whole process is the fair cost of a block; wall time is kept
// beside it.
#ifndef SONARITH_BENCH_SUPPORT_H
#define SONARITH_BENCH_SUPPORT_H

#include <zita-convolver.h>

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace bench {

inline double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + 1e-9 * now.tv_nsec;
}

struct timing {
  double wall_us = 0.0, cpu_us = 0.0;  // per block
};

// Best of `runs` runs of `blocks` calls of one_block, after `warmup` calls.
inline timing measure(const std::function<void(int32_t)>& one_block, int32_t blocks, int32_t runs,
                      int32_t warmup = 200) {
  for (int32_t b = 0; b < warmup; ++b) one_block(b);
  timing best{1e30, 1e30};
  for (int32_t r = 0; r < runs; ++r) {
    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    for (int32_t b = 0; b < blocks; ++b) one_block(b);
    const double cpu = cpu_seconds() - cpu_start;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    best.wall_us = std::min(best.wall_us, 1e6 * wall / blocks);
    best.cpu_us = std::min(best.cpu_us, 1e6 * cpu / blocks);
  }
  return best;
}

inline std::vector<float> uniform_noise(size_t count, unsigned seed, float scale) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> uniform(-scale, scale);
  std::vector<float> result(count);
  for (float& v : result) v = uniform(generator);
  return result;
}

// One input, two outputs (left and right response of `length` samples),
// processed `quantum` samples per cycle with partitions from min_partition
// up to max_partition (equal: uniform). A block of `block` samples runs
// block / quantum cycles. vector_mode: zita-convolver's SIMD multiply-
// accumulate (OPT_VECTOR_MODE), its fastest setting; off, its scalar loop.
class zita_stereo {
 public:
  zita_stereo(const std::vector<float>& left, const std::vector<float>& right, uint32_t quantum, uint32_t min_partition,
              uint32_t max_partition, bool vector_mode)
      : quantum_(quantum) {
    const uint32_t length = static_cast<uint32_t>(left.size());
    convolver_.set_options(vector_mode ? Convproc::OPT_VECTOR_MODE : 0);
    if (convolver_.configure(1, 2, length, quantum, min_partition, max_partition, 1.0f) != 0) return;
    std::vector<float> l(left), r(right);  // impdata_create takes non-const pointers
    if (convolver_.impdata_create(0, 0, 1, l.data(), 0, static_cast<int32_t>(length)) != 0) return;
    if (convolver_.impdata_create(0, 1, 1, r.data(), 0, static_cast<int32_t>(length)) != 0) return;
    if (convolver_.start_process(0, SCHED_OTHER) != 0) return;
    ready = true;
  }
  ~zita_stereo() {
    if (ready) {
      convolver_.stop_process();
      while (!convolver_.check_stop()) usleep(1000);
    }
    convolver_.cleanup();
  }
  zita_stereo(const zita_stereo&) = delete;
  zita_stereo& operator=(const zita_stereo&) = delete;

  // Synchronous: waits for any partition level due in this cycle. left and
  // right (optional) receive `block` samples.
  void render(const float* input, int32_t block, float* left, float* right) {
    for (int32_t done = 0; done < block; done += static_cast<int32_t>(quantum_)) {
      std::memcpy(convolver_.inpdata(0), input + done, sizeof(float) * quantum_);
      convolver_.process(true);
      if (left != nullptr) std::memcpy(left + done, convolver_.outdata(0), sizeof(float) * quantum_);
      if (right != nullptr) std::memcpy(right + done, convolver_.outdata(1), sizeof(float) * quantum_);
    }
  }

  bool ready = false;

 private:
  Convproc convolver_;
  uint32_t quantum_;
};

}  // namespace bench

#endif  // SONARITH_BENCH_SUPPORT_H
