// The general exception type of the program.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

// The one exception type of the program: a fixed English message and, for
// what the XML reader raises, the byte offset in its input (counted from 0)
// where it stopped. The reader's messages never hold the offset, so each
// stays the same wherever its fault is.
class TError : public std::runtime_error {
 public:
  explicit TError(const std::string& Message) : std::runtime_error(Message) {}
  TError(const std::string& Message, size_t Offset) : std::runtime_error(Message), Offset(Offset) {}

  std::optional<size_t> Offset;
};

// Where an error happened in the file Path, "PATH" or "PATH:OFFSET", to put
// before its message.
inline std::string ErrorPlace(const std::string& Path, const TError& Error) {
  return Error.Offset ? Path + ":" + std::to_string(*Error.Offset) : Path;
}
