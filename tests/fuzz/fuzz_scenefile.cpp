// libFuzzer target: the scene file reader on arbitrary bytes, its writer on
// whatever the reader takes, and the scene it describes built and stepped,
// each step within a budget of CPU time. Memory is libFuzzer's to bound
// (-rss_limit_mb, -malloc_limit_mb); a step past the world's own cap is a
// clean refusal.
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

// A step of a scene the checks let through takes well under a millisecond;
// one of 200 ms, even instrumented, is a pile-up they missed.
constexpr double StepBudget = 0.2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Broken = FeedSceneFile(std::string(reinterpret_cast<const char*>(Data), Size), StepBudget);
  if (!Broken.empty()) {
    std::fprintf(stderr, "%s\n", Broken.c_str());
    std::abort();
  }
  return 0;
}
