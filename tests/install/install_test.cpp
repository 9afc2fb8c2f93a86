// The programs installed into a scratch prefix with `cmake --install`, the
// tree then moved elsewhere and the programs started from a third folder,
// as a user would after unpacking or relocating an installation.
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <set>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

const fs::path Source = CAR_SOURCE_DIR;

// The scene's media: every file of obj/ except the icon.
std::set<std::string> SceneMedia() {
  std::set<std::string> Names;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Source / "obj"))
    if (Entry.path().filename() != "icon.png") Names.insert(Entry.path().filename().string());
  return Names;
}

std::set<std::string> FilesIn(const fs::path& Dir) {
  std::set<std::string> Names;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Dir))
    Names.insert(Entry.path().filename().string());
  return Names;
}

// Each case installs afresh (CTest runs every case in a process of its
// own), then moves the tree to Prefix.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Scratch.Path.empty());
    const TRun Install =
        RunIn(Scratch.Path, Quoted(CAR_CMAKE) + " --install " + Quoted(CAR_BINARY_DIR) +
                                " --prefix " + Quoted(Scratch.Path / "first"));
    ASSERT_EQ(Install.Status, 0) << Install.Out << Install.Err;
    fs::create_directories(Prefix().parent_path());
    fs::rename(Scratch.Path / "first", Prefix());
    fs::create_directories(Elsewhere());
  }

  fs::path Prefix() const { return Scratch.Path / "moved" / "prefix"; }
  fs::path Elsewhere() const { return Scratch.Path / "elsewhere"; }

  TScratch Scratch;
};

}  // namespace

TEST_F(Installed, PutsProgramsMediaDesktopEntryIconAndReadmeInPlace) {
  // The game where a system keeps its games, the tools beside other programs.
  for (const char* Program : {"games/car", "bin/carsim", "bin/meshcheck"}) {
    const fs::path Path = Prefix() / Program;
    ASSERT_TRUE(fs::is_regular_file(Path)) << Path;
    EXPECT_NE(fs::status(Path).permissions() & fs::perms::others_exec, fs::perms::none) << Path;
  }
  EXPECT_EQ(FilesIn(Prefix() / "share" / "car" / "obj"), SceneMedia());
  for (const std::string& Name : SceneMedia())
    EXPECT_TRUE(ReadFile(Prefix() / "share" / "car" / "obj" / Name) ==
                ReadFile(Source / "obj" / Name))
        << Name;
  EXPECT_EQ(FilesIn(Prefix() / "share" / "car" / "courses"), FilesIn(Source / "courses"));
  for (const std::string& Name : FilesIn(Source / "courses"))
    EXPECT_TRUE(ReadFile(Prefix() / "share" / "car" / "courses" / Name) ==
                ReadFile(Source / "courses" / Name))
        << Name;
  EXPECT_TRUE(ReadFile(Prefix() / "share" / "icons" / "hicolor" / "64x64" / "apps" / "car.png") ==
              ReadFile(Source / "obj" / "icon.png"));
  const std::string Desktop = ReadFile(Prefix() / "share" / "applications" / "car.desktop");
  EXPECT_EQ(Desktop.rfind("[Desktop Entry]\n", 0), 0u) << Desktop;
  for (const char* Line : {"\nType=Application\n", "\nExec=car\n", "\nIcon=car\n"})
    EXPECT_NE(Desktop.find(Line), std::string::npos) << Line;
  for (const char* Doc : {"README.md", "debian/copyright"})
    EXPECT_EQ(ReadFile(Prefix() / "share" / "doc" / "car" / fs::path(Doc).filename()),
              ReadFile(Source / Doc));
}

// Which media a program uses, shown by carsim: a current folder whose obj/
// holds a chassis mesh wins over the installed media (so its empty mesh is
// an error), a folder without one or with an unrelated obj/ falls back to
// them, and a program without media beside it names both places.
TEST_F(Installed, CarsimFindsMediaInTheCurrentFolderFirstThenBesideItself) {
  fs::create_directories(Scratch.Path / "with-obj" / "obj");
  std::ofstream(Scratch.Path / "with-obj" / "obj" / "chassis.mesh") << "";
  fs::create_directories(Scratch.Path / "build-output" / "obj");
  std::ofstream(Scratch.Path / "build-output" / "obj" / "main.o") << "";
  fs::create_directories(Scratch.Path / "bare" / "bin");
  fs::copy_file(Prefix() / "bin" / "carsim", Scratch.Path / "bare" / "bin" / "carsim");
  const std::string NotFound = "carsim: Unable to find the media folder; looked in \"" +
                               (Elsewhere() / "obj").string() + "\" and \"" +
                               (Scratch.Path / "bare" / "share" / "car" / "obj").string() + "\"\n";
  const struct {
    fs::path Program, Dir;
    int Status;
    std::string Err;
  } Cases[] = {
      {Prefix() / "bin" / "carsim", Elsewhere(), 0, ""},
      {Prefix() / "bin" / "carsim", Scratch.Path / "build-output", 0, ""},
      {Prefix() / "bin" / "carsim", Scratch.Path / "with-obj", 1,
       "carsim: obj/chassis.mesh:0 (line 1, column 1): Fine stream!\n"},
      {Scratch.Path / "bare" / "bin" / "carsim", Elsewhere(), 1, NotFound},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Program.string() + " in " + Case.Dir.string());
    const TRun Run = RunIn(Case.Dir, Quoted(Case.Program) + " --steps 10");
    EXPECT_EQ(Run.Status, Case.Status);
    EXPECT_EQ(Run.Err, Case.Err);
    if (Case.Status == 0) {
      // The CSV header and one row per step.
      EXPECT_EQ(std::count(Run.Out.begin(), Run.Out.end(), '\n'), 11) << Run.Out;
    }
  }
  // Nothing was written into the folder it ran in.
  EXPECT_TRUE(FilesIn(Elsewhere()).empty());
}

// A course by name, from a folder with nothing of the program in it: the
// installed one; a file of that name here wins, and says what it passed
// over; a name that is neither says where it looked.
TEST_F(Installed, CarsimFindsAnInstalledCourseByName) {
  const fs::path Carsim = Prefix() / "bin" / "carsim";
  const std::string Course = (Prefix() / "share" / "car" / "courses" / "circuit.scene").string();
  const TRun Check = RunIn(Elsewhere(), Quoted(Carsim) + " --scene circuit --steps 0");
  EXPECT_EQ(Check.Status, 0) << Check.Err;
  EXPECT_EQ(Check.Out.rfind(Course + ": ", 0), 0u) << Check.Out;
  EXPECT_EQ(Check.Err, "");
  const TRun Drive = RunIn(Elsewhere(), Quoted(Carsim) + " --scene circuit --steps 10");
  EXPECT_EQ(Drive.Status, 0) << Drive.Err;
  EXPECT_EQ(std::count(Drive.Out.begin(), Drive.Out.end(), '\n'), 11) << Drive.Out;

  fs::copy_file(Source / "courses" / "circuit.scene", Elsewhere() / "circuit");
  const TRun Here = RunIn(Elsewhere(), Quoted(Carsim) + " --scene circuit --steps 0");
  EXPECT_EQ(Here.Status, 0) << Here.Err;
  EXPECT_EQ(Here.Out.rfind("circuit: ", 0), 0u) << Here.Out;
  EXPECT_EQ(Here.Err, "Warning: playing the file \"" + (Elsewhere() / "circuit").string() +
                          "\", not the course \"" + Course + "\" (give --scene " + Course +
                          " for it)\n");

  const TRun None = RunIn(Elsewhere(), Quoted(Carsim) + " --scene nowhere --steps 0");
  EXPECT_EQ(None.Status, 1);
  EXPECT_EQ(None.Err, "carsim: Unable to find the scene \"nowhere\"; looked in \"" +
                          (Elsewhere() / "nowhere").string() + "\" and \"" +
                          (Prefix() / "share" / "car" / "courses" / "nowhere.scene").string() +
                          "\"\n");
}

TEST_F(Installed, CarStartsFromAnotherFolderAndEndsOnEscape) {
  // As it is, and on the installed course named.
  for (const char* Arguments : {"", " --scene circuit"}) {
    SCOPED_TRACE(Arguments);
    const TRun Run =
        RunIn(Elsewhere(), "bash " + Quoted(Source / "tools" / "lib" / "start-and-quit.sh") + " " +
                               Quoted(Prefix() / "games" / "car") + " . 2" + Arguments);
    EXPECT_EQ(Run.Status, 0) << Run.Out << Run.Err;
  }
}
