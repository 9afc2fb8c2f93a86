#include "xml/streams.h"

#include <sys/stat.h>

#include "xml/convert.h"

TMemoryStream TMemoryStream::FromFile(const std::string& Path) {
  std::FILE* File = std::fopen(Path.c_str(), "rb");
  if (!File) throw TError("Unable to open file \"" + Path + "\"");
  // One allocation of the file's size where it can be told; reading on to
  // the end still takes whatever the file really holds.
  std::string Bytes;
  struct stat Status;
  if (fstat(fileno(File), &Status) == 0 && S_ISREG(Status.st_mode) && Status.st_size > 0)
    Bytes.reserve(size_t(Status.st_size));
  char Buffer[65536];
  size_t Count;
  while ((Count = std::fread(Buffer, 1, sizeof Buffer, File)) > 0) Bytes.append(Buffer, Count);
  const bool Failed = std::ferror(File) != 0;
  std::fclose(File);
  // A directory opens but cannot be read: report it like any unreadable file.
  if (Failed) throw TError("Unable to open file \"" + Path + "\"");
  return TMemoryStream(std::move(Bytes));
}

TFileWriteStream::TFileWriteStream(const std::string& Path) {
  File = std::fopen(Path.c_str(), "wb");
  if (!File) throw TError("Unable to create file \"" + Path + "\"");
}

TFileWriteStream::~TFileWriteStream() {
  if (File) std::fclose(File);
}

size_t TFileWriteStream::Write(const char* Bytes, size_t Count) {
  if (!File) return 0;
  return std::fwrite(Bytes, 1, Count, File);
}

void TFileWriteStream::Close() {
  if (!File) return;
  const bool Failed = std::fclose(File) != 0;
  File = nullptr;
  if (Failed) throw TError("Cannot write to stream!");
}
