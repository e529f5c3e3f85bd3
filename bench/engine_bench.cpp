// Static-part convolution cost: microseconds per block of submit + support
// for a 4 s binaural response at 48 kHz with N = 256 (750 partitions, every
// one present), next to zita-convolver on the same response, uniform 256 and
// non-uniform 256..8192, printed as ratios in one run.
//
// The engine's rows: "submit + support" is what the audio thread pays for the
// static part before block rendering; "+ inverse" adds the one backward
// transform that turns S5 into samples, which makes it the like-for-like
// figure against zita-convolver (which delivers samples). Each runs with the
// baseline multiply-accumulate kernel and with the AVX2/FMA one (where the
// CPU has it): the engine before and after that kernel, side by side.
// zita-convolver runs in its vector mode (its SIMD multiply-accumulate, the
// reference of the ratios) and in its scalar mode. It runs its larger
// partitions on threads of its own, so the CPU time of the whole process is
// the fair cost; wall time is printed beside it. Both process the same
// input, and the first lines check that they give the same output (within
// 1e-5 of the peak); a failed check fails the benchmark (exit status 1).
//
// Usage: engine_bench [blocks per run] [runs]
#include "bench_support.h"
#include "test_work_area_support.h"  // room configuration, tagged HRTF record, S5 -> samples
#include "zqengine.h"
#include "zqengine_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kBlock = 256;
constexpr int32_t kLength = 4 * kRate;  // 192000 samples, 750 partitions of 256
constexpr int32_t kInputBlocks = 64;    // input cycles through this many blocks of noise

std::vector<float> decaying_noise(int32_t count, unsigned seed, float scale) {
  std::vector<float> result = bench::uniform_noise(static_cast<size_t>(count), seed, scale);
  for (int32_t t = 0; t < count; ++t) result[t] *= std::exp(-6.9f * t / count);  // -60 dB at the end
  return result;
}

using bench::measure;
using bench::timing;

// --- The engine --------------------------------------------------------------

class engine_static_part {
 public:
  // The engine tests' room configuration (6 x 8 x 3 m, max_order 4);
  // preparation reads only the HRTF set's tag and HRIR length.
  engine_static_part(const std::vector<float>& left, const std::vector<float>& right)
      : cfg_(engine_test::room_config(kBlock, kLength)), hrtf_(engine_test::tagged_hrtf(256)) {
    uint32_t size = 0;
    status = _zqengine_query_work_area_mempool_size(&cfg_, &hrtf_, &size);
    if (status != ZQENGINE_OK) return;
    pool_.assign(size / sizeof(float) + 1, 0.0f);
    std::memset(&work_, 0, sizeof work_);
    status = _zqengine_prepare_work_area(&cfg_, &work_, &hrtf_, pool_.data());
    if (status != ZQENGINE_OK) return;
    place_static_part(left, right);
  }
  ~engine_static_part() {
    if (work_.kind_tag == ZQENGINE_TAG_WORK_AREA) (void)_zqengine_cleanup_work_area(&cfg_, &work_);
  }
  engine_static_part(const engine_static_part&) = delete;
  engine_static_part& operator=(const engine_static_part&) = delete;

  // The timed calls; the set-up checked the statuses once.
  void submit_and_support(const float* input) {
    (void)_zqengine_submit_idata(&cfg_, &work_, input);
    (void)_zqengine_produce_support(&cfg_, &work_);
  }

  // The static part's samples of the block, as rendering takes them from S5.
  void render(const float* input, float* left, float* right) {
    submit_and_support(input);
    engine_test::static_block_output(work_, left, right);
  }

  int32_t status = ZQENGINE_ERR_PROCESSING;

 private:
  // As source set-up builds the static part: the response time-reversed,
  // each stored partition placed, transformed S0 -> S1 and kept.
  void place_static_part(const std::vector<float>& left, const std::vector<float>& right) {
    const std::vector<float> reversed_left(left.rbegin(), left.rend()), reversed_right(right.rbegin(), right.rend());
    zqengine_complex* s0 = work_.scratch_spectra[0];
    std::memset(s0, 0, sizeof(zqengine_complex) * 2 * kBlock);
    for (int32_t j = 0; j < work_.response_partitions; ++j) {
      _place_partition(s0, reversed_left.data() + j * kBlock, reversed_right.data() + j * kBlock, kBlock);
      fftwf_execute(work_.plan_s0_to_s1);
      std::memcpy(work_.support_spectra[j], work_.scratch_spectra[1], sizeof(zqengine_complex) * 2 * kBlock);
      work_.support_present[work_.response_partitions - 1 - j] = 1;
    }
  }

  zqengine_config cfg_;
  zqengine_hrtf_data hrtf_;
  zqengine_work_area work_;
  std::vector<float> pool_;
};

// --- zita-convolver ----------------------------------------------------------

// The same response through zita-convolver, one cycle per block.
class zita_convolver {
 public:
  zita_convolver(const std::vector<float>& left, const std::vector<float>& right, uint32_t max_partition,
                 bool vector_mode = true)
      : convolver_(left, right, kBlock, kBlock, max_partition, vector_mode), ready(convolver_.ready) {}
  void render(const float* input, float* left, float* right) { convolver_.render(input, kBlock, left, right); }

 private:
  bench::zita_stereo convolver_;

 public:
  const bool ready;
};

// Renders with the AVX2/FMA kernel, then puts the baseline back for the
// other side of a comparison.
class kernel_switch {
 public:
  explicit kernel_switch(engine_static_part& engine) : engine_(engine) {}
  void render(const float* input, float* left, float* right) {
    _use_kernel_set(ZQ_KERNELS_AVX2_FMA);
    engine_.render(input, left, right);
    _use_kernel_set(ZQ_KERNELS_BASELINE);
  }

 private:
  engine_static_part& engine_;
};

// Largest |a - b| over the largest |b| across both ears of blocks rendered by
// the two, fed the same input.
template <typename A, typename B>
double output_difference(A& a, B& b, const std::vector<float>& input, int32_t blocks) {
  std::vector<float> al(kBlock), ar(kBlock), bl(kBlock), br(kBlock);
  double error = 0.0, peak = 0.0;
  for (int32_t k = 0; k < blocks; ++k) {
    const float* in = input.data() + (k % kInputBlocks) * kBlock;
    a.render(in, al.data(), ar.data());
    b.render(in, bl.data(), br.data());
    for (int32_t p = 0; p < kBlock; ++p) {
      error = std::max(
          {error, std::fabs(static_cast<double>(al[p]) - bl[p]), std::fabs(static_cast<double>(ar[p]) - br[p])});
      peak = std::max({peak, std::fabs(static_cast<double>(bl[p])), std::fabs(static_cast<double>(br[p]))});
    }
  }
  return peak > 0.0 ? error / peak : error;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3000;
  const int32_t runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::vector<float> left = decaying_noise(kLength, 1, 0.05f), right = decaying_noise(kLength, 2, 0.04f);
  const std::vector<float> input = decaying_noise(kInputBlocks * kBlock, 3, 1.0f);
  std::vector<float> out_left(kBlock), out_right(kBlock);
  const int32_t partitions = kLength / kBlock;
  const int32_t check_blocks = partitions + 50;  // past the full response length

  std::printf("Static-part convolution: %d-sample binaural response (%.1f s at %d Hz), N = %d, %d partitions\n",
              kLength, static_cast<double>(kLength) / kRate, kRate, kBlock, partitions);
  std::printf("%d blocks per run, best of %d runs; block period %.1f us\n\n", blocks, runs, 1e6 * kBlock / kRate);

  // Same output first: engine against zita-convolver on the same input, and
  // the two kernels against each other.
  bool checks_passed = true;
  const std::string over = " over " + std::to_string(check_blocks) + " blocks";
  {
    engine_static_part engine(left, right);
    zita_convolver uniform(left, right, kBlock);
    if (engine.status != ZQENGINE_OK || !uniform.ready) {
      std::fprintf(stderr, "set-up failed (engine status %d, zita %s)\n", engine.status,
                   uniform.ready ? "ok" : "failed");
      return 1;
    }
    checks_passed &= bench::check_output(("engine vs zita uniform" + over).c_str(),
                                         output_difference(engine, uniform, input, check_blocks));
  }
  {
    engine_static_part engine(left, right);
    zita_convolver nonuniform(left, right, 8192);
    if (engine.status != ZQENGINE_OK || !nonuniform.ready) {
      std::fprintf(stderr, "set-up failed (non-uniform)\n");
      return 1;
    }
    checks_passed &= bench::check_output(("engine vs zita 256..8192" + over).c_str(),
                                         output_difference(engine, nonuniform, input, check_blocks));
  }
  const bool avx2 = _kernel_set_available(ZQ_KERNELS_AVX2_FMA);
  if (avx2) {
    engine_static_part baseline(left, right), vectorised(left, right);
    kernel_switch switched(vectorised);
    checks_passed &= bench::check_output(("AVX2/FMA kernel vs baseline" + over).c_str(),
                                         output_difference(switched, baseline, input, check_blocks));
  } else {
    std::printf("check: this CPU has no AVX2/FMA: the baseline kernel only\n");
  }
  std::printf("\n");
  if (!checks_passed) {
    std::fprintf(stderr, "engine_bench: an output check failed; the timings would not measure the same work\n");
    return 1;
  }

  struct row {
    std::string name;
    timing t;
  };
  std::vector<row> rows;
  {
    zita_convolver uniform(left, right, kBlock);
    rows.push_back({"zita-convolver uniform 256, vector mode",
                    measure(
                        [&](int32_t b) {
                          uniform.render(input.data() + (b % kInputBlocks) * kBlock, out_left.data(), out_right.data());
                        },
                        blocks, runs)});
  }
  for (zqengine_kernel_set kernel : {ZQ_KERNELS_BASELINE, ZQ_KERNELS_AVX2_FMA}) {
    if (!_use_kernel_set(kernel)) continue;
    const std::string suffix = kernel == ZQ_KERNELS_BASELINE ? ", baseline kernel" : ", AVX2/FMA kernel";
    engine_static_part engine(left, right);
    rows.push_back({"engine submit + support" + suffix,
                    measure([&](int32_t b) { engine.submit_and_support(input.data() + (b % kInputBlocks) * kBlock); },
                            blocks, runs)});
    rows.push_back({"engine submit + support + inverse" + suffix,
                    measure(
                        [&](int32_t b) {
                          engine.render(input.data() + (b % kInputBlocks) * kBlock, out_left.data(), out_right.data());
                        },
                        blocks, runs)});
  }
  _use_best_kernel_set();
  {
    zita_convolver uniform(left, right, kBlock, false);
    rows.push_back({"zita-convolver uniform 256, scalar mode",
                    measure(
                        [&](int32_t b) {
                          uniform.render(input.data() + (b % kInputBlocks) * kBlock, out_left.data(), out_right.data());
                        },
                        blocks, runs)});
  }
  {
    zita_convolver nonuniform(left, right, 8192);
    rows.push_back({"zita-convolver non-uniform 256..8192, vector",
                    measure(
                        [&](int32_t b) {
                          nonuniform.render(input.data() + (b % kInputBlocks) * kBlock, out_left.data(),
                                            out_right.data());
                        },
                        blocks, runs)});
  }

  const double zita_uniform = rows.front().t.cpu_us, zita_nonuniform = rows.back().t.cpu_us;
  std::printf("%-52s %12s %12s %10s %14s %18s\n", "", "wall us/blk", "cpu us/blk", "% period", "cpu / uniform",
              "cpu / 256..8192");
  for (const row& r : rows) {
    std::printf("%-52s %12.1f %12.1f %9.2f%% %14.2f %18.2f\n", r.name.c_str(), r.t.wall_us, r.t.cpu_us,
                100.0 * r.t.cpu_us / (1e6 * kBlock / kRate), r.t.cpu_us / zita_uniform, r.t.cpu_us / zita_nonuniform);
  }
  return 0;
}
