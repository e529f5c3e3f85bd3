// Gathering the next block's static part ahead (_zqengine_advance_support):
// the state follows the blocks, each call gathers its share of the present
// partitions, and the static part's block spectrum S5 is the same to the bit
// however many calls come between blocks, through flushes, set-ups, a gain
// of zero and a block submitted twice; refusals come after the checks.
#include "test_work_area_support.h"

#include "engine_status_assertions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine_test::noise;
using engine_test::place_static_part;
using engine_test::PreparedWorkArea;
using engine_test::room_config;

constexpr int32_t kBlock = 256;
constexpr int32_t kPartitions = 40;

// A static part over every partition except the forward-time partitions
// listed in `silent`.
void place_response(zqengine_work_area& work, const std::vector<int32_t>& silent, unsigned seed) {
  std::vector<float> left = noise(kPartitions * kBlock, seed), right = noise(kPartitions * kBlock, seed + 1);
  for (int32_t k : silent) {
    std::fill(left.begin() + k * kBlock, left.begin() + (k + 1) * kBlock, 0.0f);
    std::fill(right.begin() + k * kBlock, right.begin() + (k + 1) * kBlock, 0.0f);
  }
  place_static_part(work, left, right);
}

size_t frame_bytes() { return sizeof(zqengine_complex) * 2 * kBlock; }

TEST(SupportAhead, StateFollowsTheBlocks) {
  PreparedWorkArea prepared(room_config(kBlock, kPartitions * kBlock), 256);
  ASSERT_EQ(prepared.status, ZQENGINE_OK);
  zqengine_config& cfg = prepared.cfg;
  zqengine_work_area& w = prepared.work;
  place_response(w, {}, 1);
  const std::vector<float> input = noise(kBlock, 3);
  EXPECT_EQ(w.support_ahead_state, ZQENGINE_AHEAD_NONE);

  ASSERT_STATUS(_zqengine_advance_support(&cfg, &w, 4), ZQENGINE_OK);  // nothing to gather before a block
  EXPECT_EQ(w.support_ahead_next, 0);
  ASSERT_STATUS(_zqengine_submit_idata(&cfg, &w, input.data()), ZQENGINE_OK);
  EXPECT_EQ(w.support_ahead_state, ZQENGINE_AHEAD_NONE);
  ASSERT_STATUS(_zqengine_produce_support(&cfg, &w), ZQENGINE_OK);
  EXPECT_EQ(w.support_ahead_state, ZQENGINE_AHEAD_GATHERING);
  EXPECT_EQ(w.support_ahead_present, kPartitions - 1);  // every partition but the newest's
  ASSERT_STATUS(_zqengine_advance_support(&cfg, &w, 4), ZQENGINE_OK);
  EXPECT_EQ(w.support_ahead_next, 10);
  ASSERT_STATUS(_zqengine_submit_idata(&cfg, &w, input.data()), ZQENGINE_OK);
  EXPECT_EQ(w.support_ahead_state, ZQENGINE_AHEAD_READY);
  ASSERT_STATUS(_zqengine_advance_support(&cfg, &w, 4), ZQENGINE_OK);  // the block is in: too late to gather for it
  EXPECT_EQ(w.support_ahead_next, 10);
  ASSERT_STATUS(_zqengine_submit_idata(&cfg, &w, input.data()), ZQENGINE_OK);  // a second block before its support
  EXPECT_EQ(w.support_ahead_state, ZQENGINE_AHEAD_NONE);
  ASSERT_STATUS(_zqengine_produce_support(&cfg, &w), ZQENGINE_OK);
  ASSERT_STATUS(_zqengine_advance_support(&cfg, &w, 1), ZQENGINE_OK);
  EXPECT_EQ(w.support_ahead_next, kPartitions - 1);
  ASSERT_STATUS(_zqengine_flush_source(&cfg, &w), ZQENGINE_OK);
  EXPECT_EQ(w.support_ahead_state, ZQENGINE_AHEAD_NONE);
  EXPECT_EQ(w.support_ahead_next, 0);
}

// Each call gathers ceil(present / slices) present partitions in increasing
// stored order and stops before the last stored partition; calls beyond
// that change nothing.
TEST(SupportAhead, EachCallGathersItsShareOfThePresentPartitions) {
  struct share_case {
    const char* what;
    std::vector<int32_t> silent;  // forward-time partitions without content
    int32_t slices;
  };
  const share_case table[] = {
      {"all present, one slice", {}, 1},
      {"all present, four slices", {}, 4},
      {"all present, as many slices as partitions", {}, kPartitions - 1},
      {"all present, more slices than partitions", {}, 3 * kPartitions},
      {"gaps, three slices", {0, 1, 2, 7, 8, 20, 33, 39}, 3},
      {"gaps, seven slices", {5, 6, 7, 8, 9, 10, 11, 12}, 7},
      {"only the newest partition present",
       [] {
         std::vector<int32_t> all;
         for (int32_t k = 1; k < kPartitions; ++k) all.push_back(k);
         return all;
       }(),
       4},
  };
  for (const auto& row : table) {
    PreparedWorkArea prepared(room_config(kBlock, kPartitions * kBlock), 256);
    ASSERT_EQ(prepared.status, ZQENGINE_OK);
    zqengine_work_area& w = prepared.work;
    place_response(w, row.silent, 5);
    const std::vector<float> input = noise(kBlock, 6);
    ASSERT_STATUS(_zqengine_submit_idata(&prepared.cfg, &w, input.data()), ZQENGINE_OK);
    ASSERT_STATUS(_zqengine_produce_support(&prepared.cfg, &w), ZQENGINE_OK);

    // Present stored partitions among 0..P-2 (stored j is forward-time P-1-j).
    std::vector<int32_t> present;
    for (int32_t j = 0; j + 1 < kPartitions; ++j) {
      if (w.support_present[kPartitions - 1 - j] != 0) present.push_back(j);
    }
    ASSERT_EQ(w.support_ahead_present, static_cast<int32_t>(present.size())) << row.what;
    const int32_t share = (static_cast<int32_t>(present.size()) + row.slices - 1) / row.slices;
    size_t gathered = 0;
    for (int32_t call = 0; call < row.slices + 2; ++call) {
      ASSERT_STATUS(_zqengine_advance_support(&prepared.cfg, &w, row.slices), ZQENGINE_OK);
      gathered = std::min(present.size(), gathered + static_cast<size_t>(share));
      const int32_t expected = gathered < present.size() ? present[gathered] : kPartitions - 1;
      ASSERT_EQ(w.support_ahead_next, expected) << row.what << ", call " << call;
    }
  }
}

// One step of a block sequence, done the same way with and without
// gathering ahead.
enum class step { block, flush, set_up, submit_twice, gain_zero, gain_back };

struct sequence_case {
  const char* what;
  int32_t slices;
  // Calls between blocks: slices, except every `fewer_every`-th block gets
  // half of them and every `more_every`-th twice as many (0: never).
  int32_t fewer_every, more_every;
};

// Submit (twice when asked), support and the S5 it leaves, for one block;
// with calls > 0 also one advance between submit and support (which must do
// nothing) and `calls` after the support.
std::vector<float> run_block(PreparedWorkArea& p, const float* input, int32_t slices, int32_t calls, bool twice,
                             int32_t* failures) {
  zqengine_work_area& w = p.work;
  if (twice) *failures += _zqengine_submit_idata(&p.cfg, &w, input) != ZQENGINE_OK;
  *failures += _zqengine_submit_idata(&p.cfg, &w, input) != ZQENGINE_OK;
  if (calls > 0) *failures += _zqengine_advance_support(&p.cfg, &w, slices) != ZQENGINE_OK;
  *failures += _zqengine_produce_support(&p.cfg, &w) != ZQENGINE_OK;
  const float* s5_floats = w.scratch_spectra[5][0];
  std::vector<float> s5(s5_floats, s5_floats + 4 * kBlock);
  for (int32_t c = 0; c < calls; ++c) *failures += _zqengine_advance_support(&p.cfg, &w, slices) != ZQENGINE_OK;
  return s5;
}

TEST(SupportAhead, StaticPartIsTheSameToTheBitWithAnyGathering) {
  const sequence_case table[] = {
      {"one slice", 1, 0, 0},
      {"two slices", 2, 0, 0},
      {"three slices, some blocks with fewer calls", 3, 4, 0},
      {"seven slices, some blocks with more calls", 7, 0, 5},
      {"one slice per present partition", kPartitions - 1, 3, 7},
      {"as many slices as partitions", kPartitions, 0, 0},
      {"far more slices than partitions", 5 * kPartitions, 2, 0},
  };
  // Every kind of step, spread over more blocks than the delay line holds.
  std::vector<step> steps(3 * kPartitions, step::block);
  steps[17] = step::gain_zero;
  steps[19] = step::gain_back;
  steps[45] = step::submit_twice;
  steps[60] = step::flush;
  steps[85] = step::set_up;
  const std::vector<float> input = noise(static_cast<size_t>(kBlock) * 16, 11);
  // Set-up builds from a set with a measured direction near every image.
  engine_test::SyntheticHrtf everywhere(48000, 256, engine_test::SyntheticHrtf::grid(30.0, {-60, -30, 0, 30, 60}));
  for (const auto& row : table) {
    PreparedWorkArea plain(room_config(kBlock, kPartitions * kBlock), 256);
    PreparedWorkArea ahead(room_config(kBlock, kPartitions * kBlock), 256);
    ASSERT_EQ(plain.status, ZQENGINE_OK);
    ASSERT_EQ(ahead.status, ZQENGINE_OK);
    for (PreparedWorkArea* p : {&plain, &ahead}) {
      place_response(p->work, {3, 4, 30}, 13);
      p->cfg.support_gain = 0.75;
    }
    int32_t failures = 0;
    float peak = 0.0f;
    for (size_t b = 0; b < steps.size(); ++b) {
      const float* block = input.data() + (b % 16) * kBlock;
      bool twice = false;
      switch (steps[b]) {
        case step::flush:
          for (PreparedWorkArea* p : {&plain, &ahead})
            failures += _zqengine_flush_source(&p->cfg, &p->work) != ZQENGINE_OK;
          break;
        case step::set_up:
          // A new static part (as a set-up builds one), other silent partitions.
          for (PreparedWorkArea* p : {&plain, &ahead}) {
            failures += _zqengine_setup_source(&p->cfg, &p->work, everywhere.get(), nullptr, 0) != ZQENGINE_OK;
            place_response(p->work, {0, 10, 11, 12}, 17);
          }
          break;
        case step::gain_zero:
          plain.cfg.support_gain = ahead.cfg.support_gain = 0.0;
          break;
        case step::gain_back:
          plain.cfg.support_gain = ahead.cfg.support_gain = 1.25;
          break;
        case step::submit_twice:
          twice = true;
          break;
        case step::block:
          break;
      }
      int32_t calls = row.slices;
      if (row.fewer_every > 0 && b % row.fewer_every == 0) calls = row.slices / 2;
      if (row.more_every > 0 && b % row.more_every == 0) calls = 2 * row.slices;
      const auto expected = run_block(plain, block, row.slices, 0, twice, &failures);
      const auto gathered = run_block(ahead, block, row.slices, calls, twice, &failures);
      ASSERT_EQ(0, std::memcmp(expected.data(), gathered.data(), frame_bytes())) << row.what << ", block " << b;
      for (float v : expected) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_EQ(failures, 0) << row.what;
    EXPECT_GT(peak, 1.0f) << row.what << ": the static part was heard";
  }
}

TEST(SupportAhead, RefusalsComeAfterTheChecksAndFreeFieldHasNothingToGather) {
  PreparedWorkArea prepared(room_config(kBlock, kPartitions * kBlock), 256);
  ASSERT_EQ(prepared.status, ZQENGINE_OK);
  zqengine_config& cfg = prepared.cfg;
  zqengine_work_area& w = prepared.work;
  EXPECT_STATUS(_zqengine_advance_support(nullptr, &w, 1), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_advance_support(&cfg, nullptr, 1), ZQENGINE_ERR_NULL_ARGUMENT);
  EXPECT_STATUS(_zqengine_advance_support(&cfg, &w, 0), ZQENGINE_ERR_CONFIG_RANGE);
  EXPECT_STATUS(_zqengine_advance_support(&cfg, &w, -3), ZQENGINE_ERR_CONFIG_RANGE);
  zqengine_config other = cfg;
  other.block_size = 2 * kBlock;
  EXPECT_STATUS(_zqengine_advance_support(&other, &w, 0), ZQENGINE_ERR_WORK_AREA_MISMATCH);
  other = cfg;
  other.support_gain = std::nan("");
  EXPECT_STATUS(_zqengine_advance_support(&other, &w, 1), ZQENGINE_ERR_NAN);
  zqengine_work_area unprepared;
  std::memset(&unprepared, 0, sizeof unprepared);
  EXPECT_STATUS(_zqengine_advance_support(&cfg, &unprepared, 1), ZQENGINE_ERR_WORK_AREA_NOT_READY);

  zqengine_config free_field = room_config(kBlock, 4 * kBlock);
  free_field.room_mode = 0;
  PreparedWorkArea direct(free_field, 512);
  ASSERT_EQ(direct.status, ZQENGINE_OK);
  const std::vector<float> input = noise(kBlock, 19);
  ASSERT_STATUS(_zqengine_submit_idata(&direct.cfg, &direct.work, input.data()), ZQENGINE_OK);
  ASSERT_STATUS(_zqengine_produce_support(&direct.cfg, &direct.work), ZQENGINE_OK);
  const zqengine_work_area before = direct.work;
  EXPECT_STATUS(_zqengine_advance_support(&direct.cfg, &direct.work, 2), ZQENGINE_OK);
  EXPECT_EQ(0, std::memcmp(&before, &direct.work, sizeof before));
}

}  // namespace
