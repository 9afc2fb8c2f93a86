#include "xml/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "xml/error.h"

TReadFile::TReadFile(const std::string& Path, uint64_t MaxBytes) : Most(MaxBytes) {
  // Non-blocking, so that opening a FIFO returns at once instead of waiting
  // for a writer; it is then refused like every other kind of special file.
  File = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (File < 0) {
    Why = rfOpen;
    Errno = errno;
    return;
  }
  struct stat Status;
  if (fstat(File, &Status) != 0) {
    Why = rfStatus;
    Errno = errno;
  } else if (!S_ISREG(Status.st_mode)) {
    Why = rfKind;
    Folder = S_ISDIR(Status.st_mode);
  } else {
    Bytes = uint64_t(Status.st_size);
    if (Bytes > MaxBytes) Why = rfSize;
  }
}

TReadFile::~TReadFile() {
  if (File >= 0) close(File);
}

std::string TReadFile::Reason() const {
  if (Why == rfSize) {
    const uint64_t MB = uint64_t(1) << 20;
    return "larger than " + (Most % MB == 0 ? std::to_string(Most / MB) + " MB" : std::to_string(Most) + " bytes");
  }
  return Why == rfStatus || Why == rfKind ? "not a regular file" : std::strerror(Errno);
}

std::ptrdiff_t TReadFile::Read(char* Into, size_t Room) {
  for (;;) {
    const ssize_t Count = read(File, Into, Room);
    if (Count >= 0) {
      Taken += uint64_t(Count);
      return Count;
    }
    if (errno != EINTR) {
      Errno = errno;
      return -1;
    }
  }
}

bool TReadFile::ReadAll(std::string& All) {
  // One allocation of the file's size; reading on to the end still takes
  // whatever the file really holds.
  All.clear();
  if (Bytes > 0) All.reserve(size_t(Bytes));
  char Buffer[65536];
  for (;;) {
    const std::ptrdiff_t Count = Read(Buffer, sizeof Buffer);
    if (Count < 0) return false;
    if (Count == 0) return true;
    if (Taken > Most) {
      Why = rfSize;
      Bytes = Taken;
      return false;
    }
    All.append(Buffer, size_t(Count));
  }
}

bool ReadRegularFile(const std::string& Path, std::string& Bytes, std::string& Reason, uint64_t MaxBytes) {
  TReadFile In(Path, MaxBytes);
  if (In.Refusal() == TReadFile::rfNone && In.ReadAll(Bytes)) return true;
  Reason = In.Reason();
  return false;
}

TMemoryStream TMemoryStream::FromFile(const std::string& Path, uint64_t MaxBytes) {
  TReadFile In(Path, MaxBytes);
  std::string Bytes;
  if (In.Refusal() == TReadFile::rfNone && In.ReadAll(Bytes)) return TMemoryStream(std::move(Bytes));
  const std::string Unable = "Unable to open file \"" + Path + "\"";
  throw TError(In.Refusal() == TReadFile::rfSize ? Unable + ": " + In.Reason() : Unable);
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

const char* NotRegularText(bool Folder) { return Folder ? "a folder" : "not a regular file"; }
