// libFuzzer target: the XML reader (and writer) on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xml/Tarvo_XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryStream Stream(std::string(reinterpret_cast<const char*>(Data), Size));
  TXMLDocument Document;
  try {
    Document.LoadFromStream(Stream);
    TStringWriteStream Out;
    Document.SaveToStream(Out);
  } catch (const TError&) {
    // Refusing bad input with a message is the expected outcome.
  }
  return 0;
}
