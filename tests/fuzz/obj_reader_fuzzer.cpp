// libFuzzer entry of the OBJ reader harness.
#include "obj_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  obj_reader_fuzz_one(data, size);
  return 0;
}
