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

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

const char* const Generator = CAR_BINARY_DIR "/tools/mediagen/mediagen";

const std::set<std::string> MediaFiles = {
    "chassis.mesh", "ruota.mesh", "test.mesh",  "road.mesh",  "loop.mesh",    "car0.png",
    "car1.png",     "car2.png",   "car3.png",   "car4.png",   "car5.png",     "car6.png",
    "car7.png",     "ruota.png",  "cassa.png",  "marmoblu.png", "text.png",   "road.png",
    "gate.png",     "grass.png",  "font.png",   "hudfont.png", "icon.png"};

// Directory iteration has no fixed order; the sorted set makes two listings comparable with ==.
std::set<std::string> FilesIn(const fs::path& Dir) {
  std::set<std::string> Names;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Dir))
    Names.insert(Entry.path().filename().string());
  return Names;
}

// Arguments joins the command line unquoted, so one string can carry several words, none at all,
// or a redirection.
int RunGenerator(const std::string& Arguments) {
  return RunIn(".", Quoted(Generator) + " " + Arguments).Status;
}

TEST(Mediagen, ReproducesObjByteForByte) {
  TScratch Out("mediagen");
  // An empty path would turn the next call into one without arguments, which exits with 2.
  ASSERT_FALSE(Out.Path.empty());
  ASSERT_EQ(RunGenerator(Out.Path.string()), 0);
  EXPECT_EQ(FilesIn(Out.Path), MediaFiles);
  const fs::path Obj = fs::path(CAR_SOURCE_DIR) / "obj";
  EXPECT_EQ(FilesIn(Obj), MediaFiles);
  for (const std::string& Name : MediaFiles) {
    const std::string Made = ReadFile(Out.Path / Name), Kept = ReadFile(Obj / Name);
    // Two empty strings compare equal, so emptiness is ruled out first.
    EXPECT_FALSE(Made.empty()) << Name;
    // Comparing inside EXPECT_TRUE keeps binary contents out of the failure message.
    EXPECT_TRUE(Made == Kept) << Name << " differs from obj/: run mediagen obj";
  }
}

TEST(Mediagen, TwoRunsWriteTheSameBytes) {
  TScratch First("mediagen"), Second("mediagen");
  ASSERT_EQ(RunGenerator(First.Path.string()), 0);
  ASSERT_EQ(RunGenerator(Second.Path.string()), 0);
  for (const std::string& Name : MediaFiles)
    EXPECT_TRUE(ReadFile(First.Path / Name) == ReadFile(Second.Path / Name)) << Name;
}

TEST(Mediagen, AnswersVersionAndHelp) {
  EXPECT_EQ(RunGenerator("--version >/dev/null"), 0);
  EXPECT_EQ(RunGenerator("--help >/dev/null"), 0);
  TScratch Out("mediagen");
  // Given a directory as well, --version still only answers and leaves it empty.
  ASSERT_EQ(RunGenerator("--version " + Out.Path.string() + " >/dev/null"), 0);
  EXPECT_TRUE(FilesIn(Out.Path).empty()) << "--version wrote files";
}

TEST(Mediagen, FailsOnBadArgumentsAndUnwritableDirectories) {
  EXPECT_EQ(RunGenerator(""), 2);
  EXPECT_EQ(RunGenerator("a b"), 2);
  EXPECT_EQ(RunGenerator("--frobnicate"), 2);
  TScratch Out("mediagen");
  // The command line is well formed here but the directory does not exist, hence 1 and not the 2
  // of a usage error.
  EXPECT_EQ(RunGenerator((Out.Path / "missing").string()), 1);
}

}  // namespace
