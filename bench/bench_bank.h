// The HRTF bank a benchmark prepares its sets from: a file named on its
// command line, else the bank the build generated.
#ifndef SONARITH_BENCH_BANK_H
#define SONARITH_BENCH_BANK_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace bench {

// argv[index] when the command line has it, else the generated bank. Empty,
// with the reason and `usage` on standard error, when it cannot be read.
inline std::vector<uint8_t> read_bank(int argc, char** argv, int index, const char* usage) {
#ifdef SONARITH_HRTF_BANK_PATH
  const char* generated = SONARITH_HRTF_BANK_PATH;
#else
  const char* generated = "";
#endif
  const char* path = argc > index ? argv[index] : generated;
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bank((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bank.empty()) std::fprintf(stderr, "cannot read the HRTF bank '%s' (usage: %s)\n", path, usage);
  return bank;
}

}  // namespace bench

#endif  // SONARITH_BENCH_BANK_H
