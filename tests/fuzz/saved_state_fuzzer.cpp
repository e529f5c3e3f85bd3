// libFuzzer entry of the saved state harness.
#include "juce_assertion_trap.h"
#include "saved_state_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JuceAssertionTrap::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  saved_state_fuzz_one(data, size);
  return 0;
}
