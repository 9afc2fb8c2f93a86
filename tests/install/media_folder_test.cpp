// Where the programs look for their media: the current folder's obj/ first
// when it holds the program's media, then PREFIX/share/car/obj beside
// PREFIX/bin/program.
#include <gtest/gtest.h>

#include <fstream>

#include "media/mediafolder.h"
#include "media/mediamanagerunit.h"
#include "tests/error_of.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder made the current one for the test's lifetime.
class MediaFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Scratch.Path.empty());
    // The current folder belongs to the whole process, so the old one is kept for TearDown to go
    // back to. TearDown runs before the fixture's members are destroyed, so the process has left
    // the scratch folder by then.
    Old = fs::current_path();
    fs::create_directories(Here());
    fs::current_path(Here());
  }
  void TearDown() override { fs::current_path(Old); }
  fs::path Here() const { return Scratch.Path / "here"; }
  fs::path Prefix() const { return Scratch.Path / "prefix"; }
  // No file is made at this path; the tests only pass its text, from which prefix/bin/car must
  // lead to prefix/share/car/obj.
  fs::path Program() const { return Prefix() / "bin" / "car"; }
  fs::path Installed() const { return Prefix() / "share" / "car" / "obj"; }

  TScratch Scratch;
  fs::path Old;
};

}  // namespace

TEST_F(MediaFolder, CurrentFolderFirstThenInstalledElseErrorNamesBoth) {
  const std::string InstalledObj = Installed().string(), HereObj = (Here() / "obj").string();
  const std::string NotFound = "Unable to find the media folder; looked in \"" + HereObj +
                               "\" and \"" + InstalledObj + "\"";
  // What the current folder's obj/ holds: nothing there, an unrelated
  // folder (build output, say), or the program's media.
  enum { None, Unrelated, Media };
  // An empty Error means the call must succeed with Found. Both results end in a slash, but the
  // current folder's stays the relative "obj/".
  const struct {
    int ObjHere;
    bool ObjInstalled;
    std::string Found, Error;
  } Cases[] = {
      {Media, true, "obj/", ""},
      {Media, false, "obj/", ""},
      {None, true, InstalledObj + "/", ""},
      {Unrelated, true, InstalledObj + "/", ""},
      {None, false, "", NotFound},
      {Unrelated, false, "", NotFound},
  };
  for (const auto& Case : Cases) {
    // The literal is indexed by the enum: None (0) shows as '-', Unrelated (1) as 'u' and Media
    // (2) as 'm'.
    SCOPED_TRACE(std::string("obj here ") + "-um"[Case.ObjHere] + ", installed " +
                 (Case.ObjInstalled ? "yes" : "no"));
    // The rows share one scratch folder, so each starts by clearing both places. Otherwise the
    // chassis.mesh of the first row would still be there in the third, which expects the installed
    // folder.
    fs::remove_all(Here() / "obj");
    fs::remove_all(Prefix());
    if (Case.ObjHere != None) fs::create_directories(Here() / "obj");
    if (Case.ObjHere == Unrelated) std::ofstream(Here() / "obj" / "main.o") << "";
    if (Case.ObjHere == Media) std::ofstream(Here() / "obj" / "chassis.mesh") << "";
    // Left empty on purpose: the installed folder is expected to be taken without any mesh in it,
    // unlike the current folder's obj/.
    if (Case.ObjInstalled) fs::create_directories(InstalledObj);
    if (Case.Error.empty())
      EXPECT_EQ(FindMediaFolder(Program().string()), Case.Found);
    else
      EXPECT_EQ(ErrorOf([&] { FindMediaFolder(Program().string()); }), Case.Error);
  }
}

TEST_F(MediaFolder, AFileNamedObjIsNoMediaFolder) {
  // The relative name lands in Here(), which SetUp made the current folder.
  std::ofstream("obj") << "not a folder";
  fs::create_directories(Installed());
  EXPECT_EQ(FindMediaFolder(Program().string()), Installed().string() + "/");
}

TEST_F(MediaFolder, WithoutAProgramPathOnlyTheCurrentFolderIsNamed) {
  EXPECT_EQ(ErrorOf([] { FindMediaFolder(std::string()); }),
            "Unable to find the media folder; looked in \"" + (Here() / "obj").string() + "\"");
}

TEST_F(MediaFolder, ThisProgramLooksBesideItsOwnExecutable) {
  // The test executable has no share/car/obj beside it.
  const fs::path Self = fs::read_symlink("/proc/self/exe");
  // Two levels up from the executable: /b/bin/test gives /b/share/car/obj. The message names the
  // current folder too, so the quoted path is only searched for within it.
  const std::string Beside = (Self.parent_path().parent_path() / "share" / "car" / "obj").string();
  EXPECT_NE(ErrorOf([] { FindMediaFolder(); }).find("\"" + Beside + "\""), std::string::npos);
}

TEST_F(MediaFolder, FileManagerReadsFromTheFolderItFinds) {
  fs::create_directories(Installed());
  std::ofstream(Installed() / "box.mesh")
      << "<MESH><NAME>box</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT>"
         "<POINTS/><FACES/></MESH>";
  // Here() has no obj/, so the manager gets the installed folder, whose trailing slash lets a file
  // name follow directly.
  TFileMediaManager Manager(FindMediaFolder(Program().string()));
  EXPECT_EQ(Manager.GetMesh("box")->Name, "box");
  EXPECT_EQ(ErrorOf([&] { Manager.GetMesh("gone"); }),
            "Unable to open file \"" + Installed().string() + "/gone.mesh\"");
  // Without a folder anywhere the manager cannot be made at all.
  EXPECT_NE(ErrorOf([] { TFileMediaManager Default; }).find("Unable to find the media folder"),
            std::string::npos);
}
