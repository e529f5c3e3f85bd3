// The bank the build generates from the KEMAR measurements: the set and its
// hash prepare at every common host rate, and the engine's own reader agrees
// with the bank tool's independent reader.
#include "test_hrtf_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using hrtf_test::PreparedHash;
using hrtf_test::PreparedSet;

// Loads the generated bank for each test and skips the test when the build produced none, so an
// empty vector never reaches the prepare calls.
class RealHrtfBank : public testing::Test {
 protected:
  void SetUp() override {
    bank_ = hrtf_test::real_bank();
    if (bank_.empty()) GTEST_SKIP() << "built without the generated HRTF bank";
  }
  std::vector<uint8_t> bank_;
};

// A requested host rate, the bank entry it should be prepared from, and the head_taps value the
// set should report.
struct HostRate {
  int32_t rate;
  int32_t entry_rate;  // the nearest entry
  int32_t taps;
};

// Frame length the processor uses: 256 floor(rate / 44100), at least 256.
int32_t block_size_for(int32_t rate) { return 256 * std::max(1, rate / 44100); }

TEST_F(RealHrtfBank, PreparesAtEveryCommonHostRateWithItsHash) {
  hrtf_bank::BankInfo info;
  ASSERT_EQ(hrtf_bank::read_bank_info(bank_.data(), bank_.size(), info), hrtf_bank::ReadStatus::ok);
  ASSERT_EQ(info.entry_count, 6);
  // 88200 and above have no entry of their own and come from the 48000 entry, because these
  // prepares pass 1 as the last argument; a later test shows that 0 refuses 96000.
  const HostRate rates[] = {{44100, 44100, 32}, {48000, 48000, 32},  {88200, 48000, 56},
                            {96000, 48000, 56}, {176400, 48000, 80}, {192000, 48000, 80}};
  for (const HostRate& r : rates) {
    const auto entry = std::find_if(info.entries.begin(), info.entries.end(),
                                    [&](const hrtf_bank::BankEntryInfo& e) { return e.sample_rate == r.entry_rate; });
    ASSERT_NE(entry, info.entries.end());
    hrtf_bank::HrirSet stored;
    ASSERT_EQ(
        hrtf_bank::read_bank_entry(bank_.data(), bank_.size(), static_cast<int>(entry - info.entries.begin()), stored),
        hrtf_bank::ReadStatus::ok);

    int32_t pool_size = 0;
    ASSERT_STATUS(
        _zqengine_query_hrtf_mempool_size(bank_.data(), static_cast<int32_t>(bank_.size()), r.rate, 1, &pool_size),
        ZQENGINE_OK);
    const auto started = std::chrono::steady_clock::now();
    PreparedSet set(bank_, r.rate, 1);
    const double prepare_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_STATUS(set.status(), ZQENGINE_OK) << r.rate;
    EXPECT_EQ(set->hrir_count, 710);
    EXPECT_EQ(set->sample_rate, r.rate);
    EXPECT_EQ(set->head_taps, r.taps);
    EXPECT_EQ(
        set->hrir_length,
        static_cast<int32_t>(std::floor(stored.hrir_length * (static_cast<double>(r.rate) / r.entry_rate) + 0.5)));
    // Per direction, 8H bytes hold two float channels of H samples, plus 32 bytes more; the rest
    // grows with candidates_per_cell.
    EXPECT_EQ(pool_size, set->candidates_per_cell * 129600 + 710 * (8 * set->hrir_length + 32));

    // What the tool's reader decodes, the engine holds.
    ASSERT_EQ(set->candidates_per_cell, stored.candidates_per_cell);
    EXPECT_TRUE(std::equal(stored.direction_table.begin(), stored.direction_table.end(), set->direction_table));
    EXPECT_TRUE(std::equal(stored.elevations.begin(), stored.elevations.end(), set->elevations));
    EXPECT_TRUE(std::equal(stored.azimuths.begin(), stored.azimuths.end(), set->azimuths));
    double energy_stored = 0.0, energy_set = 0.0;
    for (int32_t k = 0; k < 710; ++k) {
      for (int32_t i = 0; i < stored.hrir_length; ++i) {
        const size_t pair =
            (static_cast<size_t>(k) * static_cast<size_t>(stored.hrir_length) + static_cast<size_t>(i)) * 2;
        const float left = hrtf_test::stored_value(stored.samples[pair], stored.sample_gain);
        energy_stored += static_cast<double>(left) * left;
        // Samples match exactly only when no resampling happens; otherwise the energy check below
        // covers the values.
        if (r.rate == r.entry_rate) {
          ASSERT_EQ(set->hrirs_left[k][i], left) << r.rate << " direction " << k;
        }
      }
      for (int32_t i = 0; i < set->hrir_length; ++i)
        energy_set += static_cast<double>(set->hrirs_left[k][i]) * set->hrirs_left[k][i];
      // Left onsets must lie in [0, H - T] and right onsets at most at H - T, leaving room for T
      // head taps.
      ASSERT_GE(set->onsets_left[k], 0.0f);
      ASSERT_LE(set->onsets_left[k], static_cast<float>(set->hrir_length - set->head_taps));
      ASSERT_LE(set->onsets_right[k], static_cast<float>(set->hrir_length - set->head_taps));
    }
    // Resampling by a factor f scales a band-limited response's energy by f.
    const double factor = static_cast<double>(r.rate) / r.entry_rate;
    // Energy must agree within 2 percent after scaling by the rate ratio, for example twice the
    // stored energy at 96000 from the 48000 entry.
    EXPECT_NEAR(energy_set / (energy_stored * factor), 1.0, 0.02) << r.rate;

    // The hash uses the processor's frame length for each rate: 256 at 44100 and 48000, 512 at
    // 88200 and 96000, and 1024 at 176400 and 192000.
    const int32_t block_size = block_size_for(r.rate);
    uint32_t hash_size = 0;
    ASSERT_STATUS(_zqengine_query_hrtf_hash_mempool_size(set.get(), block_size, &hash_size), ZQENGINE_OK) << r.rate;
    const auto hash_started = std::chrono::steady_clock::now();
    PreparedHash hash(set.get(), block_size);
    const double hash_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - hash_started).count();
    ASSERT_STATUS(hash.status(), ZQENGINE_OK) << r.rate << " N " << block_size;
    // Sizes and timings are printed for inspection only; nothing asserts on them.
    std::printf(
        "%6d Hz from %d: H %d, T %d, N %d, Q %d, set pool %d bytes, hash pool %u bytes, "
        "prepare %.1f ms, hash %.1f ms\n",
        r.rate, r.entry_rate, set->hrir_length, set->head_taps, block_size, std::max(1, set->hrir_length / block_size),
        pool_size, hash_size, prepare_ms, hash_ms);
  }
}

TEST_F(RealHrtfBank, EveryEntryPreparesAtItsOwnRateWithoutTheNearest) {
  // Each rate with its own entry prepares with 0 as the last argument, and head_taps follows
  // _get_tdcl at that rate.
  for (int32_t rate : {16000, 22050, 24000, 32000, 44100, 48000}) {
    PreparedSet set(bank_, rate, 0);
    ASSERT_STATUS(set.status(), ZQENGINE_OK) << rate;
    EXPECT_EQ(set->hrir_count, 710);
    EXPECT_EQ(set->head_taps, _get_tdcl(rate));
  }
  PreparedSet at_96k(bank_, 96000, 0);
  // 96000 has no entry, and 0 allows no nearest-entry fallback, so the prepare is refused.
  EXPECT_STATUS(at_96k.status(), ZQENGINE_ERR_RATE_UNAVAILABLE);
}

// The bank is read where it lies: a bank in memory that cannot be written
// prepares the same set as a writable copy.
TEST_F(RealHrtfBank, PreparesFromReadOnlyMemory) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // mprotect works on whole pages, so the mapping is rounded up. For example, with 4096-byte pages
  // a 10000-byte bank maps 12288 bytes.
  const size_t mapped = (bank_.size() + page - 1) / page * page;
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  std::memcpy(memory, bank_.data(), bank_.size());
  // From here any write into the bank would fault, so a successful prepare shows the bank is only
  // read.
  ASSERT_EQ(mprotect(memory, mapped, PROT_READ), 0);
  zqengine_hrtf_data from_read_only = hrtf_test::model_record();
  const int32_t status =
      _zqengine_prepare_hrtf(memory, static_cast<int32_t>(bank_.size()), 48000, 1, &from_read_only, nullptr);
  PreparedSet from_copy(bank_, 48000, 1);
  ASSERT_EQ(status, ZQENGINE_OK);
  ASSERT_EQ(from_copy.status(), ZQENGINE_OK);
  // Compares every 37th of the 710 directions byte for byte, twenty in all.
  for (int32_t k = 0; k < from_copy->hrir_count; k += 37) {
    EXPECT_EQ(0, std::memcmp(from_read_only.hrirs_left[k], from_copy->hrirs_left[k],
                             sizeof(float) * static_cast<size_t>(from_copy->hrir_length)))
        << k;
  }
  EXPECT_STATUS(_zqengine_cleanup_hrtf(&from_read_only), ZQENGINE_OK);
  munmap(memory, mapped);
}

// Every truncation of the real bank is refused cleanly (sanitizer builds
// check the reads), and the query agrees with the prepare call on status.
TEST_F(RealHrtfBank, TruncatedCopiesAreRefused) {
  // Cuts range from a few dozen bytes to one byte short of the whole bank, so the data ends early
  // at several depths.
  for (size_t cut : {size_t{63}, size_t{64 + 16 * 6 - 1}, size_t{200}, bank_.size() / 2, bank_.size() - 1}) {
    // Each cut is its own exact-sized vector, so a read past the cut leaves the allocation, where
    // a sanitizer sees it.
    std::vector<uint8_t> part(bank_.begin(), bank_.begin() + static_cast<long>(cut));
    PreparedSet set(part, 48000, 1);
    EXPECT_STATUS_NOT(set.status(), ZQENGINE_OK) << cut;
    int32_t size = 0;
    // The query must refuse each cut with the same status the prepare call returned.
    EXPECT_STATUS(_zqengine_query_hrtf_mempool_size(part.data(), static_cast<int32_t>(part.size()), 48000, 1, &size),
                  set.status())
        << cut;
  }
}

}  // namespace
