// The committed obj/ is exactly what the generator writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const Generator = CAR_BINARY_DIR "/tools/mediagen/mediagen";

// The full list of generated files. It is compared as a set with both directories, so a file added
// to the generator or to obj/ has to be added here too.
const std::set<std::string> MediaFiles = {
    "chassis.mesh", "ruota.mesh", "test.mesh",  "road.mesh",  "loop.mesh",    "car0.png",
    "car1.png",     "car2.png",   "car3.png",   "car4.png",   "car5.png",     "car6.png",
    "car7.png",     "ruota.png",  "cassa.png",  "marmoblu.png", "text.png",   "road.png",
    "font.png",     "icon.png"};

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

std::set<std::string> FilesIn(const fs::path& Dir) {
  std::set<std::string> Names;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Dir))
    Names.insert(Entry.path().filename().string());
  return Names;
}

// A fresh empty directory, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::string Template = (fs::temp_directory_path() / "mediagen-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable data(). If it fails, Path stays empty,
    // which tells the destructor to remove nothing.
    if (::mkdtemp(Template.data())) Path = Template;
  }
  ~TempDir() {
    std::error_code Ignored;
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor.
    if (!Path.empty()) fs::remove_all(Path, Ignored);
  }
  fs::path Path;
};

int RunGenerator(const std::string& Arguments) {
  // Arguments go to the shell as they are, so a caller can add a redirection such as ">/dev/null";
  // messages on standard error are dropped.
  const int Status = std::system((std::string(Generator) + " " + Arguments + " 2>/dev/null").c_str());
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

TEST(Mediagen, ReproducesObjByteForByte) {
  TempDir Out;
  ASSERT_FALSE(Out.Path.empty());
  ASSERT_EQ(RunGenerator(Out.Path.string()), 0);
  EXPECT_EQ(FilesIn(Out.Path), MediaFiles);
  const fs::path Obj = fs::path(CAR_SOURCE_DIR) / "obj";
  EXPECT_EQ(FilesIn(Obj), MediaFiles);
  for (const std::string& Name : MediaFiles) {
    const std::string Made = ReadFile(Out.Path / Name), Kept = ReadFile(Obj / Name);
    // Without this, a file missing on both sides would read as two equal empty strings.
    EXPECT_FALSE(Made.empty()) << Name;
    // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message.
    EXPECT_TRUE(Made == Kept) << Name << " differs from obj/: run mediagen obj";
  }
}

TEST(Mediagen, TwoRunsWriteTheSameBytes) {
  TempDir First, Second;
  ASSERT_EQ(RunGenerator(First.Path.string()), 0);
  ASSERT_EQ(RunGenerator(Second.Path.string()), 0);
  for (const std::string& Name : MediaFiles)
    EXPECT_TRUE(ReadFile(First.Path / Name) == ReadFile(Second.Path / Name)) << Name;
}

TEST(Mediagen, AnswersVersionAndHelp) {
  EXPECT_EQ(RunGenerator("--version >/dev/null"), 0);
  EXPECT_EQ(RunGenerator("--help >/dev/null"), 0);
  TempDir Out;
  ASSERT_EQ(RunGenerator("--version " + Out.Path.string() + " >/dev/null"), 0);
  EXPECT_TRUE(FilesIn(Out.Path).empty()) << "--version wrote files";
}

TEST(Mediagen, FailsOnBadArgumentsAndUnwritableDirectories) {
  // Wrong usage gives 2; a directory that cannot be written to gives 1, as in the last check,
  // where it does not exist.
  EXPECT_EQ(RunGenerator(""), 2);
  EXPECT_EQ(RunGenerator("a b"), 2);
  EXPECT_EQ(RunGenerator("--frobnicate"), 2);
  TempDir Out;
  EXPECT_EQ(RunGenerator((Out.Path / "missing").string()), 1);
}

}  // namespace
