// Writes a fuzz target's seed inputs into a folder (its seed corpus) and,
// when given, decodes its kept regression inputs (*.hex) into another:
//   <tool> <corpus folder> [<regressions folder> <decoded folder>]
// Output folders are emptied first, so a removed input does not linger.
#include "fuzz_seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

bool fresh_folder(const fs::path& folder) {
  std::error_code failure;
  fs::remove_all(folder, failure);
  fs::create_directories(folder, failure);
  if (failure) std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), failure.message().c_str());
  return !failure;
}

bool write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s <corpus folder> [<regressions folder> <decoded folder>]\n", argv[0]);
    return 2;
  }
  const fs::path corpus(argv[1]);
  if (!fresh_folder(corpus)) return 1;
  const std::vector<fuzz_seed> seeds = fuzz_seed_inputs();
  for (const fuzz_seed& seed : seeds)
    if (!write_bytes(corpus / seed.name, seed.bytes)) return 1;
  std::printf("%zu seeds in %s\n", seeds.size(), argv[1]);
  if (seeds.empty()) return 1;
  if (argc == 2) return 0;

  const fs::path decoded(argv[3]);
  if (!fresh_folder(decoded)) return 1;
  std::vector<fuzz_seed> kept;
  std::string error;
  if (!fuzz_read_kept_inputs(argv[2], kept, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  for (const fuzz_seed& input : kept)
    if (!write_bytes(decoded / input.name, input.bytes)) return 1;
  std::printf("%zu kept inputs in %s\n", kept.size(), argv[3]);
  return 0;
}
