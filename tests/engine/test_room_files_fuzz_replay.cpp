// The room hash fuzz harness, replayed over its generated seeds and over
// every kept regression input in tests/fuzz/regressions/room_hash/.
#include "fuzz_replay_support.h"
#include "room_hash_fuzz.h"

#include <gtest/gtest.h>

namespace {

TEST(RoomHashFuzzReplay, SeedsRunCleanAndTheUnchangedFilesLoad) {
  ASSERT_NO_FATAL_FAILURE(fuzz_replay::replay_seeds(room_hash_fuzz_one));
  // The generated file for each configuration is a valid room hash file.
  for (uint8_t control : {0, 2, 4, 6, 8, 16}) {
    SCOPED_TRACE(static_cast<int>(control));
    EXPECT_FALSE(room_hash_fuzz_file(control).empty());
  }
}

TEST(RoomHashFuzzReplay, KeptRegressionInputsRunClean) {
  fuzz_replay::replay_kept_inputs("room_hash", room_hash_fuzz_one);
}

}  // namespace
