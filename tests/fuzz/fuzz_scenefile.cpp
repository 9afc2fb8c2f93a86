// libFuzzer target: the scene file reader on arbitrary bytes, its writer on
// whatever the reader takes, and the scene it describes built and stepped.
#include <ode/ode.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "car/startup.h"
#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dInitODE2(0);
  SilenceOdeMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Broken = FeedSceneFile(std::string(reinterpret_cast<const char*>(Data), Size));
  if (!Broken.empty()) {
    std::fprintf(stderr, "%s\n", Broken.c_str());
    std::abort();
  }
  return 0;
}
