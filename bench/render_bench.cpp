// Block rendering cost of the plug-in's engine instances, configured as the
// room rebuild configures them, on the generated HRTF bank, at 48 and 96 kHz:
// the room instance in standard and high quality, the direct instance, and
// the standard-quality pair, next to zita-convolver (uniform and non-uniform
// partitions) convolving a response of the room instance's length (the
// standard-quality room instance's own response).
//
// A block costs submit + support + produce, all that the audio callback asks
// of an instance per frame; the moving instances get a new source position
// every block. "RTF" is the real-time factor: CPU time per block over the
// block's duration. The first lines check that the engine's room instance
// and zita-convolver give the same output on the same input.
//
// Usage: render_bench [blocks per run] [runs] [bank file]
#include "bench_support.h"
#include "plugin_instance_configs.h"
#include "zqengine.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using bench::measure;
using bench::timing;

constexpr int32_t kInputBlocks = 64;  // input cycles through this many blocks of noise

using plugin_configs::frame_length;

// The largest room with the most reflective walls: static content in (nearly)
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
  bool reference;  // zita-convolver
};

void print_table(const std::vector<row>& rows, double period_us, double zita_uniform_us) {
  std::printf("  %-62s %12s %12s %9s %16s\n", "", "wall us/blk", "cpu us/blk", "RTF", "cpu / zita unif.");
  for (const row& r : rows) {
    std::printf("  %-62s %12.1f %12.1f %9.4f %16.2f\n", r.name.c_str(), r.t.wall_us, r.t.cpu_us, r.t.cpu_us / period_us,
                r.t.cpu_us / zita_uniform_us);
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
    instance standard(room_config(rate, false, false), &hrtf, &hash);
    instance high(room_config(rate, true, false), &hrtf, &hash);
    instance direct(plugin_configs::direct_instance(rate), &hrtf, &hash);
    instance largest(room_config(rate, false, true), &hrtf, &hash);
    if (standard.status != ZQENGINE_OK || high.status != ZQENGINE_OK || direct.status != ZQENGINE_OK ||
        largest.status != ZQENGINE_OK) {
      std::fprintf(stderr, "instance set-up failed at %d Hz\n", rate);
      return 1;
    }
    const std::vector<float> left = standard.response(true), right = standard.response(false);
    const int32_t l = static_cast<int32_t>(left.size());
    std::printf("%d Hz: N = %d, response %d samples (%d partitions), block period %.1f us\n", rate, n, l,
                standard.partitions(), period_us);

    bench::zita_stereo zita_uniform(left, right, n, n, n);
    bench::zita_stereo zita_uniform_256(left, right, 256, 256, 256);
    bench::zita_stereo zita_nonuniform(left, right, n, n, 8192);
    if (!zita_uniform.ready || !zita_uniform_256.ready || !zita_nonuniform.ready) {
      std::fprintf(stderr, "zita-convolver set-up failed at %d Hz\n", rate);
      return 1;
    }
    {
      instance check(room_config(rate, false, false), &hrtf, &hash);
      bench::zita_stereo zita_check(check.response(true), check.response(false), n, n, n);
      std::printf("  check: standard-quality room vs zita uniform %d over %d blocks, max |difference| / peak = %.2e\n",
                  n, l / n + 20, room_against_zita(check, zita_check, input, n, l / n + 20));
    }

    auto engine_row = [&](const std::string& name, instance& a, bool moving) {
      const timing t = measure([&](int32_t b) { a.block(input.data() + static_cast<size_t>(b % kInputBlocks) * n, b, moving); },
                               blocks, runs);
      if (a.last_status != ZQENGINE_OK) status = 1;
      return row{name, t, false};
    };
    auto zita_row = [&](const std::string& name, bench::zita_stereo& z) {
      std::vector<float> zl(n), zr(n);
      const timing t = measure(
          [&](int32_t b) { z.render(input.data() + static_cast<size_t>(b % kInputBlocks) * n, n, zl.data(), zr.data()); },
          blocks, runs);
      return row{name, t, true};
    };

    std::vector<row> rows;
    rows.push_back(engine_row("room, standard quality (" + std::to_string(standard.present_partitions()) + " of " +
                                  std::to_string(standard.partitions()) + " partitions present)",
                              standard, false));
    rows.push_back(engine_row("room, high quality (moving source)", high, true));
    rows.push_back(engine_row("direct instance (moving source)", direct, true));
    rows.push_back({"standard-quality pair (room + direct)",
                    {rows[0].t.wall_us + rows[2].t.wall_us, rows[0].t.cpu_us + rows[2].t.cpu_us}, false});
    rows.push_back(engine_row("room, standard quality, 30 m room, walls 0.95 (" +
                                  std::to_string(largest.present_partitions()) + " present)",
                              largest, false));
    rows.push_back(zita_row("zita-convolver uniform " + std::to_string(n), zita_uniform));
    if (n != 256) rows.push_back(zita_row("zita-convolver uniform 256 (" + std::to_string(n / 256) + " cycles per block)", zita_uniform_256));
    rows.push_back(zita_row("zita-convolver non-uniform " + std::to_string(n) + "..8192", zita_nonuniform));
    double zita_uniform_us = 0.0;
    for (const row& r : rows) {
      if (r.reference) {
        zita_uniform_us = r.t.cpu_us;
        break;
      }
    }
    print_table(rows, period_us, zita_uniform_us);
    std::printf("\n");
  }
  (void)_zqengine_cleanup_hrtf_hash(&hash);
  (void)_zqengine_cleanup_hrtf(&hrtf);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SONARITH_HRTF_BANK_PATH
  const char* default_bank = SONARITH_HRTF_BANK_PATH;
#else
  const char* default_bank = "";
#endif
  const int32_t blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int32_t runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const char* bank_path = argc > 3 ? argv[3] : default_bank;
  std::ifstream file(bank_path, std::ios::binary);
  const std::vector<uint8_t> bank((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bank.empty()) {
    std::fprintf(stderr, "cannot read the HRTF bank '%s' (usage: render_bench [blocks] [runs] [bank file])\n", bank_path);
    return 2;
  }
  std::printf("Plug-in engine instances per block (submit + support + produce), best of %d runs of %d blocks\n\n", runs,
              blocks);
  int status = 0;
  for (int32_t rate : {48000, 96000}) status |= run_rate(bank, rate, blocks, runs);
  return status;
}
