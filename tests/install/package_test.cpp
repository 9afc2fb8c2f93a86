// The Debian package that `cpack -G DEB` makes of the build, read back
// with dpkg-deb and checked by lintian.
#include <gtest/gtest.h>

#include <fstream>

#include <set>
#include <sstream>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

const fs::path Source = CAR_SOURCE_DIR;

// Each case packs afresh: CTest runs every case in a process of its own.
class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Scratch.Path.empty());
    // The configuration comes from the build tree, while -B sends the package to the scratch
    // folder, where the loop below looks for it.
    const TRun Pack =
        RunIn(Scratch.Path, Quoted(CAR_CPACK) + " -G DEB --config " +
                                Quoted(fs::path(CAR_BINARY_DIR) / "CPackConfig.cmake") + " -B " +
                                Quoted(Scratch.Path));
    ASSERT_EQ(Pack.Status, 0) << Pack.Out << Pack.Err;
    // The package is found by its extension, so its full file name need not be known here.
    // Subfolders are not searched.
    for (const fs::directory_entry& Entry : fs::directory_iterator(Scratch.Path))
      if (Entry.path().extension() == ".deb") Deb = Entry.path();
    ASSERT_FALSE(Deb.empty()) << "cpack made no package:\n" << Pack.Out;
  }

  // One field of the package's control file, as dpkg-deb prints it.
  std::string Field(const std::string& Name) const {
    // Asked for a single field, dpkg-deb prints the value without the field's name. The exit
    // status is not looked at: a field that is absent comes back empty and fails the caller's
    // comparison.
    std::string Value = RunIn(Scratch.Path, "dpkg-deb -f " + Quoted(Deb) + " " + Name).Out;
    if (!Value.empty() && Value.back() == '\n') Value.pop_back();
    return Value;
  }

  TScratch Scratch;
  fs::path Deb;
};

}  // namespace

TEST_F(Package, HoldsTheInstalledFilesBelowUsrAndNothingElse) {
  std::set<std::string> Expected = {"./usr/games/car",
                                    "./usr/bin/carsim",
                                    "./usr/bin/meshcheck",
                                    "./usr/share/applications/car.desktop",
                                    "./usr/share/icons/hicolor/64x64/apps/car.png",
                                    "./usr/share/doc/car/README.md",
                                    "./usr/share/doc/car/copyright",
                                    "./usr/share/doc/car/changelog.gz",
                                    "./usr/share/man/man6/car.6.gz",
                                    "./usr/share/man/man1/carsim.1.gz",
                                    "./usr/share/man/man1/meshcheck.1.gz"};
  for (const fs::directory_entry& Entry : fs::directory_iterator(Source / "obj"))
    if (Entry.path().filename() != "icon.png")
      Expected.insert("./usr/share/car/obj/" + Entry.path().filename().string());
  for (const fs::directory_entry& Entry : fs::directory_iterator(Source / "docs"))
    if (Entry.is_regular_file())
      Expected.insert("./usr/share/doc/car/docs/" + Entry.path().filename().string());
  for (const fs::directory_entry& Entry : fs::directory_iterator(Source / "courses"))
    Expected.insert("./usr/share/car/courses/" + Entry.path().filename().string());
  // Regular files only ("-rw-r--r-- root/root 1234 2026-01-01 12:00 ./path").
  const TRun Contents = RunIn(Scratch.Path, "dpkg-deb -c " + Quoted(Deb));
  ASSERT_EQ(Contents.Status, 0) << Contents.Err;
  std::set<std::string> Files;
  std::istringstream Lines(Contents.Out);
  for (std::string Line; std::getline(Lines, Line);)
    if (!Line.empty() && Line[0] == '-') Files.insert(Line.substr(Line.rfind(' ') + 1));
  EXPECT_EQ(Files, Expected);
}

TEST_F(Package, NamesItselfAndDependsOnTheLibrariesTheProgramsLink) {
  EXPECT_EQ(Field("Package"), "car");
  EXPECT_EQ(Field("Version"), CAR_VERSION);
  EXPECT_EQ(Field("Section"), "games");
  // The first line is the summary, matched at position 0 only. Its "sandbox" starts at position
  // 18, so the search from 20 passes over it and would find a repeated summary further on.
  const std::string Description = Field("Description");
  EXPECT_EQ(Description.rfind("real-time driving sandbox with rigid-body physics\n", 0), 0u)
      << Description;
  // The long description follows once, each line indented by one space.
  EXPECT_EQ(Description.find("sandbox", 20), std::string::npos) << Description;
  EXPECT_NE(Description.find("\n Drive a four-wheeled car"), std::string::npos) << Description;
  // "libc6 (>= 2.34), libgl1, libglu1-mesa | libglu1, ...": the package names.
  const std::string Depends = Field("Depends");
  std::set<std::string> Names;
  std::istringstream Words(Depends);
  // In the example above, "(>=" and "|" are passed over and "libgl1," loses its comma. Both sides
  // of an alternative go in, so libglu1-mesa counts although libglu1 would do as well. Other words
  // left in the set do no harm, as it is only asked for the names below.
  for (std::string Word; Words >> Word;)
    if (Word[0] != '(' && Word.back() != ')' && Word != "|" && Word.rfind(">", 0) != 0 &&
        Word.rfind("=", 0) != 0 && Word.rfind("<", 0) != 0)
      Names.insert(Word.back() == ',' ? Word.substr(0, Word.size() - 1) : Word);
  // Whole names are compared, so "libglu1-mesa" could not stand in for "libglu1" as it would in a
  // text search.
  for (const char* Library : {"libc6", "libstdc++6", "libsdl1.2debian", "libsdl-image1.2",
                              "libode8", "libgl1", "libglu1-mesa"})
    EXPECT_EQ(Names.count(Library), 1u) << Library << " missing from: " << Depends;
}

TEST_F(Package, LintianFindsNothingAboutTheManualPages) {
  const TRun Lint = RunIn(Scratch.Path, "lintian --pedantic --display-info " + Quoted(Deb));
  // 0, or 1 for tags it fails on; 127 when missing, 2 when it could not run.
  ASSERT_TRUE(Lint.Status == 0 || Lint.Status == 1)
      << "lintian did not run (bash tools/setup.sh test installs it): " << Lint.Err;
  // "W: car: no-manual-page [usr/games/car]", "W: car: groff-message ...".
  std::istringstream Lines(Lint.Out);
  for (std::string Line; std::getline(Lines, Line);)
    for (const char* About : {"manual-page", "manpage", "groff", "usr/share/man/"})
      EXPECT_EQ(Line.find(About), std::string::npos) << Line;
}
