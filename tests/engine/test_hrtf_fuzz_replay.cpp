// The HRTF preparation fuzz harness, replayed over its generated seeds and
// over every kept regression input in tests/fuzz/regressions/hrtf_prepare/.
#include "fuzz_replay_support.h"
#include "hrtf_prepare_fuzz.h"

#include <gtest/gtest.h>

namespace {

TEST(HrtfFuzzReplay, SeedsRunCleanAndPrepareWhereValid) { fuzz_replay::replay_seeds(hrtf_prepare_fuzz_one); }

TEST(HrtfFuzzReplay, KeptRegressionInputsRunClean) {
  fuzz_replay::replay_kept_inputs("hrtf_prepare", hrtf_prepare_fuzz_one);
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
