#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "tests/error_of.h"
#include "xml/error.h"
#include "xml/streams.h"

namespace {

// The stream that is read gets dropped, as only the error text matters; an empty result means the
// file opened.
std::string OpenError(const std::string& Path) {
  try {
    TMemoryStream::FromFile(Path);
  } catch (const TError& Error) {
    return Error.what();
  }
  return "";
}

}  // namespace

TEST(Streams, MemoryStreamHoldsBytesAndAPosition) {
  TMemoryStream Stream(std::string("ab\0c", 4));
  EXPECT_EQ(Stream.Bytes(), std::string("ab\0c", 4));
  EXPECT_EQ(Stream.Size(), 4u);
  EXPECT_EQ(Stream.GetPosition(), 0u);
  Stream.SetPosition(2);
  EXPECT_EQ(Stream.GetPosition(), 2u);
  Stream.SetPosition(100);  // past the end reads as the end
  EXPECT_EQ(Stream.GetPosition(), 4u);

  TMemoryStream Empty;
  EXPECT_EQ(Empty.Size(), 0u);
  Empty.SetPosition(1);
  EXPECT_EQ(Empty.GetPosition(), 0u);
}

TEST(Streams, FilesInAndOut) {
  const std::string Path = std::string(CAR_BINARY_DIR) + "/streams_test.bin";
  {
    TFileWriteStream Out(Path);
    // The length counts the zero byte in the middle: 5 + 1 + 5 = 11.
    EXPECT_EQ(Out.Write("hello\0world", 11), 11u);
    Out.Close();
    EXPECT_EQ(Out.Write("x", 1), 0u);  // closed
  }
  EXPECT_EQ(TMemoryStream::FromFile(Path).Bytes(), std::string("hello\0world", 11));
  { TFileWriteStream Emptied(Path); }
  // Opening for writing empties an existing file even when nothing is written.
  EXPECT_EQ(TMemoryStream::FromFile(Path).Size(), 0u);
  std::remove(Path.c_str());

  TStringWriteStream Text;
  EXPECT_EQ(Text.Write("ab", 2), 2u);
  EXPECT_EQ(Text.Write("c", 1), 1u);
  EXPECT_EQ(Text.Data, "abc");
}

TEST(Streams, FilesThatCannotBeOpened) {
  const std::string Missing = std::string(CAR_BINARY_DIR) + "/missing.mesh";
  EXPECT_EQ(OpenError(Missing), "Unable to open file \"" + Missing + "\"");
  EXPECT_EQ(OpenError(CAR_BINARY_DIR), "Unable to open file \"" CAR_BINARY_DIR "\"");  // a directory
  const std::string Bad = std::string(CAR_BINARY_DIR) + "/no such dir/out.xml";
  try {
    TFileWriteStream Out(Bad);
    // Reached only if the constructor did not throw.
    ADD_FAILURE() << "no error";
  } catch (const TError& Error) {
    EXPECT_EQ(std::string(Error.what()), "Unable to create file \"" + Bad + "\"");
  }
}

// Special files are refused at once, without being read: a FIFO would block
// in open() until a writer came, /dev/zero would be read without end. The
// alarm ends the whole test program should an open block after all.
TEST(Streams, OnlyRegularFilesAndLinksToThemAreRead) {
  namespace fs = std::filesystem;
  // The process id keeps test programs that run at the same time out of each other's directory.
  const fs::path Dir = fs::path(CAR_BINARY_DIR) / ("special-files-" + std::to_string(getpid()));
  // Leftovers under the same id would make mkfifo and create_symlink fail.
  fs::remove_all(Dir);
  fs::create_directories(Dir / "folder");
  { TFileWriteStream(Dir / "plain.mesh").Write("<M/>", 4); }
  ASSERT_EQ(mkfifo((Dir / "fifo.mesh").c_str(), 0600), 0);
  fs::create_symlink(Dir / "plain.mesh", Dir / "to-plain.mesh");
  fs::create_symlink(Dir / "fifo.mesh", Dir / "to-fifo.mesh");
  fs::create_symlink("/dev/zero", Dir / "to-zero.mesh");
  fs::create_symlink(Dir / "folder", Dir / "to-folder.mesh");
  // A link can be made to a target that does not exist; the failure comes on reading through it.
  fs::create_symlink(Dir / "gone", Dir / "dangling.mesh");

  const struct {
    const char* Name;
    const char* Reason;  // empty: read
  } Cases[] = {
      {"plain.mesh", ""},
      {"to-plain.mesh", ""},
      {"fifo.mesh", "not a regular file"},
      {"to-fifo.mesh", "not a regular file"},
      {"to-zero.mesh", "not a regular file"},
      {"folder", "not a regular file"},
      {"to-folder.mesh", "not a regular file"},
      {"dangling.mesh", "No such file or directory"},
  };
  alarm(20);
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Path = (Dir / Case.Name).string();
    // Bytes starts out filled, so a successful read has to replace the old contents, not append to
    // them.
    std::string Bytes = "old", Reason;
    const bool Read = ReadRegularFile(Path, Bytes, Reason);
    EXPECT_EQ(Read, *Case.Reason == 0);
    if (Read) {
      EXPECT_EQ(Bytes, "<M/>");
      EXPECT_EQ(TMemoryStream::FromFile(Path).Bytes(), "<M/>");
    } else {
      EXPECT_EQ(Reason, Case.Reason);
      // The stream's message names only the path; the reason is known only to callers of
      // ReadRegularFile.
      EXPECT_EQ(OpenError(Path), "Unable to open file \"" + Path + "\"");
    }
  }
  // Without this a pending alarm would end the program during a later test.
  alarm(0);
  fs::remove_all(Dir);
}

TEST(Streams, AReadFileIsHeldToItsBoundAndReadInBlocks) {
  const std::string Path = std::string(CAR_BINARY_DIR) + "/read_file_test.bin";
  { TFileWriteStream(Path).Write("abcdefghij", 10); }
  const TReadFile Large(Path, 9);
  EXPECT_EQ(Large.Refusal(), TReadFile::rfSize);
  EXPECT_EQ(Large.Size(), 10u);

  TReadFile In(Path, 10);
  ASSERT_EQ(In.Refusal(), TReadFile::rfNone);
  char Block[4];
  ASSERT_EQ(In.Read(Block, sizeof Block), 4);
  EXPECT_EQ(std::string(Block, 4), "abcd");
  std::string Rest;
  ASSERT_TRUE(In.ReadAll(Rest));
  EXPECT_EQ(Rest, "efghij");
  EXPECT_EQ(In.Read(Block, sizeof Block), 0);
  std::remove(Path.c_str());

  // A file whose size the system does not give is held to the bound too,
  // as it is read.
  TReadFile Endless("/proc/self/maps", 16);
  ASSERT_EQ(Endless.Refusal(), TReadFile::rfNone);
  std::string Some;
  EXPECT_FALSE(Endless.ReadAll(Some));
  EXPECT_EQ(Endless.Refusal(), TReadFile::rfSize);
  EXPECT_TRUE(Some.empty());
  EXPECT_EQ(Endless.Reason(), "larger than 16 bytes");
  // So is every whole read given a bound, said in MB when whole.
  std::string Reason;
  EXPECT_FALSE(ReadRegularFile("/proc/self/pagemap", Some, Reason, uint64_t(1) << 20));
  EXPECT_EQ(Reason, "larger than 1 MB");
  EXPECT_EQ(ErrorOf([] { TMemoryStream::FromFile("/proc/self/pagemap", uint64_t(1) << 20); }),
            "Unable to open file \"/proc/self/pagemap\": larger than 1 MB");

  const TReadFile Folder(CAR_BINARY_DIR);
  EXPECT_EQ(Folder.Refusal(), TReadFile::rfKind);
  EXPECT_TRUE(Folder.IsFolder());
  EXPECT_EQ(Folder.Reason(), "not a regular file");
  const TReadFile Device("/dev/null");
  EXPECT_EQ(Device.Refusal(), TReadFile::rfKind);
  EXPECT_FALSE(Device.IsFolder());
  const TReadFile Missing(Path);
  EXPECT_EQ(Missing.Refusal(), TReadFile::rfOpen);
  EXPECT_EQ(Missing.Error(), ENOENT);
  EXPECT_EQ(Missing.Reason(), "No such file or directory");
}

// /dev/full takes every write into the stream's buffer and refuses it when
// the buffer is flushed: only the close can tell that the data was lost.
TEST(Streams, AWriteLostAtCloseFails) {
  {
    TFileWriteStream Out("/dev/full");
    EXPECT_EQ(Out.Write("hello", 5), 5u);
    EXPECT_EQ(ErrorOf([&] { Out.Close(); }), "Cannot write to stream!");
    EXPECT_EQ(ErrorOf([&] { Out.Close(); }), "");  // closed once, and only once
    EXPECT_EQ(Out.Write("x", 1), 0u);
  }
}
