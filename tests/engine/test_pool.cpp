// Caller pools: the 4096-byte boundary rule, carving without gaps, the
// pool-size formulas computed in 64 bits, and the queries that report them.
#include "engine_test_support.h"
#include "zqengine_internal.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The table pins the rule that the result is always strictly past the address: an address already
// on a multiple of 4096, such as 4096 or 12288, still moves on to 8192 or 16384, and 0 goes to
// 4096 rather than staying put.
TEST(EnginePool, NextBoundaryAlwaysMovesOnToTheFollowingMultiple) {
  struct {
    uintptr_t address, expected;
  } const table[] = {
      {0, 4096}, {1, 4096}, {4095, 4096}, {4096, 8192}, {4097, 8192}, {8191, 8192}, {12288, 16384},
  };
  // Streaming the address into the failure message names the failing row, since the loop gives no
  // index.
  for (const auto& row : table) EXPECT_EQ(_pool_next_boundary(row.address), row.expected) << row.address;
}

// Five pages leave room for rounding the vector's start up by at most 4096 bytes plus the largest
// expected offset, 8192, and the 64-byte FFT array.
TEST(EnginePool, CarvesWithoutGapsAndSkipsAWholeBoundaryWhenAligned) {
  std::vector<unsigned char> storage(5 * 4096);
  // Rounding the vector's data pointer up to a boundary gives a base from which the expected FFT
  // positions are fixed multiples of 4096, whatever address the allocator returned.
  unsigned char* aligned =
      reinterpret_cast<unsigned char*>(_pool_next_boundary(reinterpret_cast<uintptr_t>(storage.data())));
  struct {
    size_t start_offset;     // from an aligned address
    size_t before_bytes;     // carved before the boundary
    size_t boundary_offset;  // where the FFT buffer lands, from the aligned address
  } const table[] = {
      {0, 0, 4096},  // aligned start still skips 4096 bytes
      {0, 100, 4096},
      {8, 4088, 8192},  // carving ends exactly on a boundary: skip a whole one
      {16, 24, 4096},
  };
  for (const auto& row : table) {
    // Each row starts a fresh cursor at its own offset from the aligned base, so rows do not
    // affect one another.
    zqengine_pool_cursor pool{aligned + row.start_offset};
    void* first = _pool_take(&pool, row.before_bytes, ZQ_ARRAY_PLAIN);
    // Plain arrays must be packed back to back: the second array starts exactly where the first
    // one's bytes end, even when the first is zero bytes long.
    void* second = _pool_take(&pool, 12, ZQ_ARRAY_PLAIN);
    EXPECT_EQ(first, aligned + row.start_offset);
    EXPECT_EQ(second, aligned + row.start_offset + row.before_bytes) << "gap between carved arrays";
    // After the two takes the position is start + before + 12. In the last row that is 16 + 24 +
    // 12 = 52, which the skip moves to 4096. In the third row it is 8 + 4088 + 12 = 4108, which
    // moves to 8192.
    _pool_skip_to_boundary(&pool);
    // The FFT array is expected exactly at the boundary the skip reached, so taking it must not
    // move the position any further.
    void* fft = _pool_take(&pool, 64, ZQ_ARRAY_FFT);
    EXPECT_EQ(fft, aligned + row.boundary_offset) << "start " << row.start_offset << " + " << row.before_bytes;
  }
}

// With a null position, each take is its own allocation, released with _pool_release using the
// kind it was taken with.
TEST(EnginePool, WithoutAPoolEveryArrayIsItsOwnZeroFilledAllocation) {
  zqengine_pool_cursor none{nullptr};
  for (zqengine_array_kind kind : {ZQ_ARRAY_PLAIN, ZQ_ARRAY_FFT}) {
    auto* a = static_cast<unsigned char*>(_pool_take(&none, 100, kind));
    // A zero-byte request must still return a distinct non-null pointer, so callers can release
    // every array the same way.
    auto* b = static_cast<unsigned char*>(_pool_take(&none, 0, kind));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr) << "a zero-length array is still an allocation";
    EXPECT_NE(a, b);
    // Only a's 100 bytes are read; b has no bytes to check.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a[i], 0) << "byte " << i;
    _pool_skip_to_boundary(&none);  // no-op without a pool
    EXPECT_EQ(none.position, nullptr);
    _pool_release(a, kind);
    _pool_release(b, kind);
  }
  // Releasing null is expected to succeed without effect, so teardown can release arrays that were
  // never taken.
  _pool_release(nullptr, ZQ_ARRAY_FFT);
}

// An HRIR no longer than the block gives one partition (256/512 and 1/2). A longer one must be an
// exact multiple: 512/256 gives 2, while 768/512 is 1.5 blocks and is refused.
TEST(EnginePool, PartitionCountsAndTheBlockMultipleRule) {
  struct {
    int32_t hrir_length, block_size, status, partitions;
  } const table[] = {
      {256, 512, ZQENGINE_OK, 1},
      {512, 512, ZQENGINE_OK, 1},
      {512, 256, ZQENGINE_OK, 2},
      {768, 512, ZQENGINE_ERR_NOT_BLOCK_MULTIPLE, -1},
      {1, 2, ZQENGINE_OK, 1},
      {256, 0, ZQENGINE_ERR_CONFIG_RANGE, -1},
      {256, -256, ZQENGINE_ERR_CONFIG_RANGE, -1},
      {0, 256, ZQENGINE_ERR_CONFIG_RANGE, -1},
  };
  for (const auto& row : table) {
    // Seeding with -1 lets the refused rows, whose expected count is -1, check that an error
    // leaves the output untouched.
    int32_t partitions = -1;
    EXPECT_STATUS(_hrir_partitions(row.hrir_length, row.block_size, &partitions), row.status)
        << row.hrir_length << "/" << row.block_size;
    EXPECT_EQ(partitions, row.partitions) << row.hrir_length << "/" << row.block_size;
  }
}

TEST(EnginePool, WorkAreaSizesFollowTheFormulas) {
  struct {
    int32_t room_mode, block, response, max_order, hrir_length;
    uint32_t expected;
  } const table[] = {
      // 7168 + 18432 + 98304 + 912673 div 8 + 32 + 3072 + 969 + 40960 + 256 + 131072 + 12288
      {1, 256, 4096, 48, 256, 426637},
      // max_order 1: 27 cells -> 3 bytes; P = 1; the ring holds N + L + H +
      // 92 = 98 samples, not 2L: 16L + 4 x 98 in place of 24L
      {1, 2, 2, 1, 2, 56 + 18432 + 32 + 392 + 3 + 2 + 24 + 969 + 320 + 16 + 64 + 12288},
      // room mode 0, Q = 2: 8Q + 8 max(N, H) + 16QN + 128N + 4096
      {0, 256, 4096, 48, 512, 16 + 4096 + 8192 + 32768 + 4096},
      // room mode 0, H < N: Q = 1 and max(N, H) = N
      {0, 512, 4096, 48, 256, 8 + 4096 + 8192 + 65536 + 4096},
  };
  for (const auto& row : table) {
    uint32_t size = 0;
    // ASSERT stops the test at a failed size computation, because comparing an unset size would
    // only add noise.
    ASSERT_STATUS(_work_area_pool_size(row.room_mode, row.block, row.response, row.max_order, row.hrir_length, &size),
                  ZQENGINE_OK);
    EXPECT_EQ(size, row.expected) << "mode " << row.room_mode << " N " << row.block << " L " << row.response;
  }
}

TEST(EnginePool, SetAndHashSizesFollowTheFormulas) {
  int32_t set_size = 0;
  ASSERT_STATUS(_hrtf_pool_size(3, 10, 256, &set_size), ZQENGINE_OK);
  EXPECT_EQ(set_size, 3 * 129600 + 10 * (8 * 256 + 32));
  uint32_t hash_size = 0;
  // H 512 over N 256 gives Q = 2, so the spectra term is 16 × 256 × 2 × 10 = 81920 bytes, the same
  // as the hash query's "two partitions" row.
  ASSERT_STATUS(_hrtf_hash_pool_size(10, 512, 256, &hash_size), ZQENGINE_OK);  // Q = 2
  EXPECT_EQ(hash_size, 8u * 10 + 8u * 10 * 2 + 16u * 256 * 2 * 10 + 4096);
}

// In each row one term alone exceeds what the output type holds. The call must report a range
// error and leave the sentinel in place rather than store a wrapped value.
TEST(EnginePool, SizesThatDoNotFitTheOutputAreRefusedNotWrapped) {
  // The sentinel is neither zero nor a size any row produces, so a partial or wrapped write shows
  // up.
  const uint32_t untouched = 0xABCD1234u;
  struct {
    const char* what;
    int32_t room_mode, block, response, max_order, hrir_length;
  } const work_table[] = {
      {"24L past 4 GiB", 1, 2, 1 << 30, 8, 256},
      {"32PN past 4 GiB", 1, 1 << 20, 1 << 27, 8, 256},
      {"free-field 128N", 0, 1 << 26, 1 << 26, 8, 256},
      {"free-field max(N, H)", 0, 2, 2, 8, 1 << 30},
  };
  for (const auto& row : work_table) {
    uint32_t size = untouched;
    EXPECT_STATUS(_work_area_pool_size(row.room_mode, row.block, row.response, row.max_order, row.hrir_length, &size),
                  ZQENGINE_ERR_CONFIG_RANGE)
        << row.what;
    EXPECT_EQ(size, untouched) << row.what;
  }
  uint32_t hash_size = untouched;
  EXPECT_STATUS(_hrtf_hash_pool_size(1 << 20, 1 << 20, 1 << 10, &hash_size), ZQENGINE_ERR_CONFIG_RANGE);
  EXPECT_EQ(hash_size, untouched);
  int32_t set_size = 17;
  // The set size is reported as int32_t, so here the limit is INT32_MAX rather than 4 GiB.
  EXPECT_STATUS(_hrtf_pool_size(15, 1 << 20, 1 << 10, &set_size), ZQENGINE_ERR_CONFIG_RANGE);  // past INT32_MAX
  EXPECT_EQ(set_size, 17);
  EXPECT_STATUS(_hrtf_pool_size(-1, 10, 10, &set_size), ZQENGINE_ERR_CONFIG_RANGE);
}

TEST(EngineQueries, WorkAreaQueryReportsTheFormulaSize) {
  zqengine_config cfg = engine_test::valid_config();
  cfg.max_order = 48;
  zqengine_hrtf_data hrtf = engine_test::tagged_hrtf(256);
  uint32_t size = 0;
  ASSERT_STATUS(_zqengine_query_work_area_mempool_size(&cfg, &hrtf, &size), ZQENGINE_OK);
  // This equals the first row of the formula table, so the query feeds the configuration and the
  // set's HRIR length into that same formula.
  EXPECT_EQ(size, 426637u);
}

TEST(EngineQueries, FreeFieldQueryAppliesTheBlockMultipleRule) {
  zqengine_config cfg = engine_test::valid_config();
  cfg.room_mode = 0;
  cfg.block_size = 512;
  zqengine_hrtf_data hrtf = engine_test::tagged_hrtf(768);
  uint32_t size = 7;
  // The refused query must leave the caller's size at 7.
  EXPECT_STATUS(_zqengine_query_work_area_mempool_size(&cfg, &hrtf, &size), ZQENGINE_ERR_NOT_BLOCK_MULTIPLE);
  EXPECT_EQ(size, 7u);
  cfg.room_mode = 1;  // the rule belongs to the free-field work area only
  EXPECT_STATUS(_zqengine_query_work_area_mempool_size(&cfg, &hrtf, &size), ZQENGINE_OK);
}

TEST(EngineQueries, OversizedWorkAreaIsRefused) {
  zqengine_config cfg = engine_test::valid_config();
  cfg.block_size = 2;
  // Block 2 with a response of 2^30 is the "24L past 4 GiB" row, so the query inherits that
  // overflow refusal.
  cfg.response_length = 1 << 30;
  zqengine_hrtf_data hrtf = engine_test::tagged_hrtf();
  uint32_t size = 7;
  EXPECT_STATUS(_zqengine_query_work_area_mempool_size(&cfg, &hrtf, &size), ZQENGINE_ERR_CONFIG_RANGE);
  EXPECT_EQ(size, 7u);
}

TEST(EngineQueries, HashQueryChecksTheSetThenReportsTheFormulaSize) {
  zqengine_hrtf_data hrtf = engine_test::tagged_hrtf(512, 10);
  struct {
    const char* what;
    int32_t tag, hrir_length, hrir_count, block_size, status;
    uint32_t size;
  } const table[] = {
      {"two partitions", ZQENGINE_TAG_HRTF_DATA, 512, 10, 256, ZQENGINE_OK, 80 + 160 + 81920 + 4096},
      {"one partition", ZQENGINE_TAG_HRTF_DATA, 256, 10, 512, ZQENGINE_OK, 80 + 80 + 81920 + 4096},
      {"untagged set", 0, 512, 10, 256, ZQENGINE_ERR_HRTF_NOT_READY, 7},
      {"not a block multiple", ZQENGINE_TAG_HRTF_DATA, 768, 10, 512, ZQENGINE_ERR_NOT_BLOCK_MULTIPLE, 7},
      {"zero block size", ZQENGINE_TAG_HRTF_DATA, 512, 10, 0, ZQENGINE_ERR_CONFIG_RANGE, 7},
      {"past 4 GiB", ZQENGINE_TAG_HRTF_DATA, 1 << 20, 1 << 20, 1 << 10, ZQENGINE_ERR_CONFIG_RANGE, 7},
  };
  for (const auto& row : table) {
    // All three fields are rewritten on each row because the one hrtf object carries over between
    // rows.
    hrtf.kind_tag = row.tag;
    hrtf.hrir_length = row.hrir_length;
    hrtf.hrir_count = row.hrir_count;
    uint32_t size = 7;
    EXPECT_STATUS(_zqengine_query_hrtf_hash_mempool_size(&hrtf, row.block_size, &size), row.status) << row.what;
    EXPECT_EQ(size, row.size) << row.what;
  }
}

TEST(EngineQueries, NullSizeOutputIsANullArgumentOnEveryQuery) {
  zqengine_config cfg = engine_test::valid_config();
  zqengine_hrtf_data hrtf = engine_test::tagged_hrtf();
  const unsigned char bank[64] = {};
  // A null output is refused even when every input is present.
  EXPECT_STATUS(_zqengine_query_hrtf_mempool_size(bank, sizeof bank, 48000, 1, nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_query_hrtf_hash_mempool_size(&hrtf, 256, nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_query_work_area_mempool_size(&cfg, &hrtf, nullptr), ZQENGINE_ERR_NULL_ARGUMENT);
  int32_t set_size = 7;
  uint32_t size = 7;
  // With valid outputs but a null input, the call must return before writing, so set_size and size
  // still hold 7 at the end.
  EXPECT_STATUS(_zqengine_query_hrtf_mempool_size(nullptr, 64, 48000, 1, &set_size), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_query_hrtf_hash_mempool_size(nullptr, 256, &size), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_query_work_area_mempool_size(nullptr, &hrtf, &size), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_query_work_area_mempool_size(&cfg, nullptr, &size), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_EQ(set_size, 7);
  EXPECT_EQ(size, 7u);
}

}  // namespace
