// libFuzzer target: the XML reader (and writer) on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FeedXml(std::string(reinterpret_cast<const char*>(Data), Size));
  return 0;
}
