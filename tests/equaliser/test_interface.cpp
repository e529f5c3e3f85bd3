// Procedural layer: creation checks, refusals and the handle's layout.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "equaliser/quillorant_equalizer.h"

namespace {

// Builds the settings by naming each field, so these tests do not depend on the order of the
// struct's members.
quillorant_equalizer_settings Settings(int32_t bypass, int64_t channels, int64_t sample_rate, int64_t block_size) {
  quillorant_equalizer_settings s;
  s.bypass = bypass;
  s.channels = channels;
  s.sample_rate = sample_rate;
  s.block_size = block_size;
  return s;
}

// One refused configuration, with the status Grab must return for it.
struct RefusedSettings {
  const char* name;
  quillorant_equalizer_settings settings;
  int status;
};

void PrintTo(const RefusedSettings& c, std::ostream* os) { *os << c.name; }

class GrabRefuses : public ::testing::TestWithParam<RefusedSettings> {};

TEST_P(GrabRefuses, LeavesTheHandleUntouched) {
  // The sentinel is never dereferenced. It only shows whether Grab wrote to the out-parameter
  // despite refusing.
  auto* sentinel = reinterpret_cast<quillorant_equalizer_handle*>(0x1234);
  quillorant_equalizer_handle* handle = sentinel;
  EXPECT_EQ(quillorant_equalizer_Grab(&handle, GetParam().settings), GetParam().status);
  EXPECT_EQ(handle, sentinel);
}

// Zero or negative channels, rate or block size are invalid arguments. INT64_MAX channels or block
// size are valid in sign but cannot be allocated, and must give NO_MEMORY with the handle
// untouched, so the size arithmetic must not wrap to a small request that succeeds.
INSTANTIATE_TEST_SUITE_P(
    Settings, GrabRefuses,
    ::testing::Values(
        RefusedSettings{"zero_channels", Settings(0, 0, 44100, 256), QUILLORANT_EQUALIZER_INVALID_ARGUMENT},
        RefusedSettings{"negative_channels", Settings(0, -2, 44100, 256), QUILLORANT_EQUALIZER_INVALID_ARGUMENT},
        RefusedSettings{"zero_sample_rate", Settings(0, 2, 0, 256), QUILLORANT_EQUALIZER_INVALID_ARGUMENT},
        RefusedSettings{"negative_sample_rate", Settings(0, 2, -44100, 256), QUILLORANT_EQUALIZER_INVALID_ARGUMENT},
        RefusedSettings{"zero_block", Settings(0, 2, 44100, 0), QUILLORANT_EQUALIZER_INVALID_ARGUMENT},
        RefusedSettings{"negative_block", Settings(0, 2, 44100, -1), QUILLORANT_EQUALIZER_INVALID_ARGUMENT},
        RefusedSettings{"channels_beyond_memory", Settings(0, INT64_MAX, 44100, 256), QUILLORANT_EQUALIZER_NO_MEMORY},
        RefusedSettings{"block_beyond_memory", Settings(0, 2, 44100, INT64_MAX), QUILLORANT_EQUALIZER_NO_MEMORY}),
    [](const ::testing::TestParamInfo<RefusedSettings>& info) { return info.param.name; });

TEST(Grab, RefusesANullHandleArgument) {
  // With no place to write the handle, Grab refuses even valid settings.
  EXPECT_EQ(quillorant_equalizer_Grab(nullptr, Settings(0, 2, 44100, 256)), QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
}

TEST(Grab, MakesInactiveChannelsWithTheGivenSettings) {
  quillorant_equalizer_handle* handle = nullptr;
  // Bypass 1, three channels, 48 kHz and 512-sample blocks are all distinct, so a swapped field
  // would show in the checks below.
  ASSERT_EQ(quillorant_equalizer_Grab(&handle, Settings(1, 3, 48000, 512)), QUILLORANT_EQUALIZER_OK);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->settings.bypass, 1);
  EXPECT_EQ(handle->settings.channels, 3);
  EXPECT_EQ(handle->settings.sample_rate, 48000);
  EXPECT_EQ(handle->settings.block_size, 512);
  // One equaliser record per channel and a scratch buffer both exist right after Grab, before any
  // Update.
  ASSERT_NE(handle->equalizers, nullptr);
  ASSERT_NE(handle->scratch, nullptr);
  // Each channel starts with active and primed both 0; only an Update changes this.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(handle->equalizers[c].active, 0);
    EXPECT_EQ(handle->equalizers[c].primed, 0);
  }
  // Each successful Grab here is paired with Free.
  quillorant_equalizer_Free(handle);
}

TEST(Calls, RefuseNullArguments) {
  // Valid finite gains, so a refusal can only come from the null handle or block lists.
  const float gains[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  float block[4] = {};
  float* outputs[1] = {block};
  const float* inputs[1] = {block};
  EXPECT_EQ(quillorant_equalizer_Reset(nullptr), QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
  EXPECT_EQ(quillorant_equalizer_Update(nullptr, gains), QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
  EXPECT_EQ(quillorant_equalizer_Process(nullptr, outputs, inputs), QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
  // Free returns no status; with a null handle it must simply return without crashing.
  quillorant_equalizer_Free(nullptr);  // ignored

  quillorant_equalizer_handle* handle = nullptr;
  // One channel and a block of 4, matching the one-pointer lists and the four-sample block above.
  ASSERT_EQ(quillorant_equalizer_Grab(&handle, Settings(0, 1, 44100, 4)), QUILLORANT_EQUALIZER_OK);
  EXPECT_EQ(quillorant_equalizer_Update(handle, nullptr), QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
  EXPECT_EQ(quillorant_equalizer_Process(handle, nullptr, inputs), QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
  EXPECT_EQ(quillorant_equalizer_Process(handle, outputs, nullptr), QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
  quillorant_equalizer_Free(handle);
}

// A null block in the channel list refuses the whole call before any channel is written.
TEST(Process, ANullChannelBlockWritesNothing) {
  quillorant_equalizer_handle* handle = nullptr;
  ASSERT_EQ(quillorant_equalizer_Grab(&handle, Settings(0, 2, 44100, 8)), QUILLORANT_EQUALIZER_OK);
  // The outputs are filled with −7 so that any sample Process writes shows up.
  std::vector<float> in(8, 0.5f), out(8, -7.0f);
  float* outputs[2] = {out.data(), nullptr};
  const float* inputs[2] = {in.data(), in.data()};
  // Channel 0's pointers are valid and come first, so the refusal proves every channel's pointers
  // are checked before channel 0 is filtered.
  EXPECT_EQ(quillorant_equalizer_Process(handle, outputs, inputs), QUILLORANT_EQUALIZER_INVALID_ARGUMENT);
  for (float v : out) EXPECT_EQ(v, -7.0f);
  quillorant_equalizer_Free(handle);
}

// Get returns the address of the constant table itself, not a copy.
TEST(Table, CarriesTheFixedRangesAndWeights) {
  const quillorant_equalizer_neural_10bands44p1k::PARAMETERS* table = nullptr;
  quillorant_equalizer_neural_10bands44p1k::Get(&table);
  ASSERT_EQ(table, &quillorant_equalizer_neural_10bands44p1k::constantparameters);
  const double output_minimum[10] = {-17.4019832, -22.3205778, -22.4259964, -22.4832619, -22.0645272,
                                     -22.2274294, -22.3514356, -22.3486003, -21.0444409, -14.4877195};
  const double output_maximum[10] = {17.1063121, 22.3205778, 22.4259964, 22.4832619, 22.0645272,
                                     22.2274294, 22.48714,   22.3486003, 20.9285333, 14.6779507};
  for (int k = 0; k < 10; ++k) {
    // Every input range is ±12 dB; gains outside it are extrapolated by CorrectGains.
    EXPECT_EQ(table->input_minimum[k], -12.0);
    EXPECT_EQ(table->input_maximum[k], 12.0);
    // Exact equality holds because both sides are written with the same decimal text and so round
    // to the same double.
    EXPECT_EQ(table->output_minimum[k], output_minimum[k]);
    EXPECT_EQ(table->output_maximum[k], output_maximum[k]);
  }
  // Only the first row of each weight matrix and the first entry of each bias are sampled.
  const double w1_row0[4] = {-0.22663, 0.0493885, -0.00263614, 0.00336055};
  const double w2_row0[4] = {-4.56897, 0.513144, -0.109075, 0.251148};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(table->w1[0][k], w1_row0[k]);
    EXPECT_EQ(table->w2[0][k], w2_row0[k]);
  }
  EXPECT_EQ(table->b1[0], 0.000431969);
  EXPECT_EQ(table->b2[0], 0.0100162);
  // The layout is the flat 470-double order.
  using quillorant_equalizer_neural_10bands44p1k::PARAMETERS;
  // The four ranges of 10 take doubles 0–39; w1 and w2 take 200 each, b1 takes 20 and b2 the last
  // 10, 470 in all. The struct must have no padding between fields, so it can be read as one flat
  // array.
  EXPECT_EQ(offsetof(PARAMETERS, w1), 40 * sizeof(double));
  EXPECT_EQ(offsetof(PARAMETERS, w2), 240 * sizeof(double));
  EXPECT_EQ(offsetof(PARAMETERS, b1), 440 * sizeof(double));
  EXPECT_EQ(offsetof(PARAMETERS, b2), 460 * sizeof(double));
}

}  // namespace
