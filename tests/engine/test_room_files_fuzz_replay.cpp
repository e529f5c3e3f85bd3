// The room hash fuzz harness, replayed in the ordinary (and the sanitizer)
// build over its generated seeds and over every kept regression input in
// tests/fuzz/regressions/room_hash/. The harness traps on any broken
// promise, so a passing replay means no finding reproduces.
#include "fuzz_seeds.h"
#include "room_hash_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(RoomHashFuzzReplay, SeedsRunCleanAndTheUnchangedFilesLoad) {
  const std::vector<fuzz_seed> seeds = fuzz_seed_inputs();
  ASSERT_GE(seeds.size(), 10u);
  for (const fuzz_seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    room_hash_fuzz_one(seed.bytes.data(), seed.bytes.size());
  }
  // The generated file for each configuration is a valid room hash file.
  for (uint8_t control : {0, 2, 4, 6, 8, 16}) {
    SCOPED_TRACE(static_cast<int>(control));
    EXPECT_FALSE(room_hash_fuzz_file(control).empty());
  }
}

TEST(RoomHashFuzzReplay, KeptRegressionInputsRunClean) {
  const std::filesystem::path folder = std::filesystem::path(SONARITH_FUZZ_REGRESSIONS) / "room_hash";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  std::vector<fuzz_seed> kept;
  std::string error;
  ASSERT_TRUE(fuzz_read_kept_inputs(folder.string(), kept, error)) << error;
  ASSERT_FALSE(kept.empty());
  for (const fuzz_seed& input : kept) {
    SCOPED_TRACE(input.name);
    room_hash_fuzz_one(input.bytes.data(), input.bytes.size());
  }
}

}  // namespace
