// libFuzzer target: the recording reader on arbitrary bytes, and its writer
// on whatever the reader takes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Broken = FeedRecording(std::string(reinterpret_cast<const char*>(Data), Size));
  if (!Broken.empty()) {
    std::fprintf(stderr, "%s\n", Broken.c_str());
    std::abort();
  }
  return 0;
}
