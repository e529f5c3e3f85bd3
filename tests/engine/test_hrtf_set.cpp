// HRTF set preparation from small banks: entry choice, conversion and
// resampling, onsets and heads, pool layout, cleanup, and the helpers it
// uses (head taps, CRC-32, onset rule, bzip2 restoring, resampler set-up).
#include "test_hrtf_support.h"
#include "zqengine_bank_format.h"
#include "zqengine_bank_reader.h"
#include "engine_status_assertions.h"
#include "zqengine_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using hrtf_test::make_bank;
using hrtf_test::PreparedSet;
using hrtf_test::small_set;

// Index of the largest magnitude; the strict > keeps the first index on ties, and n of 1 or less
// gives 0.
int argmax_abs(const float* x, int n) {
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
  return best;
}

// ---- Entry choice ---------------------------------------------------------

struct SelectionCase {
  int32_t rate;
  int32_t allow_nearest;
  int32_t status;
  int32_t chosen_rate;  // entry whose marker the set must carry
};

class HrtfSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(HrtfSelection, PicksTheNearestEntryLaterOnTies) {
  const SelectionCase& c = GetParam();
  // Four directions of 96 samples per entry; each entry's first elevation is its rate / 1000,
  // which marks the entry that was prepared.
  const auto sets = hrtf_test::six_rate_sets(4, 96);
  const std::vector<uint8_t> bank = make_bank(sets);
  PreparedSet set(bank, c.rate, c.allow_nearest);
  ASSERT_STATUS(set.status(), c.status) << c.rate;
  if (c.status != ZQENGINE_OK) return;
  EXPECT_EQ(set->elevations[0], c.chosen_rate / 1000.0) << "entry chosen for " << c.rate;
  // find_if is not checked against end: every successful case names a rate one of the sets has.
  const auto& chosen =
      *std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.sample_rate == c.chosen_rate; });
  EXPECT_EQ(set->sample_rate, c.rate);
  // Length scales by wanted over chosen rate, rounded half up: for 46050 from the 48000 entry, 96
  // * 0.959375 = 92.1, plus 0.5 and floored, gives 92.
  EXPECT_EQ(set->hrir_length,
            static_cast<int32_t>(std::floor(chosen.hrir_length * (static_cast<double>(c.rate) / c.chosen_rate) + 0.5)));
  // Head taps follow the wanted rate, not the chosen entry's.
  EXPECT_EQ(set->head_taps, _get_tdcl(c.rate));
  EXPECT_EQ(set->hrir_count, 4);
  EXPECT_EQ(set->candidates_per_cell, 2);
}

// With nearest on, ties go to the later entry: 46050 is 1950 from both 44100 and 48000 and takes
// 48000, while 19024 is 3024 from 16000 but 3026 from 22050. No entry has 96000, so it is refused
// with nearest off, and 96000, 48001 and 192000 fall to 48000.
INSTANTIATE_TEST_SUITE_P(
    Rates, HrtfSelection,
    testing::Values(SelectionCase{44100, 0, ZQENGINE_OK, 44100}, SelectionCase{16000, 0, ZQENGINE_OK, 16000},
                    SelectionCase{96000, 0, ZQENGINE_ERR_RATE_UNAVAILABLE, 0},
                    SelectionCase{96000, 1, ZQENGINE_OK, 48000},
                    // 19025 lies 3025 from both 16000 and 22050: the later entry wins.
                    SelectionCase{19025, 1, ZQENGINE_OK, 22050}, SelectionCase{19024, 1, ZQENGINE_OK, 16000},
                    SelectionCase{19025, 0, ZQENGINE_ERR_RATE_UNAVAILABLE, 0},
                    SelectionCase{46050, 1, ZQENGINE_OK, 48000}, SelectionCase{8000, 1, ZQENGINE_OK, 16000},
                    SelectionCase{48001, 1, ZQENGINE_OK, 48000}, SelectionCase{192000, 1, ZQENGINE_OK, 48000}));

TEST(HrtfSelection, EqualRatesWithinTheTableLaterEntryWins) {
  // Two entries at the same rate: the later one is taken.
  auto first = small_set(48000, 3, 40, 2, 1.0);
  // The fifth argument sets the marker read back as elevations[0]: 1.0 for the first entry, 2.0
  // for the second.
  auto second = small_set(48000, 3, 40, 2, 2.0);
  const auto bank = make_bank(std::vector<hrtf_bank::HrirSet>{first, second});
  PreparedSet set(bank, 48000, 0);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  EXPECT_EQ(set->elevations[0], 2.0);
}

TEST(HrtfSelection, DoubleRateFromThe48kEntryGivesTwiceTheLength) {
  const auto bank = make_bank(hrtf_test::six_rate_sets(4, 96));
  PreparedSet set(bank, 96000, 1);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  EXPECT_EQ(set->hrir_length, 192);  // floor(2 S + 0.5)
  // 96000 lies in the band above 48000 up to 96000, which gives 56 taps.
  EXPECT_EQ(set->head_taps, 56);
}

// ---- Head taps --------------------------------------------------------------

TEST(HrtfHeadTaps, ByWorkingRate) {
  // Bands end at 16000 (12 taps), 24000 (16), 32000 (24), 48000 (32) and 96000 (56), with 80
  // above; each boundary is checked on both sides, and -1 falls in the lowest band.
  const struct {
    int32_t rate, taps;
    // clang-format off
  } cases[] = {{-1, 12},    {8000, 12},  {16000, 12}, {16001, 16}, {24000, 16},  {24001, 24},  {32000, 24},
               {32001, 32}, {44100, 32}, {48000, 32}, {48001, 56}, {96000, 56},  {96001, 80},  {192000, 80}};
  for (const auto& c : cases) EXPECT_EQ(_get_tdcl(c.rate), c.taps) << c.rate;
  // clang-format on
}

TEST(HrtfHeadTaps, PreparedSetCarriesThemAt48000And48001) {
  const auto bank = make_bank(small_set(48000, 3, 64));
  PreparedSet at_48000(bank, 48000, 0);
  // 48001 has no exact entry, so nearest is on; the one hertz more moves the taps from 32 to 56.
  PreparedSet at_48001(bank, 48001, 1);
  ASSERT_STATUS(at_48000.status(), ZQENGINE_OK);
  ASSERT_STATUS(at_48001.status(), ZQENGINE_OK);
  EXPECT_EQ(at_48000->head_taps, 32);
  EXPECT_EQ(at_48001->head_taps, 56);
}

// ---- Content ---------------------------------------------------------------

TEST(HrtfContent, AtTheEntrysRateHrirsAreTheConvertedStoredSamples) {
  // Both a bzip2-compressed payload and a plain one must prepare to the same exact values.
  for (bool compress : {true, false}) {
    const auto stored = small_set(48000, 5, 48, 3);
    hrtf_bank::EntryFaults faults;
    faults.compress = compress;
    // At the entry's own rate each sample must equal the conversion of its stored value exactly,
    // hence ASSERT_EQ with no tolerance.
    PreparedSet set(make_bank(stored, faults), 48000, 0);
    ASSERT_STATUS(set.status(), ZQENGINE_OK) << compress;
    ASSERT_EQ(set->hrir_length, 48);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(set->elevations[k], stored.elevations[static_cast<size_t>(k)]);
      EXPECT_EQ(set->azimuths[k], stored.azimuths[static_cast<size_t>(k)]);
      for (int i = 0; i < 48; ++i) {
        // Stored samples interleave the ears per time step: index (k * 48 + i) * 2 is left and the
        // next is right, e.g. k = 1, i = 0 gives 96 and 97.
        const size_t pair = (static_cast<size_t>(k) * 48 + static_cast<size_t>(i)) * 2;
        ASSERT_EQ(set->hrirs_left[k][i], hrtf_test::stored_value(stored.samples[pair], stored.sample_gain));
        ASSERT_EQ(set->hrirs_right[k][i], hrtf_test::stored_value(stored.samples[pair + 1], stored.sample_gain));
      }
    }
    // The direction table is carried over byte for byte.
    EXPECT_EQ(0, std::memcmp(set->direction_table, stored.direction_table.data(),
                             stored.direction_table.size() * sizeof(int16_t)));
  }
}

TEST(HrtfContent, ResamplingByTwoMovesEachPeakToTwiceItsIndexWithoutBleeding) {
  // Four directions of 64 samples at 48000, one candidate per cell.
  auto stored = small_set(48000, 4, 64, 1);
  // Direction 0 silent; direction 1's impulse at its first sample, so that
  // anything leaking across the pad would show in direction 0's tail.
  std::fill(stored.samples.begin(), stored.samples.begin() + 64 * 2, int16_t{0});
  std::fill(stored.samples.begin() + 64 * 2, stored.samples.begin() + 128 * 2, int16_t{0});
  // Both ears of direction 1 get 30000 at sample 0; directions 2 and 3 keep the impulses small_set
  // gave them.
  stored.samples[64 * 2] = 30000;
  stored.samples[64 * 2 + 1] = 30000;
  // 96000 is twice the entry's rate, so the length doubles to 128; nearest must be on since no
  // entry has 96000.
  PreparedSet set(make_bank(stored), 96000, 1);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  ASSERT_EQ(set->hrir_length, 128);
  for (int i = 0; i < 128; ++i) {
    ASSERT_EQ(set->hrirs_left[0][i], 0.0f) << i;
    ASSERT_EQ(set->hrirs_right[0][i], 0.0f) << i;
  }
  // An impulse at index 0 stays at 0 after doubling.
  EXPECT_EQ(argmax_abs(set->hrirs_left[1], 128), 0);
  for (int k = 2; k < 4; ++k) {
    // small_set puts direction k's left peak at 12 + k % 5 and its right at 14 + k % 3, height
    // 20000; doubled, k = 3 gives left 15 to 30 and right 14 to 28.
    EXPECT_EQ(argmax_abs(set->hrirs_left[k], 128), 2 * (12 + k % 5)) << k;
    EXPECT_EQ(argmax_abs(set->hrirs_right[k], 128), 2 * (14 + k % 3)) << k;
    // Upsampling keeps the impulse's height, less what the resampler's
    // low-pass takes from the top tenth of the band of a full-band impulse.
    const float stored_peak = hrtf_test::stored_value(20000, stored.sample_gain);
    // Within 10 % of the stored peak's converted value.
    EXPECT_NEAR(set->hrirs_left[k][2 * (12 + k % 5)], stored_peak, 0.1f * stored_peak) << k;
  }
}

TEST(HrtfContent, DownsamplingKeepsOnsetsInProportion) {
  // 96 samples halved to 48 at 24000; each right peak 14 + k % 3 lands within a sample of half its
  // index, e.g. k = 1 gives 7.5, so 7 or 8 pass.
  PreparedSet set(make_bank(small_set(48000, 3, 96)), 24000, 1);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  ASSERT_EQ(set->hrir_length, 48);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(argmax_abs(set->hrirs_right[k], 48), (14 + k % 3) / 2.0, 1.0) << k;
}

// ---- Onsets and heads ------------------------------------------------------

TEST(HrtfOnsets, OnsetRuleOnPreparedHrirs) {
  // One candidate and 64 samples at 48000 give H = 64 and T = 32 head taps, so an onset can be at
  // most H - T = 32.
  auto stored = small_set(48000, 3, 64, 1);
  std::fill(stored.samples.begin(), stored.samples.end(), int16_t{0});
  int16_t* left0 = stored.samples.data();
  left0[2 * 5] = 99;      // under 1 % of the peak: not the onset
  left0[2 * 9] = 101;     // 1 % or more: the onset
  left0[2 * 20] = 10000;  // the peak
  int16_t* direction1 = stored.samples.data() + 64 * 2;
  direction1[2 * 60] = 8000;       // left peak inside the last T = 32 samples: onset H - T
  direction1[2 * 31 + 1] = -8000;  // right peak at H - T - 1: an ordinary onset
  // direction 2 stays silent: onset 0
  PreparedSet set(make_bank(stored), 48000, 0);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  ASSERT_EQ(set->head_taps, 32);
  // The threshold is 1 % of the peak 10000, i.e. 100: 99 at sample 5 is skipped and 101 at sample
  // 9 is the onset.
  EXPECT_EQ(set->onsets_left[0], 9.0f);
  EXPECT_EQ(set->onsets_right[0], 0.0f);  // silent right ear of direction 0
  EXPECT_EQ(set->onsets_left[1], 32.0f);
  EXPECT_EQ(set->onsets_right[1], 31.0f);
  EXPECT_EQ(set->onsets_left[2], 0.0f);
  for (int k = 0; k < 3; ++k) {
    for (int t = 0; t < 32; ++t) {
      // Each head is the T samples of its HRIR from the integer onset onward, in both ears.
      ASSERT_EQ(set->heads_left[k][t], set->hrirs_left[k][static_cast<int>(set->onsets_left[k]) + t]);
      ASSERT_EQ(set->heads_right[k][t], set->hrirs_right[k][static_cast<int>(set->onsets_right[k]) + t]);
    }
  }
  // The head of an HRIR whose peak lies in its last T samples ends at its end.
  EXPECT_EQ(set->heads_left[1][31], set->hrirs_left[1][63]);
}

TEST(HrtfOnsets, HAnalRule) {
  const struct {
    const char* name;
    std::vector<float> x;
    int32_t taps;
    float onset;
  } cases[] = {
      {"silence", {0, 0, 0, 0, 0, 0}, 2, 0},
      {"first sample", {1, 0, 0, 0, 0, 0}, 2, 0},
      {"threshold reached exactly", {0, 0.01f, 0, 1, 0, 0}, 2, 1},
      {"below threshold skipped", {0, 0.0099f, 0, 1, 0, 0}, 2, 3},
      {"negative peak", {0, 0, -0.5f, 0, 0, 0}, 2, 2},
      {"peak in the last taps", {0, 0, 0, 0, 0, 1}, 2, 4},
      {"peak at count - taps", {0, 0, 0, 0, 1, 0}, 2, 4},
      {"count equal to taps", {0, 0, 1}, 3, 0},
      {"count below taps", {0, 1}, 3, 0},
      {"NaN ignored", {0, std::nanf(""), 0, 1, 0, 0}, 2, 3},
  };
  // Onset is the first sample whose magnitude reaches 1 % of the peak magnitude, capped at count -
  // taps so a whole head fits: 6 samples, 2 taps and a peak at 5 give min(5, 4) = 4. Silence,
  // count not above taps and null input give 0; a NaN sample is never the onset.
  for (const auto& c : cases)
    EXPECT_EQ(_h_anal(c.x.data(), static_cast<int32_t>(c.x.size()), c.taps), c.onset) << c.name;
  EXPECT_EQ(_h_anal(nullptr, 8, 2), 0.0f);
}

// ---- CRC-32 -------------------------------------------------------------------

TEST(HrtfCrc, KnownValues) {
  // 0xCBF43926 over 123456789 is the standard CRC-32 check value; empty input, null and a negative
  // length all give 0.
  EXPECT_EQ(_csi("abc", 3), 0x352441C2u);
  EXPECT_EQ(_csi("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(_csi("", 0), 0u);
  EXPECT_EQ(_csi(nullptr, 5), 0u);
  EXPECT_EQ(_csi("abc", -1), 0u);
}

// ---- Pool, lifecycle ----------------------------------------------------------

TEST(HrtfPool, QueryReportsTheFormulaAndAPoolOfThatSizeHoldsTheSetInOrder) {
  const auto bank = make_bank(small_set(48000, 5, 40, 3));
  const int32_t bank_size = static_cast<int32_t>(bank.size());
  // The entry's own rate, double it, and 44100 below it; nearest is on for the two that need
  // resampling.
  for (int32_t rate : {48000, 96000, 44100}) {
    int32_t size = 0;
    ASSERT_STATUS(_zqengine_query_hrtf_mempool_size(bank.data(), bank_size, rate, 1, &size), ZQENGINE_OK);
    PreparedSet owned(bank, rate, 1);
    ASSERT_STATUS(owned.status(), ZQENGINE_OK);
    const int32_t c = 5, h = owned->hrir_length, d = 3;
    // d * 129600 bytes hold the int16 direction table, and each direction takes 8 * h for its two
    // float rows plus 32 for its elevation, azimuth and two row pointers at 8 bytes each. At
    // 48000: 3 * 129600 + 5 * (320 + 32) = 390560.
    ASSERT_EQ(size, d * 129600 + c * (8 * h + 32)) << rate;

    // Exactly the reported size: the sanitizers catch any carving past it.
    std::unique_ptr<unsigned char, decltype(&std::free)> pool(static_cast<unsigned char*>(std::malloc(size)),
                                                              &std::free);
    unsigned char* base = pool.get();
    PreparedSet carved(bank, rate, 1, base);
    ASSERT_STATUS(carved.status(), ZQENGINE_OK);
    EXPECT_EQ(carved->owns_memory, 0);
    EXPECT_EQ(owned->owns_memory, 1);
    // Carved order: elevations at 0, azimuths at 8c, left and right row tables at 16c and 24c, all
    // left rows then all right rows of h floats from 32c, and the direction table after them.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carved->elevations), base);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carved->azimuths), base + 8 * c);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carved->hrirs_left), base + 16 * c);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carved->hrirs_right), base + 24 * c);
    for (int k = 0; k < c; ++k) {
      EXPECT_EQ(reinterpret_cast<unsigned char*>(carved->hrirs_left[k]), base + 32 * c + 4 * h * k);
      EXPECT_EQ(reinterpret_cast<unsigned char*>(carved->hrirs_right[k]), base + 32 * c + 4 * h * (c + k));
      EXPECT_EQ(0, std::memcmp(carved->hrirs_left[k], owned->hrirs_left[k], sizeof(float) * h));
      EXPECT_EQ(0, std::memcmp(carved->hrirs_right[k], owned->hrirs_right[k], sizeof(float) * h));
      EXPECT_EQ(carved->onsets_left[k], owned->onsets_left[k]);
      EXPECT_EQ(0, std::memcmp(carved->heads_right[k], owned->heads_right[k], sizeof(float) * owned->head_taps));
    }
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carved->direction_table), base + 32 * c + 8 * h * c);
    EXPECT_EQ(0, std::memcmp(carved->direction_table, owned->direction_table, size_t{129600} * d));
    // Onsets and heads are the engine's own, never in the pool.
    const auto outside = [&](const void* p) {
      const auto* q = static_cast<const unsigned char*>(p);
      return q < base || q >= base + size;
    };
    EXPECT_TRUE(outside(carved->onsets_left));
    EXPECT_TRUE(outside(carved->heads_left));
    EXPECT_TRUE(outside(carved->heads_right[0]));
    EXPECT_TRUE(outside(carved->direction_vectors));
    // The engine's vectors match in both modes: 3 doubles per direction.
    EXPECT_EQ(0, std::memcmp(carved->direction_vectors, owned->direction_vectors, sizeof(double) * 3 * c));
  }
}

TEST(HrtfLifecycle, CleanupReleasesClearsAndRefusesTwice) {
  const auto bank = make_bank(small_set(48000, 3, 40));
  zqengine_hrtf_data hrtf = hrtf_test::model_record();
  ASSERT_STATUS(_zqengine_cleanup_hrtf(&hrtf), ZQENGINE_ERR_HRTF_NOT_READY);  // zero-filled
  ASSERT_STATUS(_zqengine_prepare_hrtf(bank.data(), static_cast<int32_t>(bank.size()), 48000, 0, &hrtf, nullptr),
                ZQENGINE_OK);
  EXPECT_EQ(_zqengine_verify_hrtf_data(&hrtf), 1);
  EXPECT_EQ(hrtf.head_radius, 0.089916);  // left as the caller wrote it
  EXPECT_EQ(hrtf.theta_min, 2.6179938779914944);
  EXPECT_STATUS(_zqengine_cleanup_hrtf(&hrtf), ZQENGINE_OK);
  // Cleanup clears the tag and every pointer, so a second cleanup answers not ready instead of
  // freeing twice.
  EXPECT_EQ(hrtf.kind_tag, 0);
  EXPECT_EQ(_zqengine_verify_hrtf_data(&hrtf), 0);
  for (const void* p : {static_cast<const void*>(hrtf.direction_table), static_cast<const void*>(hrtf.elevations),
                        static_cast<const void*>(hrtf.azimuths), static_cast<const void*>(hrtf.onsets_left),
                        static_cast<const void*>(hrtf.onsets_right), static_cast<const void*>(hrtf.hrirs_left),
                        static_cast<const void*>(hrtf.hrirs_right), static_cast<const void*>(hrtf.heads_left),
                        static_cast<const void*>(hrtf.heads_right), static_cast<const void*>(hrtf.direction_vectors)})
    EXPECT_EQ(p, nullptr);
  EXPECT_STATUS(_zqengine_cleanup_hrtf(&hrtf), ZQENGINE_ERR_HRTF_NOT_READY);
}

// Rebuilds repeat: preparing, failing and cleaning up many times must leave
// nothing behind (the leak checker of the sanitizer build watches this).
TEST(HrtfLifecycle, RepeatedPrepareAndFailureLeaveNothingAllocated) {
  const auto good = make_bank(small_set(48000, 3, 40));
  auto broken_set = small_set(48000, 3, 40);
  // 3 equals the count C of three directions, so the broken bank's prepare fails every round,
  // reusing the record just cleaned up.
  broken_set.direction_table[7] = 3;
  const auto broken = make_bank(broken_set);
  for (int round = 0; round < 20; ++round) {
    zqengine_hrtf_data hrtf = hrtf_test::model_record();
    // 96000 with nearest resamples the 48000 entry, so memory taken for resampling is covered by
    // the leak check too.
    ASSERT_STATUS(_zqengine_prepare_hrtf(good.data(), static_cast<int32_t>(good.size()), 96000, 1, &hrtf, nullptr),
                  ZQENGINE_OK);
    ASSERT_STATUS(_zqengine_cleanup_hrtf(&hrtf), ZQENGINE_OK);
    ASSERT_STATUS(_zqengine_prepare_hrtf(broken.data(), static_cast<int32_t>(broken.size()), 96000, 1, &hrtf, nullptr),
                  ZQENGINE_ERR_BAD_HRTF_DATA);
  }
}

// ---- Direction vectors ----------------------------------------------------------

// The set carries each measured direction's unit vector, made as lookups
// make the wanted one, so candidate lookups give the same choices and the
// same distances, to the bit, as a set without them (which works them out
// from the angles).
TEST(HrtfDirections, SetCarriesEachUnitVectorAndLookupsAgreeWithoutThem) {
  // Six directions of 40 samples at 48000, three candidates per cell.
  PreparedSet set(make_bank(small_set(48000, 6, 40, 3)), 48000, 0);
  ASSERT_EQ(set.status(), ZQENGINE_OK);
  for (int32_t k = 0; k < set->hrir_count; ++k) {
    double expected[3];
    // Built the way lookups build the wanted direction's vector, so memcmp can demand identical
    // bits.
    _model_direction_vector(set->azimuths[k], set->elevations[k], expected);
    EXPECT_EQ(0, std::memcmp(set->direction_vectors + 3 * k, expected, sizeof expected)) << k;
  }
  // A copy with the vectors removed, so its lookups derive them from the angles.
  zqengine_hrtf_data without = *set;
  without.direction_vectors = nullptr;
  // A grid of 48 azimuths every 7.5 degrees and 15 elevations every 12.5 from -87.5 to 87.5; both
  // steps are exact in binary, so the repeated adds do not drift.
  for (double azimuth = 0.0; azimuth < 360.0; azimuth += 7.5) {
    for (double elevation = -87.5; elevation <= 87.5; elevation += 12.5) {
      int32_t with_indices[3] = {-1, -1, -1}, without_indices[3] = {-1, -1, -1};
      double with_distances[3] = {0, 0, 0}, without_distances[3] = {0, 0, 0};
      const int32_t found = _select_hrir_candidates(set.get(), azimuth, elevation, 3, with_indices, with_distances);
      ASSERT_EQ(found, _select_hrir_candidates(&without, azimuth, elevation, 3, without_indices, without_distances));
      for (int32_t i = 0; i < found; ++i) {
        EXPECT_EQ(with_indices[i], without_indices[i]) << azimuth << " " << elevation;
        // memcmp rather than ==, so the distances must agree to the bit.
        EXPECT_EQ(0, std::memcmp(&with_distances[i], &without_distances[i], sizeof(double)));
      }
    }
  }
}

// ---- Internal steps -----------------------------------------------------------

TEST(HrtfInternals, ResamplerThatCannotOpenIsOutOfMemory) {
  // libresample refuses a factor of 0 by returning null.
  std::vector<uint8_t> samples(4 * 16, 0);
  std::vector<float> left(16), right(16);
  float* left_table[] = {left.data()};
  float* right_table[] = {right.data()};
  // A factor (sixth argument) of 0 or -2 makes the resampler's open fail, which the call reports
  // as out of memory.
  EXPECT_STATUS(_resample_hrirs(samples.data(), 1, 16, 1.0f, 0, 0.0, 16, left_table, right_table),
                ZQENGINE_ERR_NO_MEMORY);
  EXPECT_STATUS(_resample_hrirs(samples.data(), 1, 16, 1.0f, 0, -2.0, 16, left_table, right_table),
                ZQENGINE_ERR_NO_MEMORY);
  // A NaN factor gives a processing error instead.
  EXPECT_STATUS(_resample_hrirs(samples.data(), 1, 16, 1.0f, 0, std::nan(""), 16, left_table, right_table),
                ZQENGINE_ERR_PROCESSING);
}

TEST(HrtfInternals, Bzip2RestoreEndsTruncatedStreamsAndCapsTheOutput) {
  std::vector<uint8_t> data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  const std::vector<uint8_t> stream = hrtf_bank::compress_bzip2(data);
  ASSERT_FALSE(stream.empty());
  uint8_t* output = nullptr;
  int64_t size = 0;

  // A cap equal to the restored size passes, so the cap is inclusive.
  ASSERT_STATUS(_bzip2_restore(stream.data(), static_cast<int64_t>(stream.size()), 100000, &output, &size),
                ZQENGINE_OK);
  ASSERT_EQ(size, 100000);
  EXPECT_EQ(0, std::memcmp(output, data.data(), data.size()));
  std::free(output);

  // One byte below it is refused as bad HRTF data, and the output is left null, so the caller has
  // nothing to free.
  EXPECT_STATUS(_bzip2_restore(stream.data(), static_cast<int64_t>(stream.size()), 99999, &output, &size),
                ZQENGINE_ERR_BAD_HRTF_DATA);
  EXPECT_EQ(output, nullptr);

  // Every cut of the stream ends as corrupt data (a cut stream keeps
  // answering "go on" without progress).
  for (size_t kept : {size_t{4}, size_t{10}, stream.size() / 3, stream.size() - 1}) {
    // The 1 MiB cap is above the data's size, so each failure comes from the cut, not from the
    // cap.
    EXPECT_STATUS(_bzip2_restore(stream.data(), static_cast<int64_t>(kept), 1 << 20, &output, &size),
                  ZQENGINE_ERR_CORRUPT_DATA)
        << kept;
    EXPECT_EQ(output, nullptr);
  }
}

// The single pass grows its output as the stream goes: a stream that
// restores to many times its own size comes out whole, and the cap still
// holds to the byte.
TEST(HrtfInternals, Bzip2RestoreGrowsItsOutputInOnePass) {
  std::vector<uint8_t> data(3 << 20);
  // 3 MiB in runs of 4096 equal bytes, which bzip2 shrinks far below a 64th of the data.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i / 4096) * 7);
  const std::vector<uint8_t> stream = hrtf_bank::compress_bzip2(data);
  ASSERT_FALSE(stream.empty());
  ASSERT_LT(stream.size() * 64, data.size());  // far beyond the first guess of the output size
  const int64_t size_of_data = static_cast<int64_t>(data.size());
  uint8_t* output = nullptr;
  int64_t size = 0;
  // Cap exactly the data size: the growing output must reach 3145728 bytes and stop there.
  ASSERT_EQ(_bzip2_restore(stream.data(), static_cast<int64_t>(stream.size()), size_of_data, &output, &size),
            ZQENGINE_OK);
  ASSERT_EQ(size, size_of_data);
  EXPECT_EQ(0, std::memcmp(output, data.data(), data.size()));
  std::free(output);
  // One byte lower is refused, so the cap holds even while the output grows.
  EXPECT_EQ(_bzip2_restore(stream.data(), static_cast<int64_t>(stream.size()), size_of_data - 1, &output, &size),
            ZQENGINE_ERR_BAD_HRTF_DATA);
  EXPECT_EQ(output, nullptr);
}

}  // namespace
