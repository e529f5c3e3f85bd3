// Block rendering cost of the plug-in's engine instances, configured as the
// room rebuild configures them, on the generated HRTF bank, at 48, 96 and
// 192 kHz, next to zita-convolver convolving a response of the room
// instance's length.
//
// Headline: a standard-quality room instance whose static part covers every
// partition of its response (the largest room with the most reflective
// walls, and the few partitions it leaves empty marked present, their
// spectra being zero: same output, the full work), against zita-convolver's
// uniform partitions in its vector mode on that response. Both then convolve
// all partitions; "cpu / zita" is measured against that zita row. The
// headline runs on the engine's baseline kernels (the engine before its
// AVX2/FMA kernels) and on the kernels chosen for this CPU. Below it:
// the instances in the parameters' default room (standard quality, high
// quality and the direct instance, these two also on the baseline kernels,
// the standard-quality pair) and zita-convolver in its scalar mode and
// non-uniform.
//
// A block costs submit + support + produce, all that the audio callback asks
// of an instance per frame; the moving instances get a new source position
// every block. "RTF" is the real-time factor: CPU time per block over the
// block's duration. The first lines check that the headline instance and
// zita-convolver give the same output, and that the moving instances render
// the same on both kernel sets (within 1e-5 of the peak); a failed check, or
// a refused block, fails the benchmark (exit status 1).
//
// Then the longest host callback: with host buffers of B < N samples the host
// calls k = N / B times per frame. Whole: the callback that completes a frame
// does all of its work. Spread: every callback also gathers 1/k of the next
// frame's static-part convolution ahead (_zqengine_advance_support). Shares of
// the callback period, from each callback's thread CPU time: mean, 99th
// percentile and maximum over every callback.
//
// Usage: render_bench [blocks per run] [runs] [bank file]
#include "bench_bank.h"
#include "bench_support.h"
#include "plugin_instance_configs.h"
#include "zqengine.h"
#include "zqengine_internal.h"  // kernel sets

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using bench::measure;
using bench::timing;

constexpr int32_t kInputBlocks = 64;  // input cycles through this many blocks of noise

using plugin_configs::frame_length;

// The largest room with the most reflective walls: static content in nearly
// every partition.
constexpr double kLargestRoom[3] = {30.0, 30.0, 30.0};
constexpr double kLargestWalls[ZQENGINE_WALL_COUNT] = {0.95, 0.95, 0.95, 0.95, 0.95, 0.95};

// The room instance keeps its static part in the time domain as well (the
// response handed to zita-convolver); that costs nothing per block.
zqengine_config room_config(int32_t rate, bool high_quality, bool largest) {
  zqengine_config cfg = largest ? plugin_configs::room_instance(rate, high_quality, kLargestRoom, kLargestWalls)
                                : plugin_configs::default_room_instance(rate, high_quality);
  cfg.report_flags = ZQENGINE_FLAG_KEEP_SUPPORT;
  return cfg;
}

double thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return 1e6 * static_cast<double>(now.tv_sec) + 1e-3 * static_cast<double>(now.tv_nsec);
}

// One engine instance: a prepared and set-up work area.
class instance {
 public:
  instance(const zqengine_config& config, const zqengine_hrtf_data* hrtf, const zqengine_hrtf_hash* hash)
      : cfg_(config), hrtf_(hrtf), hash_(hash), left_(config.block_size), right_(config.block_size) {
    std::memset(&work_, 0, sizeof work_);
    status = _zqengine_prepare_work_area(&cfg_, &work_, hrtf_, nullptr);
    if (status == ZQENGINE_OK) status = _zqengine_setup_source(&cfg_, &work_, hrtf_, nullptr, 0);
  }
  ~instance() {
    if (work_.kind_tag == ZQENGINE_TAG_WORK_AREA) (void)_zqengine_cleanup_work_area(&cfg_, &work_);
  }
  instance(const instance&) = delete;
  instance& operator=(const instance&) = delete;

  // A fixed jitter seed, then the static part built again with it (two
  // instances seeded alike render alike).
  void seed_jitter(int32_t seed) {
    work_.jitter_seed = seed;
    if (status == ZQENGINE_OK) status = _zqengine_setup_source(&cfg_, &work_, hrtf_, nullptr, 0);
  }

  // Every partition takes part in the static-part convolution: those the
  // build left empty hold zero spectra, so the output stays the same.
  void mark_every_partition_present() {
    std::fill(work_.support_present, work_.support_present + work_.response_partitions, uint8_t{1});
  }

  // One frame as the audio callback renders it; a moving source circles the
  // head once every seven seconds.
  void block(const float* input, int32_t b, bool moving) {
    if (moving) {
      const double angle = 2.0 * 3.14159265358979 * b * cfg_.block_size / (7.0 * hrtf_->sample_rate);
      cfg_.geometry.source_position[0] = 2.0 * std::sin(angle);
      cfg_.geometry.source_position[1] = -2.0 * std::cos(angle);
    }
    (void)_zqengine_submit_idata(&cfg_, &work_, input);  // a refusal shows in last_status too
    (void)_zqengine_produce_support(&cfg_, &work_);
    last_status = _zqengine_produce_odata(&cfg_, &work_, hrtf_, hash_, left_.data(), right_.data(), nullptr);
  }

  void advance(int32_t slices) {
    if (_zqengine_advance_support(&cfg_, &work_, slices) != ZQENGINE_OK) last_status = ZQENGINE_ERR_PROCESSING;
  }

  // The static part kept at set-up, in forward time.
  std::vector<float> response(bool left_ear) const {
    const float* kept = left_ear ? work_.support_copy_left : work_.support_copy_right;
    const int32_t l = work_.response_length;
    std::vector<float> forward(l);
    const float gain = static_cast<float>(cfg_.support_gain);
    for (int32_t t = 0; t < l; ++t) forward[t] = kept[l - 1 - t] * gain;
    return forward;
  }

  int32_t present_partitions() const {
    int32_t count = 0;
    for (int32_t k = 0; k < work_.response_partitions; ++k) count += work_.support_present[k] != 0;
    return count;
  }
  int32_t partitions() const { return work_.response_partitions; }
  const std::vector<float>& left() const { return left_; }
  const std::vector<float>& right() const { return right_; }

  int32_t status = ZQENGINE_ERR_PROCESSING;
  int32_t last_status = ZQENGINE_OK;

 private:
  zqengine_config cfg_;
  const zqengine_hrtf_data* hrtf_;
  const zqengine_hrtf_hash* hash_;
  zqengine_work_area work_;
  std::vector<float> left_, right_;
};

struct row {
  std::string name;
  timing t;
};

void print_table(const std::vector<row>& rows, double period_us, double zita_us) {
  std::printf("  %-72s %12s %12s %9s %10s\n", "", "wall us/blk", "cpu us/blk", "RTF", "cpu / zita");
  for (const row& r : rows) {
    std::printf("  %-72s %12.1f %12.1f %9.4f %10.2f\n", r.name.c_str(), r.t.wall_us, r.t.cpu_us, r.t.cpu_us / period_us,
                r.t.cpu_us / zita_us);
  }
}

// Largest |a - b| over the largest |b|, both ears, over `blocks` blocks of
// the same input through the engine's room instance and zita-convolver.
double room_against_zita(instance& room, bench::zita_stereo& zita, const std::vector<float>& input, int32_t n,
                         int32_t blocks) {
  std::vector<float> zl(n), zr(n);
  double error = 0.0, peak = 0.0;
  for (int32_t b = 0; b < blocks; ++b) {
    const float* in = input.data() + static_cast<size_t>(b % kInputBlocks) * n;
    room.block(in, b, false);
    zita.render(in, n, zl.data(), zr.data());
    for (int32_t p = 0; p < n; ++p) {
      error = std::max({error, std::fabs(static_cast<double>(room.left()[p]) - zl[p]),
                        std::fabs(static_cast<double>(room.right()[p]) - zr[p])});
      peak = std::max({peak, std::fabs(static_cast<double>(zl[p])), std::fabs(static_cast<double>(zr[p]))});
    }
  }
  return peak > 0.0 ? error / peak : error;
}

// Largest |a - b| over the largest |b|, both ears, over `blocks` blocks of
// a moving instance rendered on the AVX2/FMA kernels (a) and on the
// baseline (b); the best set is active again afterwards.
double kernels_against_baseline(const zqengine_config& cfg, const zqengine_hrtf_data* hrtf,
                                const zqengine_hrtf_hash* hash, const std::vector<float>& input, int32_t blocks) {
  const int32_t n = cfg.block_size;
  std::vector<std::vector<float>> out[2];
  int32_t refused = 0;
  for (int32_t set = 0; set < 2; ++set) {
    _use_kernel_set(set == 0 ? ZQ_KERNELS_AVX2_FMA : ZQ_KERNELS_BASELINE);
    instance one(cfg, hrtf, hash);
    one.seed_jitter(4711);
    for (int32_t b = 0; b < blocks; ++b) {
      one.block(input.data() + static_cast<size_t>(b % kInputBlocks) * n, b, true);
      out[set].push_back(one.left());
      out[set].push_back(one.right());
    }
    refused += one.status != ZQENGINE_OK || one.last_status != ZQENGINE_OK;
  }
  _use_best_kernel_set();
  if (refused != 0) return 1.0;  // nothing rendered to compare: fails the check
  double error = 0.0, peak = 0.0;
  for (size_t k = 0; k < out[0].size(); ++k) {
    for (int32_t p = 0; p < n; ++p) {
      error = std::max(error, std::fabs(static_cast<double>(out[0][k][p]) - out[1][k][p]));
      peak = std::max(peak, std::fabs(static_cast<double>(out[1][k][p])));
    }
  }
  return peak > 0.0 ? error / peak : error;
}

// Host callbacks of B samples over `frames` frames of the given instances
// (each rendered as the audio callback renders it, moving or not): the
// callback that completes a frame renders it; with spread, every callback
// then advances each instance's next static part by one of k slices. Returns
// each callback's thread CPU time in microseconds.
std::vector<double> callback_times(const std::vector<std::pair<instance*, bool>>& instances,
                                   const std::vector<float>& input, int32_t n, int32_t host_block, int32_t frames,
                                   bool spread) {
  const int32_t k = n / host_block;
  std::vector<double> times;
  times.reserve(static_cast<size_t>(frames) * k);
  for (int32_t f = 0; f < frames; ++f) {
    const float* in = input.data() + static_cast<size_t>(f % kInputBlocks) * n;
    for (int32_t c = 0; c < k; ++c) {
      const double start = thread_cpu_us();
      if (c == k - 1) {
        for (const auto& [one, moving] : instances) one->block(in, f, moving);
      }
      if (spread) {
        for (const auto& entry : instances) entry.first->advance(k);
      }
      times.push_back(thread_cpu_us() - start);
    }
  }
  return times;
}

void print_callbacks(const std::string& name, std::vector<double> times, double period_us) {
  double sum = 0.0;
  for (double t : times) sum += t;
  std::sort(times.begin(), times.end());
  const double p99 = times[static_cast<size_t>(0.99 * static_cast<double>(times.size() - 1))];
  std::printf("  %-66s %9.1f%% %9.1f%% %9.1f%%\n", name.c_str(), 100.0 * sum / times.size() / period_us,
              100.0 * p99 / period_us, 100.0 * times.back() / period_us);
}

int run_rate(const std::vector<uint8_t>& bank, int32_t rate, int32_t blocks, int32_t runs) {
  zqengine_hrtf_data hrtf;
  zqengine_hrtf_hash hash;
  const int32_t n = frame_length(rate);
  if (qev::engine::prepareHrtfSet(bank.data(), static_cast<int32_t>(bank.size()), rate, n, hrtf, hash) != ZQENGINE_OK) {
    std::fprintf(stderr, "HRTF set or hash preparation failed at %d Hz\n", rate);
    return 1;
  }
  const double period_us = 1e6 * n / rate;
  const std::vector<float> input = bench::uniform_noise(static_cast<size_t>(kInputBlocks) * n, 3, 0.5f);
  int status = 0;
  {
    instance full(room_config(rate, false, true), &hrtf, &hash);
    instance standard(room_config(rate, false, false), &hrtf, &hash);
    instance high(room_config(rate, true, false), &hrtf, &hash);
    instance direct(plugin_configs::direct_instance(rate), &hrtf, &hash);
    if (full.status != ZQENGINE_OK || standard.status != ZQENGINE_OK || high.status != ZQENGINE_OK ||
        direct.status != ZQENGINE_OK) {
      std::fprintf(stderr, "instance set-up failed at %d Hz\n", rate);
      return 1;
    }
    const int32_t built_present = full.present_partitions();
    full.mark_every_partition_present();
    const std::vector<float> left = full.response(true), right = full.response(false);
    const int32_t l = static_cast<int32_t>(left.size());
    std::printf("%d Hz: N = %d, response %d samples (%d partitions), block period %.1f us\n", rate, n, l,
                full.partitions(), period_us);

    bench::zita_stereo zita_vector(left, right, n, n, n, true);
    bench::zita_stereo zita_scalar(left, right, n, n, n, false);
    bench::zita_stereo zita_256(left, right, 256, 256, 256, true);
    bench::zita_stereo zita_nonuniform(left, right, n, n, 8192, true);
    if (!zita_vector.ready || !zita_scalar.ready || !zita_256.ready || !zita_nonuniform.ready) {
      std::fprintf(stderr, "zita-convolver set-up failed at %d Hz\n", rate);
      return 1;
    }
    {
      // An instance of its own (its own jitter seed): zita-convolver gets its response.
      instance check(room_config(rate, false, true), &hrtf, &hash);
      check.mark_every_partition_present();
      bench::zita_stereo zita_check(check.response(true), check.response(false), n, n, n, true);
      const std::string what = "all-partitions room vs zita uniform " + std::to_string(n) + " over " +
                               std::to_string(l / n + 20) + " blocks";
      std::printf("  ");
      if (!bench::check_output(what.c_str(), room_against_zita(check, zita_check, input, n, l / n + 20))) status = 1;
    }
    if (_kernel_set_available(ZQ_KERNELS_AVX2_FMA)) {
      for (bool room : {false, true}) {
        const zqengine_config cfg = room ? room_config(rate, true, false) : plugin_configs::direct_instance(rate);
        const std::string what = std::string(room ? "high-quality room" : "direct instance") +
                                 ", moving: AVX2/FMA kernels vs baseline over 100 blocks";
        std::printf("  ");
        if (!bench::check_output(what.c_str(), kernels_against_baseline(cfg, &hrtf, &hash, input, 100))) status = 1;
      }
    }

    auto engine_row = [&](const std::string& name, instance& a, bool moving) {
      const timing t =
          measure([&](int32_t b) { a.block(input.data() + static_cast<size_t>(b % kInputBlocks) * n, b, moving); },
                  blocks, runs);
      if (a.last_status != ZQENGINE_OK) status = 1;
      return row{name, t};
    };
    auto zita_row = [&](const std::string& name, bench::zita_stereo& z) {
      std::vector<float> zl(n), zr(n);
      const timing t = measure(
          [&](int32_t b) {
            z.render(input.data() + static_cast<size_t>(b % kInputBlocks) * n, n, zl.data(), zr.data());
          },
          blocks, runs);
      return row{name, t};
    };

    const std::string all = std::to_string(full.partitions());
    const std::string headline =
        "room, standard quality, all " + all + " partitions (" + std::to_string(built_present) + " built)";
    std::vector<row> rows;
    if (_kernel_set() != ZQ_KERNELS_BASELINE && _use_kernel_set(ZQ_KERNELS_BASELINE)) {
      rows.push_back(engine_row(headline + ", baseline kernels", full, false));
      _use_best_kernel_set();
    }
    rows.push_back(engine_row(headline, full, false));
    rows.push_back(zita_row("zita-convolver uniform " + std::to_string(n) + ", vector mode", zita_vector));
    const double zita_us = rows.back().t.cpu_us;
    const row standard_row = engine_row("room, standard quality (" + std::to_string(standard.present_partitions()) +
                                            " of " + all + " partitions present)",
                                        standard, false);
    rows.push_back(standard_row);
    if (_kernel_set() != ZQ_KERNELS_BASELINE && _use_kernel_set(ZQ_KERNELS_BASELINE)) {
      rows.push_back(engine_row("room, high quality (moving source), baseline kernels", high, true));
      rows.push_back(engine_row("direct instance (moving source), baseline kernels", direct, true));
      _use_best_kernel_set();
    }
    rows.push_back(engine_row("room, high quality (moving source)", high, true));
    const row direct_row = engine_row("direct instance (moving source)", direct, true);
    rows.push_back(direct_row);
    rows.push_back({"standard-quality pair (room + direct)",
                    {standard_row.t.wall_us + direct_row.t.wall_us, standard_row.t.cpu_us + direct_row.t.cpu_us}});
    rows.push_back(zita_row("zita-convolver uniform " + std::to_string(n) + ", scalar mode", zita_scalar));
    if (n != 256) {
      rows.push_back(
          zita_row("zita-convolver uniform 256, vector (" + std::to_string(n / 256) + " cycles per block)", zita_256));
    }
    rows.push_back(zita_row("zita-convolver non-uniform " + std::to_string(n) + "..8192, vector", zita_nonuniform));
    print_table(rows, period_us, zita_us);

    const int32_t frames = std::max(50, blocks / 4);
    std::printf("\n  Host callbacks, %d frames: share of the callback period %21s %10s %10s\n", frames, "mean", "p99",
                "max");
    for (int32_t host_block : {32, 64, 256}) {
      if (host_block >= n) continue;
      const double callback_us = 1e6 * host_block / rate;
      const std::string blocks_text =
          std::to_string(host_block) + "-sample host blocks (k = " + std::to_string(n / host_block) + ")";
      for (bool spread : {false, true}) {
        const std::string how = spread ? "spread" : "whole ";
        print_callbacks("standard pair, " + blocks_text + ", " + how,
                        callback_times({{&standard, false}, {&direct, true}}, input, n, host_block, frames, spread),
                        callback_us);
        print_callbacks("high quality, " + blocks_text + ", " + how,
                        callback_times({{&high, true}}, input, n, host_block, frames, spread), callback_us);
        print_callbacks("all-partitions room, " + blocks_text + ", " + how,
                        callback_times({{&full, false}}, input, n, host_block, frames, spread), callback_us);
      }
    }
    if (full.last_status != ZQENGINE_OK || standard.last_status != ZQENGINE_OK || high.last_status != ZQENGINE_OK ||
        direct.last_status != ZQENGINE_OK)
      status = 1;
    std::printf("\n");
  }
  (void)_zqengine_cleanup_hrtf_hash(&hash);
  (void)_zqengine_cleanup_hrtf(&hrtf);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int32_t runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<uint8_t> bank = bench::read_bank(argc, argv, 3, "render_bench [blocks] [runs] [bank file]");
  if (bank.empty()) return 2;
  std::printf("Plug-in engine instances per block (submit + support + produce), best of %d runs of %d blocks\n\n", runs,
              blocks);
  int status = 0;
  for (int32_t rate : {48000, 96000, 192000}) status |= run_rate(bank, rate, blocks, runs);
  return status;
}
