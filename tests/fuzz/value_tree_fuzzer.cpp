// libFuzzer entry of the value-tree harness.
#include "juce_assertion_trap.h"
#include "value_tree_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JuceAssertionTrap::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  value_tree_fuzz_one(data, size);
  return 0;
}
