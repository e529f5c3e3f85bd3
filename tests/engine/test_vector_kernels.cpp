// The vector kernels: the baseline and the AVX2/FMA builds of the spectrum
// multiply-accumulate agree with a double-precision reference and with each
// other within 1e-6 of the values' scale; the response writer is the same to
// the bit on both; forcing a set makes the engine run it; and a room renders
// the same static part to the bit and the same output within 1e-6 of its
// peak on either set. The direct path's two sums (the 22-tap read and the
// head taps) agree with their definition and across the sets, and the
// plug-in's direct paths render within 1e-5 of full scale on either set.
#include "test_direct_path_support.h"
#include "test_render_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine_test::KernelSetRestorer;
using engine_test::noise;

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

// A work area that is only an input ring of noise (what the reads look at),
// its write position at `written`.
std::vector<std::vector<float>>& rings() {
  static std::vector<std::vector<float>> kept;
  return kept;
}
zqengine_work_area noise_ring(int32_t length, int32_t written) {
  rings().push_back(noise(static_cast<size_t>(length), static_cast<unsigned>(length + written)));
  zqengine_work_area work{};
  work.input_ring = rings().back().data();
  work.ring_length = length;
  work.samples_in = written;
  work.block_size = 128;
  return work;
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
    // The direct path's sums too.
    const std::vector<float> positions = {-300.25f, -17.6f, -1.2f, -900.5f};
    std::vector<float> read_through_engine(positions.size()), read_direct(positions.size());
    zqengine_work_area ring = noise_ring(512, 40);
    _direct_reads(&ring, positions.data(), static_cast<int32_t>(positions.size()), read_through_engine.data());
    _direct_reads_with(set, &ring, positions.data(), static_cast<int32_t>(positions.size()), read_direct.data());
    EXPECT_EQ(read_through_engine, read_direct) << "set " << set;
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

struct rendering {
  std::vector<float> left, right, kept_left;
};

// Renders the input block by block with the kernel set forced, after a
// set-up with a fixed jitter seed; `move` (optional) changes the
// configuration before each block.
rendering render_on(zqengine_kernel_set kernels, const zqengine_config& cfg, const zqengine_hrtf_data* hrtf,
                    const std::vector<float>& input,
                    const std::function<void(zqengine_config&, int32_t)>& move = nullptr) {
  EXPECT_TRUE(_use_kernel_set(kernels));
  engine_test::RenderRig rig(cfg, hrtf);
  EXPECT_EQ(rig.status, ZQENGINE_OK);
  rig.work.jitter_seed = 12345;
  EXPECT_EQ(rig.setup(), ZQENGINE_OK);
  const int32_t n = cfg.block_size;
  std::vector<float> l(n), r(n);
  for (int32_t b = 0; static_cast<size_t>(b + 1) * n <= input.size(); ++b) {
    if (move) move(rig.cfg, b);
    EXPECT_EQ(rig.block(input.data() + static_cast<size_t>(b) * n, l.data(), r.data()), ZQENGINE_OK) << b;
    rig.left.insert(rig.left.end(), l.begin(), l.end());
    rig.right.insert(rig.right.end(), r.begin(), r.end());
  }
  const float* kept = rig.work.support_copy_left;
  std::vector<float> kept_left;
  if (rig.work.support_copy_kept != 0) kept_left.assign(kept, kept + rig.work.response_length);
  return {rig.left, rig.right, kept_left};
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

  const rendering baseline = render_on(ZQ_KERNELS_BASELINE, cfg, set.get(), input);
  const rendering vectorised = render_on(ZQ_KERNELS_AVX2_FMA, cfg, set.get(), input);
  EXPECT_EQ(baseline.kept_left, vectorised.kept_left);
  EXPECT_LT(
      engine_test::relative_error(vectorised.left, std::vector<double>(baseline.left.begin(), baseline.left.end())),
      1e-6);
  EXPECT_LT(
      engine_test::relative_error(vectorised.right, std::vector<double>(baseline.right.begin(), baseline.right.end())),
      1e-6);
  EXPECT_NE(baseline.left, vectorised.left);  // the sets did run: FMA rounds differently
}

// --- The direct path's sums ------------------------------------------------

TEST(VectorKernels, DirectPathReadsOfEachSetMatchTheirDefinitionAndEachOther) {
  struct ring_case {
    const char* what;
    int32_t length, written;
  };
  // The write position mid-ring, and near its start (taps wrap round).
  for (const ring_case ring : {ring_case{"mid-ring", 1024, 600}, ring_case{"near the ring's start", 768, 5}}) {
    const zqengine_work_area work = noise_ring(ring.length, ring.written);
    const float length = static_cast<float>(ring.length);
    // clang-format off
    const std::vector<float> positions = {
        -1.0f, -1.5f, -0.4f, -5.5f, -100.3f, -100.7f, -37.25f, -3.999f,  // near the newest samples
        -length, -length + 0.3f, -length - 5.2f, -length / 2.0f + 0.01f,  // near the oldest
        -12.0f, -12.5f, -13.3f, -50.001f, -250.499f, -250.5f,             // the run straddles the ring's start
        10.5f, 11.0f, -length - 12.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f};  // nothing held
    // clang-format on
    const int32_t count = static_cast<int32_t>(positions.size());
    std::vector<float> baseline(positions.size()), vectorised(positions.size());
    _direct_reads_with(ZQ_KERNELS_BASELINE, &work, positions.data(), count, baseline.data());
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(baseline[i], _get_icpy_sample(&work, positions[i])) << ring.what << ", " << positions[i];
      const double expected = std::fabs(positions[i]) < 1e6f ? engine_test::reference_read(work, positions[i]) : 0.0;
      EXPECT_NEAR(baseline[i], expected, 1e-5) << ring.what << ", baseline at " << positions[i];
    }
    if (!avx2_available()) continue;
    _direct_reads_with(ZQ_KERNELS_AVX2_FMA, &work, positions.data(), count, vectorised.data());
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_NEAR(vectorised[i], baseline[i], 1e-6) << ring.what << ", AVX2/FMA at " << positions[i];
    }
    // Whole-sample delays read their sample exactly on both sets.
    for (int32_t back : {1, 2, 11, 12, 13, 300, ring.length - 1, ring.length}) {
      const float position = -static_cast<float>(back),
                  sample = work.input_ring[_ring_position(static_cast<int64_t>(work.samples_in) - back, ring.length)];
      float read = 0.0f;
      _direct_reads_with(ZQ_KERNELS_AVX2_FMA, &work, &position, 1, &read);
      EXPECT_EQ(read, sample) << ring.what << ", " << back << " samples back";
    }
  }
  if (!avx2_available()) GTEST_SKIP() << "this CPU has no AVX2/FMA: the baseline was checked alone";
}

TEST(VectorKernels, DirectPathSamplesOfEachSetAgreeAndStepTheSameCoefficients) {
  if (!avx2_available()) GTEST_SKIP() << "this CPU has no AVX2/FMA";
  const KernelSetRestorer restore;
  // Every head length a working rate has; heads of noise, the delay moving
  // by 3 samples over the block (a source moving away).
  for (int32_t taps : {12, 16, 24, 32, 56, 80}) {
    const zqengine_work_area work = noise_ring(2048, 1024);
    const std::vector<float> start = noise(static_cast<size_t>(taps), 50), end = noise(static_cast<size_t>(taps), 51);
    const zqengine_moving_head ear{40.25, 43.5, start.data(), end.data(), 0.8f, 0.5f};
    zqengine_direct_ear begun;
    ASSERT_EQ(_begin_moving_head(&work, taps, &ear, &begun), 1);
    zqengine_direct_ear baseline_ear = begun, vector_ear = begun;
    std::vector<float> baseline(work.block_size), vectorised(work.block_size);
    _direct_samples_with(ZQ_KERNELS_BASELINE, &work, taps, &baseline_ear, 0, work.block_size, baseline.data());
    _direct_samples_with(ZQ_KERNELS_AVX2_FMA, &work, taps, &vector_ear, 0, work.block_size, vectorised.data());
    EXPECT_LT(scaled_difference(vectorised, std::vector<double>(baseline.begin(), baseline.end())), 1e-6) << taps;
    EXPECT_NE(vectorised, baseline) << taps << " taps: the sets differ in their rounding";
    EXPECT_EQ(vector_ear.slot, baseline_ear.slot) << taps;
    for (int32_t t = 0; t < ZQENGINE_MAX_HEAD_TAPS; ++t) {
      ASSERT_EQ(vector_ear.coefficients[t], baseline_ear.coefficients[t]) << taps << " taps, coefficient " << t;
    }
    for (int32_t j = 0; j < 2 * taps; ++j) {
      ASSERT_NEAR(vector_ear.history[j], baseline_ear.history[j], 1e-6) << taps << " taps, history " << j;
    }
  }
}

#ifdef SONARITH_HRTF_BANK_PATH

// The plug-in's direct instance and its high-quality room instance on the
// generated bank, a source circling and coming closer, rendered with each set
// forced: every sample within 1e-5 of full scale.
TEST(VectorKernels, PluginDirectPathsAgreeAcrossSetsWithinAHundredThousandthOfFullScale) {
  if (!avx2_available()) GTEST_SKIP() << "this CPU has no AVX2/FMA";
  const KernelSetRestorer restore;
  for (int32_t rate : {48000, 192000}) {
    const int32_t n = plugin_configs::frame_length(rate);
    hrtf_test::PreparedSet set(hrtf_test::real_bank(), rate, 1);
    ASSERT_EQ(set.status(), ZQENGINE_OK);
    const std::vector<float> input = noise(static_cast<size_t>(n) * 16, 52, 0.5f);
    for (bool room : {false, true}) {
      zqengine_config cfg =
          room ? plugin_configs::default_room_instance(rate, true) : plugin_configs::direct_instance(rate);
      if (room) cfg.response_length = 16 * n;  // the path is the same with a shorter response
      // The source circles and comes closer.
      auto move = [](zqengine_config& c, int32_t f) {
        const double angle = 0.4 * f, distance = 2.5 - 0.1 * f;
        c.geometry.source_position[0] = distance * std::sin(angle);
        c.geometry.source_position[1] = -distance * std::cos(angle);
        c.geometry.source_position[2] = 0.3;
      };
      const rendering baseline = render_on(ZQ_KERNELS_BASELINE, cfg, set.get(), input, move);
      const rendering vectorised = render_on(ZQ_KERNELS_AVX2_FMA, cfg, set.get(), input, move);
      double worst = 0.0;
      for (size_t i = 0; i < baseline.left.size(); ++i) {
        worst = std::max({worst, std::fabs(static_cast<double>(vectorised.left[i]) - baseline.left[i]),
                          std::fabs(static_cast<double>(vectorised.right[i]) - baseline.right[i])});
      }
      const std::string what = std::to_string(rate) + (room ? " Hz, high-quality room" : " Hz, direct instance");
      EXPECT_LT(worst, 1e-5) << what;
      EXPECT_GT(engine_test::peak_of(baseline.left), 0.05) << what << ": the path was heard";
      EXPECT_NE(baseline.left, vectorised.left) << what << ": the sets did run";
    }
  }
}

#endif  // SONARITH_HRTF_BANK_PATH

}  // namespace
