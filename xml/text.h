// Small helpers for text: blanks, splitting, and text made fit for a
// one-line message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "xml/error.h"

// A blank of XML: space, tab, line feed or carriage return.
bool IsBlank(char C);
// Whether every byte of Text is a blank (so also for no bytes).
bool IsBlank(std::string_view Text);

// Text cut at every Separator: one part more than it holds separators,
// empty parts kept ("a,,b" is "a", "", "b"; "" is one empty part).
std::vector<std::string> SplitText(std::string_view Text, char Separator);

// The first Longest bytes of Text for a message: printable ASCII kept,
// every other byte as \xNN, then "..." when Text was longer.
std::string PrintableText(std::string_view Text, size_t Longest);

// The first Longest bytes of Text in double quotes for a message: the
// backslash and the quote escaped ("\\", "\""), every byte outside
// printable ASCII as \xNN, then " (the first LONGEST of its N bytes)" when
// Text was longer.
std::string QuotedText(std::string_view Text, size_t Longest);

// Where byte Offset of Text lies: its line and column (TTextPlace).
TTextPlace PlaceInText(std::string_view Text, size_t Offset);
