// The engine's share of a room rebuild, step by step, at 48, 96 and 192 kHz
// on the generated HRTF bank: the HRTF set, its hash, and the work areas with
// their source set-up of both qualities (standard: the room instance and the
// direct instance; high: the room instance alone), in the parameters'
// default room. CPU time of the rebuilding thread (page faults included),
// best and median of the runs, and the best wall time: on a busy machine the
// CPU time is the steadier figure.
//
// "work areas + set-up" is what a rebuild costs once a prepared set for the
// rate is at hand (a process-wide cache of sets); "whole rebuild" adds the
// set and its hash.
//
// Usage: rebuild_bench [runs] [bank file]
#include "bench_bank.h"
#include "plugin_instance_configs.h"
#include "zqengine.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct instant {
  double cpu_ms, wall_ms;
};

instant now() {
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  const double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return {1e3 * static_cast<double>(cpu.tv_sec) + 1e-6 * static_cast<double>(cpu.tv_nsec), wall};
}

instant since(const instant& start) {
  const instant end = now();
  return {end.cpu_ms - start.cpu_ms, end.wall_ms - start.wall_ms};
}

struct samples {
  std::vector<instant> taken;
  void add(const instant& a, const instant& b = {0.0, 0.0}, const instant& c = {0.0, 0.0}) {
    taken.push_back({a.cpu_ms + b.cpu_ms + c.cpu_ms, a.wall_ms + b.wall_ms + c.wall_ms});
  }
  std::vector<double> sorted(double instant::*field) const {
    std::vector<double> values;
    for (const instant& i : taken) values.push_back(i.*field);
    std::sort(values.begin(), values.end());
    return values;
  }
  double best_cpu() const { return sorted(&instant::cpu_ms).front(); }
  double median_cpu() const {
    const std::vector<double> values = sorted(&instant::cpu_ms);
    return values[values.size() / 2];
  }
  double best_wall() const { return sorted(&instant::wall_ms).front(); }
};

// Prepares and sets up one instance, then releases it; returns the time of
// preparation and set-up. *ok becomes false on a failure.
instant instance_time(zqengine_config cfg, const zqengine_hrtf_data* hrtf, bool* ok) {
  zqengine_work_area work;
  std::memset(&work, 0, sizeof work);
  const instant start = now();
  int32_t status = _zqengine_prepare_work_area(&cfg, &work, hrtf, nullptr);
  if (status == ZQENGINE_OK) status = _zqengine_setup_source(&cfg, &work, hrtf, nullptr, 0);
  const instant elapsed = since(start);
  if (work.kind_tag == ZQENGINE_TAG_WORK_AREA) (void)_zqengine_cleanup_work_area(&cfg, &work);
  if (status != ZQENGINE_OK) *ok = false;
  return elapsed;
}

int run_rate(const std::vector<uint8_t>& bank, int32_t rate, int32_t runs) {
  const int32_t n = plugin_configs::frame_length(rate);
  samples set, hash, standard, high, whole_standard, whole_high;
  for (int32_t r = 0; r < runs; ++r) {
    zqengine_hrtf_data hrtf;
    zqengine_hrtf_hash h;
    std::memset(&hrtf, 0, sizeof hrtf);
    std::memset(&h, 0, sizeof h);
    qev::engine::writeHeadAndTorso(hrtf);
    instant start = now();
    int32_t status = _zqengine_prepare_hrtf(bank.data(), static_cast<int32_t>(bank.size()), rate, 1, &hrtf, nullptr);
    const instant set_time = since(start);
    start = now();
    if (status == ZQENGINE_OK) status = _zqengine_prepare_hrtf_hash(&hrtf, n, &h, nullptr);
    const instant hash_time = since(start);
    if (status != ZQENGINE_OK) {
      std::fprintf(stderr, "HRTF set or hash preparation failed at %d Hz: %d\n", rate, status);
      return 1;
    }
    bool ok = true;
    const instant room_standard = instance_time(plugin_configs::default_room_instance(rate, false), &hrtf, &ok);
    const instant direct = instance_time(plugin_configs::direct_instance(rate), &hrtf, &ok);
    const instant room_high = instance_time(plugin_configs::default_room_instance(rate, true), &hrtf, &ok);
    (void)_zqengine_cleanup_hrtf_hash(&h);
    (void)_zqengine_cleanup_hrtf(&hrtf);
    if (!ok) {
      std::fprintf(stderr, "instance set-up failed at %d Hz\n", rate);
      return 1;
    }
    set.add(set_time);
    hash.add(hash_time);
    standard.add(room_standard, direct);
    high.add(room_high);
    whole_standard.add(set_time, hash_time, standard.taken.back());
    whole_high.add(set_time, hash_time, room_high);
  }

  std::printf("%d Hz (N = %d)\n", rate, n);
  auto line = [](const char* name, const samples& s) {
    std::printf("  %-44s %10.1f %10.1f %10.1f\n", name, s.best_cpu(), s.median_cpu(), s.best_wall());
  };
  line("HRTF set", set);
  line("HRTF hash", hash);
  line("work areas + set-up, standard quality", standard);
  line("work areas + set-up, high quality", high);
  line("whole rebuild, standard quality", whole_standard);
  line("whole rebuild, high quality", whole_high);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::vector<uint8_t> bank = bench::read_bank(argc, argv, 2, "rebuild_bench [runs] [bank file]");
  if (bank.empty()) return 2;
  std::printf("Engine steps of a room rebuild, milliseconds on one thread, %d runs\n", runs);
  std::printf("  %-44s %10s %10s %10s\n", "", "cpu best", "cpu median", "wall best");
  int status = 0;
  for (int32_t rate : {48000, 96000, 192000}) status |= run_rate(bank, rate, runs);
  return status;
}
