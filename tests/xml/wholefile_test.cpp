#include "xml/wholefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/error_of.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

// A file replaced whole keeps what the old one had about it: a link to it
// stays a link, its mode stays, and a new file left by a write cut short is
// passed by, not taken.
TEST(WholeFile, ReplacesTheBytesAndKeepsTheRest) {
  TScratch Dir;
  const fs::path Real = Dir.Path / "real.scene", Link = Dir.Path / "link.scene", Left = Dir.Path / "real.scene.part";
  WriteFile(Real, "old");
  fs::create_symlink("real.scene", Link);
  ASSERT_EQ(chmod(Real.c_str(), 0600), 0);
  WriteFile(Left, "left");
  WriteWholeFile(Link.string(), "new", "Unable: ");
  EXPECT_TRUE(fs::is_symlink(Link));
  EXPECT_EQ(ReadFile(Real), "new");
  EXPECT_EQ(fs::status(Real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(Left), "left");
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path), fs::directory_iterator()), 3);
}

TEST(WholeFile, SaysWhatFailedAndLeavesNothing) {
  TScratch Dir;
  const std::string None = (Dir.Path / "no/such.scene").string();
  EXPECT_EQ(ErrorOf([&] { WriteWholeFile(None, "x", "Unable: "); }), "Unable: No such file or directory");
  EXPECT_EQ(ErrorOf([&] { StartOfFile(Dir.Path.string(), 4, "Unable: "); }), "Unable: a folder");
  EXPECT_EQ(ErrorOf([&] { StartOfFile("/dev/null", 4, "Unable: "); }), "Unable: not a regular file");
  EXPECT_EQ(StartOfFile(None, 4, "Unable: "), "");
  WriteFile(Dir.Path / "short", "ab");
  EXPECT_EQ(StartOfFile((Dir.Path / "short").string(), 4, "Unable: "), "ab");
}
