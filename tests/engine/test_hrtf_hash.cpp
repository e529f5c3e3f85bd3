// HRTF hash: partition frame layout (checked by transforming the spectra
// back), partition rule, block-size refusals, pool layout and cleanup.
#include "test_hrtf_support.h"
#include "zqengine_internal.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using hrtf_test::PreparedHash;
using hrtf_test::PreparedSet;

// Every sample distinct: left (i + 1) * 7 + k, right -((i + 1) * 5 + k).
hrtf_bank::HrirSet ramp_set(int32_t count, int32_t length) {
  auto set = hrtf_test::small_set(48000, count, length, 1);
  for (int32_t k = 0; k < count; ++k) {
    for (int32_t i = 0; i < length; ++i) {
      // Samples are interleaved left and right per direction, so sample i of direction k sits at
      // (k * length + i) * 2. For example, k = 1, length 256, i = 0 gives index 512, holding 8 and
      // -6. The largest value, 768 * 7 + 255 = 5631, fits in int16.
      const size_t pair = (static_cast<size_t>(k) * static_cast<size_t>(length) + static_cast<size_t>(i)) * 2;
      set.samples[pair] = static_cast<int16_t>((i + 1) * 7 + k);
      set.samples[pair + 1] = static_cast<int16_t>(-((i + 1) * 5 + k));
    }
  }
  return set;
}

// Time-domain frame of a spectrum: backward transform divided by 2N.
std::vector<float> frame_of(const float* spectrum, int32_t block_size) {
  const int32_t points = 2 * block_size;
  auto* in = static_cast<zqengine_complex*>(fftwf_malloc(sizeof(zqengine_complex) * points));
  auto* out = static_cast<zqengine_complex*>(fftwf_malloc(sizeof(zqengine_complex) * points));
  fftwf_plan plan = _fft_plan_dft_1d(points, in, out, FFTW_BACKWARD);
  std::memcpy(in, spectrum, sizeof(zqengine_complex) * points);
  fftwf_execute(plan);
  std::vector<float> frame(2 * static_cast<size_t>(points));
  for (int32_t p = 0; p < points; ++p) {
    // FFTW's backward transform is unnormalized, so each point is divided by the 2N transform
    // length to get the time samples back; the frame holds 4N floats, real and imaginary
    // interleaved.
    frame[2 * p] = out[p][0] / points;
    frame[2 * p + 1] = out[p][1] / points;
  }
  _fft_destroy_plan(&plan);
  fftwf_free(in);
  fftwf_free(out);
  return frame;
}

// partitions is the expected Q: H / N, or 1 when H is shorter than N.
struct LayoutCase {
  int32_t hrir_length;
  int32_t block_size;
  int32_t partitions;
};

class HrtfHashLayout : public testing::TestWithParam<LayoutCase> {};

// Spectrum j of direction k holds, at point N + m, left (real) and right
// (imaginary) sample (Q - j) N - 1 - m, zero at or past H; points below N
// are zero.
TEST_P(HrtfHashLayout, SpectraHoldTheTimeReversedPartitionsInTheUpperHalf) {
  const LayoutCase& c = GetParam();
  PreparedSet set(hrtf_test::make_bank(ramp_set(3, c.hrir_length)), 48000, 0);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  uint32_t size = 0;
  ASSERT_STATUS(_zqengine_query_hrtf_hash_mempool_size(set.get(), c.block_size, &size), ZQENGINE_OK);
  const uint64_t n = c.block_size, q = c.partitions, count = 3;
  // Expected pool size: 8 bytes per direction for the top table, 8 per direction and partition for
  // the per-direction tables, 16N bytes (2N complex floats) per spectrum, and 4096 bytes of
  // alignment slack. For H 768, N 256, Q 3 that is 24 + 72 + 36864 + 4096 = 41056.
  EXPECT_EQ(size, 8 * count + 8 * count * q + 16 * n * q * count + 4096);

  PreparedHash hash(set.get(), c.block_size);
  ASSERT_STATUS(hash.status(), ZQENGINE_OK);
  EXPECT_EQ(hash->block_size, c.block_size);
  EXPECT_EQ(hash->sample_rate, 48000);
  EXPECT_EQ(hash->hrir_length, c.hrir_length);
  EXPECT_EQ(hash->hrir_count, 3);
  EXPECT_EQ(hash->owns_memory, 1);
  // The ramp peaks at the last left sample of the last direction, so the tolerance is relative to
  // the largest magnitude in the set.
  const float scale = std::fabs(set->hrirs_left[2][c.hrir_length - 1]);
  for (int32_t k = 0; k < 3; ++k) {
    for (int32_t j = 0; j < c.partitions; ++j) {
      const std::vector<float> frame = frame_of(hash->spectra[k][j], c.block_size);
      for (int32_t point = 0; point < 2 * c.block_size; ++point) {
        float left = 0.0f, right = 0.0f;
        if (point >= c.block_size) {
          // For H 768, N 256, Q 3, spectrum j = 2 at point N + 10 maps to sample 1 * 256 - 1 - 10
          // = 245.
          const int32_t sample = (c.partitions - j) * c.block_size - 1 - (point - c.block_size);
          if (sample < c.hrir_length) {
            left = set->hrirs_left[k][sample];
            right = set->hrirs_right[k][sample];
          }
        }
        ASSERT_NEAR(frame[2 * point], left, 1e-5f * scale) << "k " << k << " j " << j << " point " << point;
        ASSERT_NEAR(frame[2 * point + 1], right, 1e-5f * scale) << "k " << k << " j " << j << " point " << point;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, HrtfHashLayout,
                         testing::Values(LayoutCase{256, 512, 1},  // H < N: zeros at N..N+255, samples 255..0 above
                                         LayoutCase{512, 256, 2},  // spectrum 0: 511..256, spectrum 1: 255..0
                                         LayoutCase{256, 256, 1}, LayoutCase{768, 256, 3}));

TEST(HrtfHash, H768WithN512IsNotABlockMultiple) {
  PreparedSet set(hrtf_test::make_bank(ramp_set(2, 768)), 48000, 0);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  uint32_t size = 0;
  // Both the size query and the prepare call refuse this shape, since 768 / 512 leaves a
  // remainder.
  EXPECT_STATUS(_zqengine_query_hrtf_hash_mempool_size(set.get(), 512, &size), -16669);
  PreparedHash hash(set.get(), 512);
  EXPECT_STATUS(hash.status(), ZQENGINE_ERR_NOT_BLOCK_MULTIPLE);
  // A refused prepare leaves the hash untagged.
  EXPECT_EQ(hash->kind_tag, 0);
}

TEST(HrtfHash, RefusalsInOrder) {
  PreparedSet set(hrtf_test::make_bank(ramp_set(2, 256)), 48000, 0);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  // Clearing the tag on a copy reaches the not-ready check without disturbing the real set.
  zqengine_hrtf_data untagged = *set;
  untagged.kind_tag = 0;
  // The cases pin the order of checks: the block-size range is checked before the set's tag, and
  // the tag before divisibility. N = 1 << 30 passes divisibility, because H < N gives Q = 1, and
  // is caught only by the 32-bit pool limit.
  const struct {
    const char* name;
    const zqengine_hrtf_data* hrtf;
    int32_t block_size;
    int32_t status;
  } cases[] = {
      {"block size 0 (below 44.1 kHz the frame length was 0)", set.get(), 0, ZQENGINE_ERR_CONFIG_RANGE},
      {"block size -256", set.get(), -256, ZQENGINE_ERR_CONFIG_RANGE},
      {"block size 0 before the set's tag", &untagged, 0, ZQENGINE_ERR_CONFIG_RANGE},
      {"untagged set", &untagged, 256, ZQENGINE_ERR_HRTF_NOT_READY},
      {"H = 256, N = 96", set.get(), 96, ZQENGINE_ERR_NOT_BLOCK_MULTIPLE},
      {"pool size past 32 bits", set.get(), 1 << 30, ZQENGINE_ERR_CONFIG_RANGE},
      {"null set", nullptr, 256, ZQENGINE_ERR_NULL_ARGUMENT},
  };
  for (const auto& c : cases) {
    // The seed value shows that a refused query leaves the output untouched.
    uint32_t size = 12345;
    EXPECT_STATUS(_zqengine_query_hrtf_hash_mempool_size(c.hrtf, c.block_size, &size), c.status) << c.name;
    EXPECT_EQ(size, 12345u) << c.name;
    zqengine_hrtf_hash hash;
    std::memset(&hash, 0, sizeof hash);
    // The hash starts tagged as if prepared, which shows that every refusal except the null-set
    // case clears the tag.
    hash.kind_tag = ZQENGINE_TAG_HRTF_HASH;  // stale
    EXPECT_STATUS(_zqengine_prepare_hrtf_hash(c.hrtf, c.block_size, &hash, nullptr), c.status) << c.name;
    EXPECT_EQ(hash.kind_tag, c.hrtf == nullptr ? ZQENGINE_TAG_HRTF_HASH : 0) << c.name;
    EXPECT_EQ(hash.spectra, nullptr) << c.name;
  }
  EXPECT_STATUS(_zqengine_query_hrtf_hash_mempool_size(set.get(), 256, nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_prepare_hrtf_hash(set.get(), 256, nullptr, nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_cleanup_hrtf_hash(nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  zqengine_hrtf_hash zero;
  std::memset(&zero, 0, sizeof zero);
  // A zeroed hash carries no tag, so cleanup refuses it as not ready.
  EXPECT_STATUS(_zqengine_cleanup_hrtf_hash(&zero), ZQENGINE_ERR_HASH_NOT_READY);
}

// Pool: the top table, the per-direction tables, then from the next
// 4096-byte boundary the spectra. With C = 256 and Q = 1 the tables fill
// exactly 4096 bytes, so an aligned pool skips a whole 4096 more.
TEST(HrtfHash, PoolLayoutAndCleanupThatFreesNothing) {
  for (const int32_t count : {256, 5}) {
    PreparedSet set(hrtf_test::make_bank(ramp_set(count, 256)), 48000, 0);
    ASSERT_STATUS(set.status(), ZQENGINE_OK);
    const int32_t n = 256;
    uint32_t size = 0;
    ASSERT_STATUS(_zqengine_query_hrtf_hash_mempool_size(set.get(), n, &size), ZQENGINE_OK);
    // std::aligned_alloc needs a size that is a multiple of the alignment, so the query result is
    // rounded up to whole 4096-byte blocks.
    const size_t rounded = (size + 4095u) / 4096u * 4096u;
    std::unique_ptr<unsigned char, decltype(&std::free)> pool(
        static_cast<unsigned char*>(std::aligned_alloc(4096, rounded)), &std::free);
    unsigned char* base = pool.get();
    // carved works inside the caller's pool and must not own it. owned allocates its own memory
    // and serves as the byte-for-byte reference.
    PreparedHash carved(set.get(), n, base);
    PreparedHash owned(set.get(), n);
    ASSERT_STATUS(carved.status(), ZQENGINE_OK);
    ASSERT_STATUS(owned.status(), ZQENGINE_OK);
    EXPECT_EQ(carved->owns_memory, 0);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carved->spectra), base);
    const uintptr_t tables_end = reinterpret_cast<uintptr_t>(base) + 8u * count + 8u * count;
    // Rounding down and adding 4096 matches the pool rule. For 5 directions the tables end at base
    // + 80 and the spectra start at base + 4096.
    const uintptr_t spectra = (tables_end & ~uintptr_t{4095}) + 4096;
    if (count == 256) {
      EXPECT_EQ(spectra, reinterpret_cast<uintptr_t>(base) + 8192);
    }
    for (int32_t k = 0; k < count; ++k) {
      EXPECT_EQ(reinterpret_cast<unsigned char*>(carved->spectra[k]), base + 8 * count + 8 * k);
      // With Q = 1 each direction has one 16N-byte spectrum, laid out back to back from the
      // spectra start.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(carved->spectra[k][0]), spectra + 16u * n * k);
      EXPECT_EQ(0, std::memcmp(carved->spectra[k][0], owned->spectra[k][0], 16u * n));
    }
    // For 256 directions the last spectrum ends at base + 8192 + 1048576 = base + 1056768, exactly
    // the queried size. For 5 directions it ends at base + 24576, inside 24656.
    EXPECT_LE(spectra + 16u * n * count, reinterpret_cast<uintptr_t>(base) + size);

    zqengine_hrtf_hash* hash = carved.get();
    EXPECT_STATUS(_zqengine_cleanup_hrtf_hash(hash), ZQENGINE_OK);  // a free of pool memory would abort here
    // Cleanup clears the tag and the spectra pointer even when the memory was the caller's, so
    // verify then reports 0 and a second cleanup is refused.
    EXPECT_EQ(hash->kind_tag, 0);
    EXPECT_EQ(hash->spectra, nullptr);
    EXPECT_EQ(_zqengine_verify_hrtf_hash(hash), 0);
    EXPECT_STATUS(_zqengine_cleanup_hrtf_hash(hash), ZQENGINE_ERR_HASH_NOT_READY);
  }
}

// Set and hash are independent: cleaning a hash leaves the set valid, and a hash keeps verifying,
// with unchanged frames, after its set is cleaned.
TEST(HrtfHash, CleaningTheHashLeavesTheSetAndTheSetLeavesTheHash) {
  PreparedSet set(hrtf_test::make_bank(ramp_set(2, 256)), 48000, 0);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  PreparedHash hash(set.get(), 256);
  ASSERT_STATUS(hash.status(), ZQENGINE_OK);
  EXPECT_STATUS(_zqengine_cleanup_hrtf_hash(hash.get()), ZQENGINE_OK);
  EXPECT_EQ(_zqengine_verify_hrtf_data(set.get()), 1);
  PreparedHash again(set.get(), 256);
  ASSERT_STATUS(again.status(), ZQENGINE_OK);
  const std::vector<float> before = frame_of(again->spectra[1][0], 256);
  ASSERT_STATUS(_zqengine_cleanup_hrtf(set.get()), ZQENGINE_OK);
  EXPECT_EQ(_zqengine_verify_hrtf_hash(again.get()), 1);
  EXPECT_EQ(frame_of(again->spectra[1][0], 256), before);
}

}  // namespace
