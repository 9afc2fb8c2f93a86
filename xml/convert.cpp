#include "xml/convert.h"

#include <charconv>

namespace {

[[noreturn]] void InvalidInteger(std::string_view Text) {
  throw TError("\"" + std::string(Text) + "\" is an invalid integer");
}

[[noreturn]] void InvalidFloat(std::string_view Text) {
  throw TError("\"" + std::string(Text) + "\" is an invalid float");
}

size_t SkipBlanks(std::string_view Text) {
  size_t I = 0;
  while (I < Text.size() && (Text[I] == ' ' || Text[I] == '\t')) ++I;
  return I;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Whether well-formed real text starting at First has a decimal order of
// magnitude below zero (so that an out-of-range result is an underflow).
bool IsTiny(std::string_view Text, size_t First) {
  long Order = -1;
  bool SeenNonZero = false;
  size_t I = First;
  for (; I < Text.size() && IsDigit(Text[I]); ++I) {
    if (Text[I] != '0') SeenNonZero = true;
    if (SeenNonZero) ++Order;
  }
  if (I < Text.size() && Text[I] == '.') {
    for (++I; I < Text.size() && IsDigit(Text[I]); ++I) {
      if (SeenNonZero) continue;
      if (Text[I] != '0')
        SeenNonZero = true;
      else
        --Order;
    }
  }
  long Exponent = 0;
  if (I < Text.size() && (Text[I] == 'e' || Text[I] == 'E')) {
    ++I;
    const bool NegativeExponent = I < Text.size() && Text[I] == '-';
    if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) ++I;
    for (; I < Text.size() && IsDigit(Text[I]); ++I)
      if (Exponent < 100000) Exponent = Exponent * 10 + (Text[I] - '0');
    if (NegativeExponent) Exponent = -Exponent;
  }
  return Order + Exponent < 0;
}

}  // namespace

int32_t StrToInt(std::string_view Text) {
  size_t I = SkipBlanks(Text);
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) {
    Negative = Text[I] == '-';
    ++I;
  }
  int Base = 10;
  if (I < Text.size()) {
    switch (Text[I]) {
      case '$': Base = 16; ++I; break;
      case '%': Base = 2; ++I; break;
      case '&': Base = 8; ++I; break;
      default: break;
    }
  }
  if (I == Text.size()) InvalidInteger(Text);
  uint64_t Magnitude = 0;
  const char* First = Text.data() + I;
  const char* Last = Text.data() + Text.size();
  auto [End, Error] = std::from_chars(First, Last, Magnitude, Base);
  if (Error != std::errc() || End != Last) InvalidInteger(Text);
  if (Base == 10) {
    // Decimal text must name a value of the signed 32-bit range.
    const uint64_t Limit = Negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    if (Magnitude > Limit) InvalidInteger(Text);
    return Negative ? int32_t(-int64_t(Magnitude)) : int32_t(Magnitude);
  }
  // Hexadecimal, binary and octal digits may fill all 32 bits.
  if (Magnitude > 0xFFFFFFFFu) InvalidInteger(Text);
  uint32_t Bits = uint32_t(Magnitude);
  if (Negative) Bits = 0u - Bits;
  return int32_t(Bits);
}

namespace {

// Real text converted straight to T, so that a float is rounded once, from
// the text itself: a value that rounds to the largest T is that value, one
// that rounds beyond it fails.
template <typename T>
T ParseReal(std::string_view Text) {
  size_t I = SkipBlanks(Text);
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) {
    Negative = Text[I] == '-';
    ++I;
  }
  // Check the syntax ourselves: from_chars would also take "inf" and "nan".
  size_t J = I;
  size_t Digits = 0;
  while (J < Text.size() && IsDigit(Text[J])) ++J, ++Digits;
  if (J < Text.size() && Text[J] == '.') {
    ++J;
    while (J < Text.size() && IsDigit(Text[J])) ++J, ++Digits;
  }
  if (Digits == 0) InvalidFloat(Text);
  if (J < Text.size() && (Text[J] == 'e' || Text[J] == 'E')) {
    ++J;
    if (J < Text.size() && (Text[J] == '+' || Text[J] == '-')) ++J;
    size_t ExponentDigits = 0;
    while (J < Text.size() && IsDigit(Text[J])) ++J, ++ExponentDigits;
    if (ExponentDigits == 0) InvalidFloat(Text);
  }
  if (J != Text.size()) InvalidFloat(Text);
  T Value = 0;
  const char* Last = Text.data() + Text.size();
  auto [End, Error] = std::from_chars(Text.data() + I, Last, Value, std::chars_format::general);
  if (End != Last) InvalidFloat(Text);
  if (Error == std::errc::result_out_of_range) {
    // from_chars leaves Value alone here: tell underflow, which reads as
    // zero, from overflow, which is not a number we can hold.
    if (!IsTiny(Text, I)) InvalidFloat(Text);
    Value = 0;
  } else if (Error != std::errc()) {
    InvalidFloat(Text);
  }
  return Negative ? -Value : Value;
}

}  // namespace

double StrToFloat(std::string_view Text) { return ParseReal<double>(Text); }

float StrToSingle(std::string_view Text) { return ParseReal<float>(Text); }

std::string FloatToStr(double Value) {
  char Buffer[64];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::general, 15);
  (void)Error;  // 64 bytes hold any double in this format
  return std::string(Buffer, End);
}

std::string DoubleToStr(double Value) {
  char Buffer[64];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  (void)Error;  // 64 bytes hold any double
  return std::string(Buffer, End);
}

std::string SingleToStr(float Value) {
  char Buffer[64];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  (void)Error;  // 64 bytes hold any float
  return std::string(Buffer, End);
}

std::string IntToStr(int64_t Value) {
  char Buffer[24];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  (void)Error;
  return std::string(Buffer, End);
}
