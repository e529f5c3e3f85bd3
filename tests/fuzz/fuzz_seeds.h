// Seed inputs of a fuzz target, generated at build time (no binary is kept
// in the repository). Each target's seed source defines fuzz_seed_inputs();
// write_seeds_main.cpp writes them into the target's seed corpus, and the
// replay tests of the ordinary build run them through the harness.
#ifndef SONARITH_FUZZ_SEEDS_H
#define SONARITH_FUZZ_SEEDS_H

#include <cstdint>
#include <string>
#include <vector>

struct fuzz_seed {
  std::string name;            // file name in the corpus
  std::vector<uint8_t> bytes;  // the input as the harness receives it
};

std::vector<fuzz_seed> fuzz_seed_inputs();

// Reads a kept regression input: hexadecimal byte pairs separated by any
// white space, '#' starting a comment that runs to the end of the line.
// False (with a reason) on anything else.
bool fuzz_read_hex(const std::string& text, std::vector<uint8_t>& bytes, std::string& error);

// Every kept input (*.hex) of a folder, named after its file without the
// extension. False (with a reason) when a file cannot be read or decoded; a
// missing folder holds no inputs.
bool fuzz_read_kept_inputs(const std::string& folder, std::vector<fuzz_seed>& inputs, std::string& error);

#endif  // SONARITH_FUZZ_SEEDS_H
