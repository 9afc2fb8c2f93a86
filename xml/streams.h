// Byte streams for the XML reader and writer, and files read with a bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A file opened for reading: a regular file, or a link to one, of at most
// MaxBytes bytes. Anything else is refused at once, before a byte of it is
// read: the open does not wait for a FIFO's writer, and a folder or a device
// is not read. Closed when destroyed.
// How a file is said that is no regular file: "a folder" or "not a
// regular file".
const char* NotRegularText(bool Folder);

class TReadFile {
 public:
  enum TRefusal { rfNone, rfOpen, rfStatus, rfKind, rfSize };

  explicit TReadFile(const std::string& Path, uint64_t MaxBytes = UINT64_MAX);
  ~TReadFile();
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  // rfNone when the file may be read; otherwise whether it could not be
  // opened, its kind not be found, it is no regular file, or too large.
  TRefusal Refusal() const { return Why; }
  // The errno of a failed open or status, or of the read that failed.
  int Error() const { return Errno; }
  // For rfKind: the path names a folder.
  bool IsFolder() const { return Folder; }
  // The size it had when it was opened; for rfSize, the size refused.
  uint64_t Size() const { return Bytes; }
  // In the system's words ("No such file or directory"), "not a regular
  // file" for a refused kind, or "larger than 64 MB" (the bound, in MB when
  // whole, else in bytes): why it was refused or a read failed.
  std::string Reason() const;

  // Up to Room bytes of what follows into Into: how many, 0 at the end, -1
  // when reading fails.
  std::ptrdiff_t Read(char* Into, size_t Room);
  // The rest of the file, however much it holds by now, into All; false
  // when reading fails, or when it holds more than MaxBytes after all (a
  // file that grows, or one whose size the system does not know, such as
  // those of /proc): then Refusal becomes rfSize.
  bool ReadAll(std::string& All);

 private:
  int File = -1;
  TRefusal Why = rfNone;
  int Errno = 0;
  bool Folder = false;
  uint64_t Bytes = 0;
  uint64_t Most;
  uint64_t Taken = 0;  // read so far
};

// Reads the whole of a regular file, or of a link to one, of at most
// MaxBytes bytes into Bytes, as TReadFile opens it. False when it is refused
// or cannot be read, with Reason saying why; reading stops past the bound.
bool ReadRegularFile(const std::string& Path, std::string& Bytes, std::string& Reason,
                     uint64_t MaxBytes = UINT64_MAX);

// Bytes held in memory for the XML reader, with the position it reads at.
// A file is read into memory once and parsed from there.
class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string Bytes) : Data(std::move(Bytes)) {}

  // Reads the whole file (ReadRegularFile); fails with
  // `Unable to open file "<path>"`, and for a file of more than MaxBytes
  // with the bound after it (`...: larger than 64 MB`).
  static TMemoryStream FromFile(const std::string& Path, uint64_t MaxBytes = UINT64_MAX);

  size_t GetPosition() const { return Pos; }
  // Past the end is the end.
  void SetPosition(size_t Position) { Pos = Position < Data.size() ? Position : Data.size(); }
  size_t Size() const { return Data.size(); }
  const std::string& Bytes() const { return Data; }

 private:
  std::string Data;
  size_t Pos = 0;
};

// A writable stream: Write returns how many bytes it took.
class TWriteStream {
 public:
  virtual ~TWriteStream() = default;
  virtual size_t Write(const char* Bytes, size_t Count) = 0;
};

// Writes all of S or fails with "Cannot write to stream!".
void WriteString(TWriteStream& Stream, std::string_view S);

// Collects what is written in memory.
class TStringWriteStream : public TWriteStream {
 public:
  size_t Write(const char* Bytes, size_t Count) override {
    Data.append(Bytes, Count);
    return Count;
  }
  std::string Data;
};

// A file created (or emptied) for writing; fails with
// `Unable to create file "<path>"`. Closed when destroyed.
class TFileWriteStream : public TWriteStream {
 public:
  explicit TFileWriteStream(const std::string& Path);
  ~TFileWriteStream() override;
  TFileWriteStream(const TFileWriteStream&) = delete;
  TFileWriteStream& operator=(const TFileWriteStream&) = delete;

  size_t Write(const char* Bytes, size_t Count) override;
  // Flushes and closes; fails with "Cannot write to stream!" when the data
  // could not all reach the file.
  void Close();

 private:
  std::FILE* File = nullptr;
};
