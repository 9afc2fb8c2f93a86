// libFuzzer target: the mesh loader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "media/meshunit.h"
#include "xml/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryStream Stream(std::string(reinterpret_cast<const char*>(Data), Size));
  TMesh Mesh;
  try {
    Mesh.LoadFromStream(Stream);
    Mesh.CalculateNormals();
  } catch (const TError&) {
    // Refusing bad input with a message is the expected outcome.
  }
  return 0;
}
