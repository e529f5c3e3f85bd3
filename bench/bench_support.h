// Timing and the zita-convolver reference shared by the benchmarks.
//
// zita-convolver runs its larger partitions on threads of its own, so the CPU
// time of the whole process is the fair cost of a block; wall time is kept
// beside it.
//
// A benchmark whose output check fails exits non-zero (check_output): its
// timings measured something other than the convolution it names.
#ifndef SONARITH_BENCH_SUPPORT_H
#define SONARITH_BENCH_SUPPORT_H

#include <zita-convolver.h>

#include <dirent.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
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

// Largest |difference| / peak an output check allows: the engine, the
// kernel sets and zita-convolver agree within a few 1e-7 of the peak.
constexpr double kCheckTolerance = 1e-5;

// Prints the check's line and returns whether it passed.
inline bool check_output(const char* what, double relative_difference) {
  const bool passed = relative_difference <= kCheckTolerance;
  std::printf("check: %s, max |difference| / peak = %.2e%s\n", what, relative_difference,
              passed ? "" : " FAILED (more than 1e-5)");
  return passed;
}

// The ids of this process's threads.
inline std::set<long> thread_ids() {
  std::set<long> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) {
      char* end = nullptr;
      const long id = std::strtol(entry->d_name, &end, 10);
      if (id > 0 && end != nullptr && *end == '\0') ids.insert(id);
    }
    closedir(dir);
  }
  return ids;
}

// A thread's state letter from /proc (R running, S sleeping, ...).
inline char thread_state(long id) {
  std::ifstream file("/proc/self/task/" + std::to_string(id) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ? '?' : stat[name_end + 2];
}

// Waits until every thread that is not in `before` sleeps, for at most
// `seconds`. zita-convolver's start_process starts one thread per larger
// partition size and returns at once; each thread marks itself running just
// before it first waits for work. Until it has, process() convolves that
// size itself, and the switch to the thread part-way through mixes up the
// size's output buffers: a convolver fed before its threads wait gives
// wrong output (more often under load).
inline bool wait_until_new_threads_sleep(const std::set<long>& before, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    bool sleeping = true;
    for (long id : thread_ids()) {
      if (before.count(id) == 0 && thread_state(id) != 'S') sleeping = false;
    }
    if (sleeping) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(1000);
  }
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
    const std::set<long> before = thread_ids();
    if (convolver_.start_process(0, SCHED_OTHER) != 0) return;
    started_ = true;
    ready = wait_until_new_threads_sleep(before, 10.0);
  }
  ~zita_stereo() {
    if (started_) {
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
  bool started_ = false;
};

}  // namespace bench

#endif  // SONARITH_BENCH_SUPPORT_H
