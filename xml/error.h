// The general exception type of the program.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

// A place in a text: the byte offset counted from 0, and the line and the
// column counted from 1 (a column is a character of UTF-8; a tab is one).
struct TTextPlace {
  size_t Offset = 0;
  size_t Line = 0;
  size_t Column = 0;
};

// The one exception type of the program: a fixed English message and, for
// what the XML reader raises, the byte offset in its input (counted from 0)
// where it stopped. The reader's messages never hold the offset, so each
// stays the same wherever its fault is.
class TError : public std::runtime_error {
 public:
  explicit TError(const std::string& Message) : std::runtime_error(Message) {}
  TError(const std::string& Message, size_t Offset) : std::runtime_error(Message), Offset(Offset) {}
  TError(const std::string& Message, size_t Offset, std::string Words, size_t WordsOffset)
      : std::runtime_error(Message), Offset(Offset), Words(std::move(Words)), WordsPlace(TTextPlace{WordsOffset}) {}

  std::optional<size_t> Offset;
  // For what the reader raises: the line and column of Offset.
  size_t Line = 0;
  size_t Column = 0;
  // For what the reader raises: the fault put for whoever writes the file,
  // with what the reader expected where it knows ("</scen> closes <scene>:
  // expected </scene>"), and the place it points at, which is not always
  // Offset (an element never closed is shown where it opens). No place for
  // a file that is empty.
  std::string Words;
  std::optional<TTextPlace> WordsPlace;
};

// Where an error happened in the file Path, to put before its message:
// "PATH", or for what the reader raises "PATH:OFFSET (line L, column C)".
inline std::string ErrorPlace(const std::string& Path, const TError& Error) {
  if (!Error.Offset) return Path;
  const std::string Place = Path + ":" + std::to_string(*Error.Offset);
  if (Error.Line == 0) return Place;
  return Place + " (line " + std::to_string(Error.Line) + ", column " + std::to_string(Error.Column) + ")";
}
