// libFuzzer entry of the HRTF set preparation harness.
#include "hrtf_prepare_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hrtf_prepare_fuzz_one(data, size);
  return 0;
}
