// libFuzzer target: the physics scene with arbitrary bytes as its surfaces.
#include <ode/ode.h>

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dInitODE2(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FeedScene(std::string(reinterpret_cast<const char*>(Data), Size));
  return 0;
}
