// libFuzzer entry of the value-tree harness.
#include "value_tree_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  value_tree_fuzz_one(data, size);
  return 0;
}
