// The locale-independent number conversions (and, for their callers, the
// general exception type they raise).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xml/error.h"

// Text to a 32-bit integer: optional leading spaces and tabs, an optional sign,
// then decimal digits, or "$" hexadecimal, "%" binary or "&" octal digits.
// Fails with `"<text>" is an invalid integer`.
int32_t StrToInt(std::string_view Text);

// Text to a real, "." as the only decimal separator whatever the locale:
// optional leading blanks, an optional sign, digits with an optional fraction
// and an optional exponent. Fails with `"<text>" is an invalid float`.
double StrToFloat(std::string_view Text);

// The same, rounded once to single precision: text that rounds to the
// largest single reads as it, text that rounds beyond it fails.
float StrToSingle(std::string_view Text);

// General format with up to 15 significant digits, "." as separator.
std::string FloatToStr(double Value);

// The shortest text that StrToFloat reads back as the same double ("0.1",
// "1e+300"); "inf" and "nan" for what is not a number.
std::string DoubleToStr(double Value);

// The shortest text that StrToSingle reads back as the same single
// ("1e+15", "100000.01"); "inf" and "nan" for what is not a number.
std::string SingleToStr(float Value);

// Decimal text of an integer.
std::string IntToStr(int64_t Value);
