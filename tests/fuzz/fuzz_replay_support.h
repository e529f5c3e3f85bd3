// Replays a fuzz harness in the ordinary (and the sanitizer) build: over its
// generated seeds and over every kept regression input of its folder in
// tests/fuzz/regressions/. The harness traps on any broken promise, so a
// replay that returns means no finding reproduces.
#ifndef FUZZ_REPLAY_SUPPORT_H
#define FUZZ_REPLAY_SUPPORT_H

#include "fuzz_seeds.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz_replay {

using harness = void (*)(const uint8_t* data, size_t size);

// Every seed the target's seed source generates (at least ten).
inline void replay_seeds(harness one_input) {
  const std::vector<fuzz_seed> seeds = fuzz_seed_inputs();
  ASSERT_GE(seeds.size(), 10u);
  for (const fuzz_seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    one_input(seed.bytes.data(), seed.bytes.size());
  }
}

// Every kept input of regressions/<target>/; the folder must exist and hold
// at least one.
inline void replay_kept_inputs(const char* target, harness one_input) {
  const std::filesystem::path folder = std::filesystem::path(SONARITH_FUZZ_REGRESSIONS) / target;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  std::vector<fuzz_seed> kept;
  std::string error;
  ASSERT_TRUE(fuzz_read_kept_inputs(folder.string(), kept, error)) << error;
  ASSERT_FALSE(kept.empty());
  for (const fuzz_seed& input : kept) {
    SCOPED_TRACE(input.name);
    one_input(input.bytes.data(), input.bytes.size());
  }
}

}  // namespace fuzz_replay

#endif  // FUZZ_REPLAY_SUPPORT_H
