// Byte streams for the XML reader and writer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Reads the whole of a regular file, or of a link to one, into Bytes. Anything
// else (a directory, a FIFO, a device) is refused at once without being read.
// False when the file cannot be read, with Reason saying why.
bool ReadRegularFile(const std::string& Path, std::string& Bytes, std::string& Reason);

// Bytes held in memory for the XML reader, with the position it reads at.
// A file is read into memory once and parsed from there.
class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string Bytes) : Data(std::move(Bytes)) {}

  // Reads the whole file (ReadRegularFile); fails with
  // `Unable to open file "<path>"`.
  static TMemoryStream FromFile(const std::string& Path);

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
