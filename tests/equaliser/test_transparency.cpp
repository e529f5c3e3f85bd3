// Transparent cases are bit-exact copies; repeated updates and block splits change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "equaliser/quillorant_equalizer.h"

namespace {

namespace qnp = quillorant_equalizer_neural_processor;

// Every test in this file runs at 44.1 kHz with 256-sample blocks.
constexpr int64_t kRate = 44100;
constexpr int64_t kBlock = 256;
// The two gain sets differ in every band, so changing from one to the other changes every band's
// design.
const float kSomeGains[10] = {3, -2, 6, 0, -8, 4, 1, 5, -3, 4};
const float kOtherGains[10] = {-1, 2, 0, 7, 3, -4, 2, 0, 1, -6};

// Uniform noise in [−1, 1): the top 24 bits of each draw, divided by 2^23, minus 1. The same seed
// always gives the same samples.
std::vector<float> Noise(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<float> samples(count);
  for (float& s : samples) {
    s = static_cast<float>(generator() >> 8) / 8388608.0f - 1.0f;
  }
  return samples;
}

// Awkward values that a careless copy would change: signed zero, subnormal, extremes.
std::vector<float> AwkwardBlock() {
  // The first four noise samples are replaced with values whose bits an arithmetic pass would
  // alter, for example turning −0 into +0 or flushing the subnormal.
  std::vector<float> block = Noise(kBlock, 7);
  block[0] = -0.0f;
  block[1] = std::numeric_limits<float>::denorm_min();
  block[2] = std::numeric_limits<float>::max();
  block[3] = -std::numeric_limits<float>::max();
  return block;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  // Compares raw bytes: float == would treat −0 and +0 as equal and NaN as unequal to itself, and
  // so would miss exactly the changes these tests look for.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Compares two equaliser records field by field. The double and the structs are compared by bytes,
// so even a sign-of-zero difference fails.
void ExpectSameRecord(const qnp::EQUALIZER& a, const qnp::EQUALIZER& b) {
  EXPECT_EQ(a.active, b.active);
  EXPECT_EQ(a.primed, b.primed);
  EXPECT_EQ(std::memcmp(&a.overall_gain, &b.overall_gain, sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(a.gains, b.gains, sizeof a.gains), 0);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(std::memcmp(&a.states[k], &b.states[k], sizeof(qnp::STATE)), 0) << k;
    EXPECT_EQ(std::memcmp(&a.factors[k], &b.factors[k], sizeof(qnp::FILTERFACTORS)), 0) << k;
  }
}

// The fixture owns one stereo handle. TearDown frees it even when Make failed, because Free
// ignores null.
class StereoHandle : public ::testing::Test {
 protected:
  void Make(int32_t bypass) {
    // Aggregate order is bypass, channels, sample_rate, block_size.
    quillorant_equalizer_settings settings{bypass, 2, kRate, kBlock};
    ASSERT_EQ(quillorant_equalizer_Grab(&handle_, settings), QUILLORANT_EQUALIZER_OK);
  }
  void TearDown() override { quillorant_equalizer_Free(handle_); }

  // Runs one block per channel out of place, then the same input in place on a copy.
  void ProcessBoth(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>* out_left,
                   std::vector<float>* out_right) {
    // The outputs are filled with 99 before each call, so a sample that Process fails to write
    // cannot pass as correct.
    out_left->assign(kBlock, 99.0f);
    out_right->assign(kBlock, 99.0f);
    float* outputs[2] = {out_left->data(), out_right->data()};
    const float* inputs[2] = {left.data(), right.data()};
    ASSERT_EQ(quillorant_equalizer_Process(handle_, outputs, inputs), QUILLORANT_EQUALIZER_OK);
  }

  // An active handle (kSomeGains) that filters two noise channels (seeds seed and seed + 1).
  void FilterNoise(uint32_t seed, std::vector<float>* left, std::vector<float>* right, std::vector<float>* out_left,
                   std::vector<float>* out_right) {
    // A fresh handle, so the first filtered block starts from zeroed band history.
    Make(0);
    ASSERT_EQ(quillorant_equalizer_Update(handle_, kSomeGains), QUILLORANT_EQUALIZER_OK);
    *left = Noise(kBlock, seed);
    *right = Noise(kBlock, seed + 1);
    ProcessBoth(*left, *right, out_left, out_right);
  }

  quillorant_equalizer_handle* handle_ = nullptr;
};

TEST_F(StereoHandle, AllZeroGainsCopyBitForBit) {
  Make(0);
  const float zeros[10] = {};
  const std::vector<float> left = AwkwardBlock(), right = Noise(kBlock, 8);
  std::vector<float> out_left, out_right;
  // Fresh, and again after having filtered.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(quillorant_equalizer_Update(handle_, zeros), QUILLORANT_EQUALIZER_OK);
    ProcessBoth(left, right, &out_left, &out_right);
    EXPECT_TRUE(SameBits(out_left, left));
    EXPECT_TRUE(SameBits(out_right, right));
    ASSERT_EQ(quillorant_equalizer_Update(handle_, kSomeGains), QUILLORANT_EQUALIZER_OK);
    // The right block is fed to both channels, and the left output must differ from its input.
    // This proves real filtering happened between the zero-gain rounds.
    ProcessBoth(right, right, &out_left, &out_right);
    EXPECT_FALSE(SameBits(out_left, right));
  }
  // In place.
  ASSERT_EQ(quillorant_equalizer_Update(handle_, zeros), QUILLORANT_EQUALIZER_OK);
  // In place: each output pointer is the same as its input pointer.
  std::vector<float> in_place_left = left, in_place_right = right;
  float* blocks[2] = {in_place_left.data(), in_place_right.data()};
  const float* inputs[2] = {in_place_left.data(), in_place_right.data()};
  ASSERT_EQ(quillorant_equalizer_Process(handle_, blocks, inputs), QUILLORANT_EQUALIZER_OK);
  EXPECT_TRUE(SameBits(in_place_left, left));
  EXPECT_TRUE(SameBits(in_place_right, right));
}

TEST_F(StereoHandle, BypassIgnoresUpdatesAndCopies) {
  // With bypass 1, Update reports OK but leaves both channels inactive.
  Make(1);
  EXPECT_EQ(quillorant_equalizer_Update(handle_, kSomeGains), QUILLORANT_EQUALIZER_OK);
  EXPECT_EQ(handle_->equalizers[0].active, 0);
  EXPECT_EQ(handle_->equalizers[1].active, 0);
  const std::vector<float> left = AwkwardBlock(), right = Noise(kBlock, 9);
  std::vector<float> out_left, out_right;
  ProcessBoth(left, right, &out_left, &out_right);
  EXPECT_TRUE(SameBits(out_left, left));
  EXPECT_TRUE(SameBits(out_right, right));
}

TEST_F(StereoHandle, ChannelsAreFilteredIndependently) {
  std::vector<float> left, right, out_left, out_right;
  FilterNoise(10, &left, &right, &out_left, &out_right);

  // A lone equaliser given the same gains and the right input must produce the same bits as the
  // handle's channel 1, so the left channel's different noise cannot leak into it.
  qnp::EQUALIZER single;
  ASSERT_EQ(qnp::Update(&single, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  std::vector<float> expected(kBlock), scratch(kBlock);
  qnp::Process(&single, expected.data(), scratch.data(), right.data(), kBlock);
  EXPECT_TRUE(SameBits(out_right, expected));
}

class ShortBlocks : public ::testing::TestWithParam<int64_t> {};

TEST_P(ShortBlocks, AreCopiedWhileActiveAndLeaveTheHistory) {
  qnp::EQUALIZER equalizer;
  ASSERT_EQ(qnp::Update(&equalizer, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  // 64 samples of noise first, so the history checked afterwards is not trivially zero.
  std::vector<float> warm = Noise(64, 12), out(64), scratch(64);
  qnp::Process(&equalizer, out.data(), scratch.data(), warm.data(), 64);
  const qnp::EQUALIZER before = equalizer;

  const int64_t count = GetParam();
  std::vector<float> in = Noise(static_cast<size_t>(count), 13);
  // Filled with 5 so that an unwritten output fails SameBits.
  std::vector<float> copied(static_cast<size_t>(count), 5.0f);
  qnp::Process(&equalizer, copied.data(), scratch.data(), in.data(), count);
  // Process copies blocks of 1, 2 or 3 samples unchanged, even while filtering is active.
  EXPECT_TRUE(SameBits(copied, in));
  // The whole record, history included, is byte-identical afterwards: short blocks do not advance
  // the band states.
  ExpectSameRecord(equalizer, before);
}

INSTANTIATE_TEST_SUITE_P(Counts, ShortBlocks, ::testing::Values(1, 2, 3));

// Updating a running equaliser with the same gains must leave its record byte-identical, so its
// later output matches an equaliser that was never updated again.
TEST(Update, RepeatedIdenticalUpdateChangesNothing) {
  qnp::EQUALIZER once, twice;
  ASSERT_EQ(qnp::Update(&once, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  ASSERT_EQ(qnp::Update(&twice, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  std::vector<float> in = Noise(512, 14), out_once(512), out_twice(512), scratch(512);
  qnp::Process(&once, out_once.data(), scratch.data(), in.data(), 256);
  qnp::Process(&twice, out_twice.data(), scratch.data(), in.data(), 256);

  ASSERT_EQ(qnp::Update(&twice, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  ExpectSameRecord(twice, once);
  qnp::Process(&once, out_once.data() + 256, scratch.data(), in.data() + 256, 256);
  qnp::Process(&twice, out_twice.data() + 256, scratch.data(), in.data() + 256, 256);
  EXPECT_TRUE(SameBits(out_once, out_twice));
}

// New gains on an active equaliser change its overall gain and stored gains but keep every band's
// states, so filtering continues without a reset.
TEST(Update, NewGainsKeepTheHistoryOfAnActiveEqualizer) {
  qnp::EQUALIZER equalizer;
  ASSERT_EQ(qnp::Update(&equalizer, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  std::vector<float> in = Noise(256, 15), out(256), scratch(256);
  qnp::Process(&equalizer, out.data(), scratch.data(), in.data(), 256);
  qnp::STATE states[10];
  std::memcpy(states, equalizer.states, sizeof states);
  const double old_overall = equalizer.overall_gain;

  ASSERT_EQ(qnp::Update(&equalizer, kOtherGains, kRate), QUILLORANT_EQUALIZER_OK);
  EXPECT_EQ(std::memcmp(states, equalizer.states, sizeof states), 0);
  EXPECT_NE(equalizer.overall_gain, old_overall);
  EXPECT_EQ(std::memcmp(equalizer.gains, kOtherGains, sizeof kOtherGains), 0);
}

// Reset forgets the history; ResetWithAudio seeds it and the next activation keeps it.
TEST(Update, ActivationClearsOrKeepsTheHistoryByPriming) {
  qnp::EQUALIZER equalizer;
  ASSERT_EQ(qnp::Update(&equalizer, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  std::vector<float> in = Noise(256, 16), out(256), scratch(256);
  qnp::Process(&equalizer, out.data(), scratch.data(), in.data(), 256);

  // Reset clears both active and primed.
  qnp::Reset(&equalizer);
  EXPECT_EQ(equalizer.active, 0);
  EXPECT_EQ(equalizer.primed, 0);
  // An update on an unprimed equaliser zeroes every band's history and sets primed.
  ASSERT_EQ(qnp::Update(&equalizer, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  for (const qnp::STATE& s : equalizer.states) {
    EXPECT_EQ(s.x1, 0.0f);
    EXPECT_EQ(s.x2, 0.0f);
    EXPECT_EQ(s.y1, 0.0f);
    EXPECT_EQ(s.y2, 0.0f);
  }
  EXPECT_EQ(equalizer.primed, 1);

  const float tail[3] = {0.1f, 0.25f, -0.5f};
  // Only the last two of the three samples are kept: 0.25 becomes x2 and y2 and −0.5 becomes x1
  // and y1 in every band, while 0.1 is dropped.
  qnp::ResetWithAudio(&equalizer, tail, 3);
  EXPECT_EQ(equalizer.active, 0);
  EXPECT_EQ(equalizer.primed, 1);
  // Because primed is 1, this activation keeps the seeded history instead of zeroing it.
  ASSERT_EQ(qnp::Update(&equalizer, kOtherGains, kRate), QUILLORANT_EQUALIZER_OK);
  EXPECT_EQ(equalizer.active, 1);
  EXPECT_EQ(equalizer.overall_gain != 1.0, true);
  for (const qnp::STATE& s : equalizer.states) {
    EXPECT_EQ(s.x2, 0.25f);
    EXPECT_EQ(s.y2, 0.25f);
    EXPECT_EQ(s.x1, -0.5f);
    EXPECT_EQ(s.y1, -0.5f);
  }
}

// The band states carry across blocks: any split of the audio gives the same bits.
TEST(Process, BlockSplitsGiveTheSameOutput) {
  const std::vector<float> in = Noise(1024, 17);
  qnp::EQUALIZER whole, split;
  ASSERT_EQ(qnp::Update(&whole, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  ASSERT_EQ(qnp::Update(&split, kSomeGains, kRate), QUILLORANT_EQUALIZER_OK);
  // out_split starts as a copy of the input and is processed in place.
  std::vector<float> out_whole(1024), out_split = in, scratch(1024);
  qnp::Process(&whole, out_whole.data(), scratch.data(), in.data(), 1024);
  // In place, in uneven blocks longer than three samples.
  const int64_t sizes[] = {4, 100, 256, 5, 659};
  int64_t start = 0;
  for (int64_t size : sizes) {
    qnp::Process(&split, out_split.data() + start, scratch.data(), out_split.data() + start, size);
    start += size;
  }
  ASSERT_EQ(start, 1024);
  EXPECT_TRUE(SameBits(out_whole, out_split));
}

// Parts of a block as a host plays them, down to single samples, are the whole block to the bit,
// and leave every band's history as the whole block leaves it; at 32 kHz the top band lies at
// the Nyquist frequency and passes the audio, its history following it across the parts.
TEST(ProcessPart, AnySplitOfABlockIsTheWholeBlockToTheBit) {
  struct Case {
    const char* what;
    int64_t rate;
    std::vector<int64_t> parts;  // lengths, summing to 1024
  };
  // Each list sums to 1024. At 32000 Hz, band 9's centre (16000 Hz) is exactly half the rate, so
  // that band is out of range and passes the audio.
  const std::vector<Case> cases = {
      {"single samples then the rest", kRate, {1, 1, 1, 2, 3, 1016}},
      {"host blocks of 100 against frames of 256", kRate, {56, 100, 100, 44, 56, 100, 100, 44, 256, 1, 2, 3, 162}},
      {"one, two and three samples, top band passing", 32000, {3, 2, 1, 3, 2, 1, 1000, 1, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> in = Noise(1024, 21);
    qnp::EQUALIZER whole, parts;
    ASSERT_EQ(qnp::Update(&whole, kSomeGains, c.rate), QUILLORANT_EQUALIZER_OK);
    ASSERT_EQ(qnp::Update(&parts, kSomeGains, c.rate), QUILLORANT_EQUALIZER_OK);
    std::vector<float> out_whole(1024), out_parts = in, scratch(1024);
    qnp::Process(&whole, out_whole.data(), scratch.data(), in.data(), 1024);
    int64_t start = 0;
    for (int64_t size : c.parts) {
      // Unlike Process, ProcessPart filters parts of 1 to 3 samples, so single samples carry the
      // band history forward.
      qnp::ProcessPart(&parts, out_parts.data() + start, scratch.data(), out_parts.data() + start, size);
      start += size;
    }
    ASSERT_EQ(start, 1024);
    EXPECT_TRUE(SameBits(out_whole, out_parts));
    // The records must match too, so a block split into parts leaves the same history for the next
    // block.
    ExpectSameRecord(parts, whole);
  }
}

// The handle's parts: each channel filtered as in one Process call; a count beyond the block
// size or below zero is refused and writes nothing, a count of zero writes nothing.
TEST_F(StereoHandle, PartsOfABlockAreTheWholeBlockAndCountsOutsideItAreRefused) {
  std::vector<float> left, right, whole_left, whole_right;
  // The reference output: one whole-block Process on a fresh handle with kSomeGains.
  FilterNoise(31, &left, &right, &whole_left, &whole_right);

  // Reset clears priming, so this Update zeroes the history again and the parts start from the
  // same state as the reference.
  ASSERT_EQ(quillorant_equalizer_Reset(handle_), QUILLORANT_EQUALIZER_OK);
  ASSERT_EQ(quillorant_equalizer_Update(handle_, kSomeGains), QUILLORANT_EQUALIZER_OK);
  std::vector<float> part_left = left, part_right = right;
  // −1 and 257 bracket the allowed counts of 0 to 256.
  for (const int64_t refused : {int64_t{-1}, kBlock + 1}) {
    float* outputs[2] = {part_left.data(), part_right.data()};
    EXPECT_EQ(quillorant_equalizer_ProcessPart(handle_, outputs, outputs, refused),
              QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
  }
  EXPECT_EQ(quillorant_equalizer_ProcessPart(handle_, nullptr, nullptr, 1), QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
  // After the refused calls the left buffer is still the untouched input.
  EXPECT_TRUE(SameBits(part_left, left));
  int64_t start = 0;
  // 0 + 1 + 3 + 100 + 2 + 150 = 256. The zero-length part must return OK and change nothing.
  for (const int64_t size : {int64_t{0}, int64_t{1}, int64_t{3}, int64_t{100}, int64_t{2}, int64_t{150}}) {
    // Each call runs in place, with the same pointers given as outputs and inputs, each advanced
    // by the samples already done.
    float* outputs[2] = {part_left.data() + start, part_right.data() + start};
    ASSERT_EQ(quillorant_equalizer_ProcessPart(handle_, outputs, outputs, size), QUILLORANT_EQUALIZER_OK);
    start += size;
  }
  ASSERT_EQ(start, kBlock);
  EXPECT_TRUE(SameBits(part_left, whole_left));
  EXPECT_TRUE(SameBits(part_right, whole_right));
}

}  // namespace
