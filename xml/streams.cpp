#include "xml/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "xml/error.h"

bool ReadRegularFile(const std::string& Path, std::string& Bytes, std::string& Reason) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting
  // for a writer; it is then refused like every other kind of special file.
  const int File = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (File < 0) {
    Reason = std::strerror(errno);
    return false;
  }
  struct stat Status;
  if (fstat(File, &Status) != 0 || !S_ISREG(Status.st_mode)) {
    Reason = "not a regular file";
    close(File);
    return false;
  }
  // One allocation of the file's size; reading on to the end still takes
  // whatever the file really holds.
  Bytes.clear();
  if (Status.st_size > 0) Bytes.reserve(size_t(Status.st_size));
  char Buffer[65536];
  for (;;) {
    const ssize_t Count = read(File, Buffer, sizeof Buffer);
    if (Count > 0) {
      Bytes.append(Buffer, size_t(Count));
    } else if (Count == 0) {
      break;
    } else if (errno != EINTR) {
      Reason = std::strerror(errno);
      close(File);
      return false;
    }
  }
  close(File);
  return true;
}

TMemoryStream TMemoryStream::FromFile(const std::string& Path) {
  std::string Bytes, Reason;
  if (!ReadRegularFile(Path, Bytes, Reason)) throw TError("Unable to open file \"" + Path + "\"");
  return TMemoryStream(std::move(Bytes));
}

void WriteString(TWriteStream& Stream, std::string_view S) {
  if (S.empty()) return;
  if (Stream.Write(S.data(), S.size()) < S.size()) throw TError("Cannot write to stream!");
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
