// Files replaced whole or not at all.
#pragma once

#include <cstddef>
#include <string>

// The first Count bytes of File, or fewer if it is shorter; empty for a file
// that is not there. A folder, a FIFO or a device is refused (Unable, then
// "a folder" or "not a regular file") and never opened, since opening one
// may wait or do things of its own.
std::string StartOfFile(const std::string& File, size_t Count, const std::string& Unable);

// Writes Bytes to File through a new file beside it, flushed to the disk and
// then renamed over File, so that File is either as it was or wholly the new
// bytes. A failure throws Unable followed by the reason, the new file gone.
// A link is kept: the file it leads to is the one replaced, keeping its mode.
void WriteWholeFile(const std::string& File, const std::string& Bytes, const std::string& Unable);
