// The vector kernels: the baseline and the AVX2/FMA builds of the spectrum
// multiply-accumulate agree with a double-precision reference and with each
// other within 1e-6 of the values' scale; the response writer is the same to
// the bit on both; forcing a set makes the engine run it; and a room renders
// the same static part to the bit and the same output within 1e-6 of its
// peak on either set.
#include "test_render_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using engine_test::noise;

// Puts the kernel set chosen at load back at the end of a test that forced one.
struct KernelSetRestorer {
  KernelSetRestorer() = default;
  KernelSetRestorer(const KernelSetRestorer&) = delete;
  KernelSetRestorer& operator=(const KernelSetRestorer&) = delete;
  ~KernelSetRestorer() { _use_best_kernel_set(); }
};

bool avx2_available() { return _kernel_set_available(ZQ_KERNELS_AVX2_FMA); }

// Largest |a - b| over the largest |b|.
double scaled_difference(const std::vector<float>& a, const std::vector<double>& b) {
  double error = 0.0, scale = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    error = std::max(error, std::fabs(a[i] - b[i]));
    scale = std::max(scale, std::fabs(b[i]));
  }
  return error / scale;
}

TEST(VectorKernels, MultiplyAccumulateOfEachSetMatchesTheReferenceAndTheOtherSet) {
  // Counts in points (complex values): the rendering sizes, and counts that
  // leave a remainder after the vector steps.
  for (int32_t points : {1, 2, 3, 4, 5, 7, 8, 64, 512, 2048}) {
    const size_t floats = 2 * static_cast<size_t>(points);
    const std::vector<float> x = noise(floats, 1), y = noise(floats, 2), start = noise(floats, 3, 4.0f);
    std::vector<double> reference(floats);
    for (size_t n = 0; n < floats; n += 2) {
      const double xr = x[n], xi = x[n + 1], yr = y[n], yi = y[n + 1];
      reference[n] = start[n] + (xr * yr + xi * yi);
      reference[n + 1] = start[n + 1] + (xi * yr - xr * yi);
    }
    std::vector<float> baseline(start), vectorised(start);
    _spectrum_mac_conj_with(ZQ_KERNELS_BASELINE, baseline.data(), x.data(), y.data(), points);
    EXPECT_LT(scaled_difference(baseline, reference), 1e-6) << points << " points, baseline";
    if (!avx2_available()) continue;
    _spectrum_mac_conj_with(ZQ_KERNELS_AVX2_FMA, vectorised.data(), x.data(), y.data(), points);
    EXPECT_LT(scaled_difference(vectorised, reference), 1e-6) << points << " points, AVX2/FMA";
    const std::vector<double> as_double(baseline.begin(), baseline.end());
    EXPECT_LT(scaled_difference(vectorised, as_double), 1e-6) << points << " points, AVX2/FMA against baseline";
  }
  if (!avx2_available()) GTEST_SKIP() << "this CPU has no AVX2/FMA: the baseline was checked alone";
}

TEST(VectorKernels, ForcingASetMakesTheEngineRunIt) {
  const KernelSetRestorer restore;
  const int32_t points = 512;
  const std::vector<float> x = noise(2 * points, 4), y = noise(2 * points, 5), start = noise(2 * points, 6);
  for (zqengine_kernel_set set : {ZQ_KERNELS_BASELINE, ZQ_KERNELS_AVX2_FMA}) {
    if (!_kernel_set_available(set)) {
      EXPECT_FALSE(_use_kernel_set(set));
      continue;
    }
    ASSERT_TRUE(_use_kernel_set(set));
    EXPECT_EQ(_kernel_set(), set);
    std::vector<float> through_engine(start), direct(start);
    _spectrum_mac_conj(through_engine.data(), x.data(), y.data(), points);
    _spectrum_mac_conj_with(set, direct.data(), x.data(), y.data(), points);
    EXPECT_EQ(through_engine, direct) << "set " << set;
  }
  // The two sets really differ in their rounding somewhere: otherwise the
  // forcing above could not be told apart.
  if (avx2_available()) {
    std::vector<float> baseline(start), vectorised(start);
    _spectrum_mac_conj_with(ZQ_KERNELS_BASELINE, baseline.data(), x.data(), y.data(), points);
    _spectrum_mac_conj_with(ZQ_KERNELS_AVX2_FMA, vectorised.data(), x.data(), y.data(), points);
    EXPECT_NE(baseline, vectorised);
  }
}

TEST(VectorKernels, ResponseWriterIsTheSameToTheBitOnEverySet) {
  const KernelSetRestorer restore;
  for (int32_t count : {1, 3, 4, 5, 8, 13, 256, 557}) {
    const std::vector<float> hrir = noise(static_cast<size_t>(count), 7), response = noise(1000, 8, 0.1f);
    const double gain = 0.37109375123;
    std::vector<float> expected(response);
    float* end = expected.data() + 900;
    for (int32_t i = 0; i < count; ++i) {
      end[-i] = static_cast<float>(static_cast<double>(end[-i]) + static_cast<double>(hrir[i]) * gain);
    }
    for (zqengine_kernel_set set : {ZQ_KERNELS_BASELINE, ZQ_KERNELS_AVX2_FMA}) {
      if (!_use_kernel_set(set)) continue;
      std::vector<float> written(response);
      _add_scaled_reversed(written.data() + 900, hrir.data(), count, gain);
      EXPECT_EQ(written, expected) << count << " samples, set " << set;
    }
  }
}

// A room with a long reflective tail on an impulse HRTF set, rendered with
// each set forced: set-up writes the same static part, and the blocks agree
// within 1e-6 of their peak.
TEST(VectorKernels, RoomRendersAgreeAcrossSets) {
  if (!avx2_available()) GTEST_SKIP() << "this CPU has no AVX2/FMA";
  const KernelSetRestorer restore;
  engine_test::SyntheticHrtf set(48000, 256, engine_test::SyntheticHrtf::grid(30.0, {-60, -30, 0, 30, 60}, 10));
  zqengine_config cfg = engine_test::room_config(256, 60 * 256);
  cfg.max_order = 12;
  cfg.top_order = 12;
  cfg.report_flags = ZQENGINE_FLAG_KEEP_SUPPORT;
  cfg.geometry.listener_position[1] = 0.5;
  const std::vector<float> input = engine_test::noise(256 * 80, 9);

  struct rendering {
    std::vector<float> left, right, kept_left;
  };
  auto render_with = [&](zqengine_kernel_set kernels) {
    EXPECT_TRUE(_use_kernel_set(kernels));
    engine_test::RenderRig rig(cfg, set.get());
    EXPECT_EQ(rig.status, ZQENGINE_OK);
    rig.work.jitter_seed = 12345;
    EXPECT_EQ(rig.setup(), ZQENGINE_OK);
    EXPECT_EQ(rig.run(input), 0);
    const float* kept = rig.work.support_copy_left;
    return rendering{rig.left, rig.right, std::vector<float>(kept, kept + rig.work.response_length)};
  };
  const rendering baseline = render_with(ZQ_KERNELS_BASELINE);
  const rendering vectorised = render_with(ZQ_KERNELS_AVX2_FMA);
  EXPECT_EQ(baseline.kept_left, vectorised.kept_left);
  EXPECT_LT(
      engine_test::relative_error(vectorised.left, std::vector<double>(baseline.left.begin(), baseline.left.end())),
      1e-6);
  EXPECT_LT(
      engine_test::relative_error(vectorised.right, std::vector<double>(baseline.right.begin(), baseline.right.end())),
      1e-6);
  EXPECT_NE(baseline.left, vectorised.left);  // the sets did run: FMA rounds differently
}

}  // namespace
