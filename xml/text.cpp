#include "xml/text.h"

#include <cstdio>
#include <cstring>

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

bool IsBlank(std::string_view Text) {
  for (const char C : Text)
    if (!IsBlank(C)) return false;
  return true;
}

std::vector<std::string> SplitText(std::string_view Text, char Separator) {
  std::vector<std::string> Parts(1);
  for (const char C : Text) {
    if (C == Separator)
      Parts.emplace_back();
    else
      Parts.back() += C;
  }
  return Parts;
}

namespace {

// The first Longest bytes of Text, those outside printable ASCII as \xNN;
// with Quoting also the backslash and the double quote after a backslash.
std::string Escaped(std::string_view Text, size_t Longest, bool Quoting) {
  std::string Out;
  for (size_t I = 0; I < Text.size() && I < Longest; ++I) {
    const unsigned char C = static_cast<unsigned char>(Text[I]);
    if (Quoting && (C == '\\' || C == '"')) {
      Out += '\\';
      Out += char(C);
    } else if (C >= 0x20 && C < 0x7f) {
      Out += char(C);
    } else {
      char Escape[8];
      std::snprintf(Escape, sizeof Escape, "\\x%02x", unsigned(C));
      Out += Escape;
    }
  }
  return Out;
}

}  // namespace

std::string PrintableText(std::string_view Text, size_t Longest) {
  std::string Out = Escaped(Text, Longest, false);
  if (Text.size() > Longest) Out += "...";
  return Out;
}

std::string QuotedText(std::string_view Text, size_t Longest) {
  std::string Out = "\"" + Escaped(Text, Longest, true) + "\"";
  if (Text.size() > Longest)
    Out += " (the first " + std::to_string(Longest) + " of its " + std::to_string(Text.size()) + " bytes)";
  return Out;
}

TTextPlace PlaceInText(std::string_view Text, size_t Offset) {
  if (Offset > Text.size()) Offset = Text.size();
  TTextPlace Place{Offset, 1, 1};
  const char* At = Text.data();
  const char* const End = At + Offset;
  const char* LineStart = At;
  while (At < End) {
    const char* Break = static_cast<const char*>(std::memchr(At, '\n', size_t(End - At)));
    if (!Break) break;
    ++Place.Line;
    At = LineStart = Break + 1;
  }
  // Every byte but those that continue a UTF-8 character.
  for (const char* C = LineStart; C < End; ++C)
    if ((static_cast<unsigned char>(*C) & 0xC0) != 0x80) ++Place.Column;
  return Place;
}
