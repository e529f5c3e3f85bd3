// libFuzzer entry of the room hash loader harness.
#include "room_hash_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  room_hash_fuzz_one(data, size);
  return 0;
}
