// The HRTF preparation fuzz harness, replayed in the ordinary (and the
// sanitizer) build over its generated seeds and over every kept regression
// input in tests/fuzz/regressions/hrtf_prepare/. The harness traps on any
// broken promise, so a passing replay means no finding reproduces.
#include "fuzz_seeds.h"
#include "hrtf_prepare_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(HrtfFuzzReplay, SeedsRunCleanAndPrepareWhereValid) {
  const std::vector<fuzz_seed> seeds = fuzz_seed_inputs();
  ASSERT_GE(seeds.size(), 10u);
  for (const fuzz_seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    hrtf_prepare_fuzz_one(seed.bytes.data(), seed.bytes.size());
  }
}

TEST(HrtfFuzzReplay, KeptRegressionInputsRunClean) {
  const std::filesystem::path folder = std::filesystem::path(SONARITH_FUZZ_REGRESSIONS) / "hrtf_prepare";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  std::vector<fuzz_seed> kept;
  std::string error;
  ASSERT_TRUE(fuzz_read_kept_inputs(folder.string(), kept, error)) << error;
  ASSERT_FALSE(kept.empty());
  for (const fuzz_seed& input : kept) {
    SCOPED_TRACE(input.name);
    hrtf_prepare_fuzz_one(input.bytes.data(), input.bytes.size());
  }
}

TEST(HrtfFuzzReplay, HexReaderTakesCommentsAndRefusesJunk) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(fuzz_read_hex("# a comment\n0a FF\t10 # trailing\n", bytes, error)) << error;
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0a, 0xff, 0x10}));
  EXPECT_FALSE(fuzz_read_hex("0a f", bytes, error));
  EXPECT_FALSE(fuzz_read_hex("0g", bytes, error));
}

}  // namespace
