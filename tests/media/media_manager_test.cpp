#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/mediamanagerunit.h"
#include "media/mediapreload.h"
#include "tests/media/media_test_util.h"

namespace {

std::string MeshNamed(const std::string& Name) {
  return "<MESH><NAME>" + Name +
         "</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>1</POINTCOUNT><POINTS><VERTEX id=\"0\"><X>1</X>"
         "<Y>2</Y><Z>3</Z></VERTEX></POINTS><FACES/></MESH>";
}

using MediaManager = TTempDirTest;

}  // namespace

TEST_F(MediaManager, MeshIsLoadedOnceAndShared) {
  WriteFile("obj/chassis.mesh", MeshNamed("chassis"));
  TFileMediaManager Manager("obj/");
  TMesh* First = Manager.GetMesh("chassis");
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->Name, "chassis");
  EXPECT_EQ(First->Points[0].Z, 3);
  // The file is not read again: removing it changes nothing.
  std::filesystem::remove("obj/chassis.mesh");
  EXPECT_EQ(Manager.GetMesh("chassis"), First);
  EXPECT_EQ(Manager.MeshList.Count(), 1);
}

// The scene asks for "loop" every frame: a file whose NAME differs is still
// read once, and the difference said once.
TEST_F(MediaManager, MeshWhoseNameDiffersIsReadOnceAndFiledUnderBoth) {
  WriteFile("obj/a.mesh", MeshNamed("b"));
  TFileMediaManager Manager("obj/");
  testing::internal::CaptureStderr();
  TMesh* First = Manager.GetMesh("a");
  std::filesystem::remove("obj/a.mesh");  // a second read would now fail
  for (int Frame = 0; Frame < 100; ++Frame) ASSERT_EQ(Manager.GetMesh("a"), First);
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(First->Name, "b");
  EXPECT_EQ(Manager.MeshList.Count(), 1);
  EXPECT_EQ(Manager.GetMesh("b"), First);  // filed under its own NAME too
  EXPECT_EQ(Manager.MeshList.Count(), 1);
  EXPECT_EQ(Err, "Warning: mesh \"obj/a.mesh\" has the NAME \"b\", not \"a\"\n");
}

TEST_F(MediaManager, NamesDifferingInCaseAreDifferentFiles) {
  WriteFile("obj/chassis.mesh", MeshNamed("chassis"));
  WriteFile("obj/Chassis.mesh", MeshNamed("Chassis"));
  TFileMediaManager Manager("obj/");
  TMesh* Lower = Manager.GetMesh("chassis");
  TMesh* Upper = Manager.GetMesh("Chassis");
  EXPECT_NE(Lower, Upper);
  EXPECT_EQ(Upper->Name, "Chassis");
  EXPECT_EQ(Manager.GetMesh("Chassis"), Upper);
  EXPECT_EQ(Manager.MeshList.Count(), 2);
}

TEST_F(MediaManager, FailedMeshLeavesTheListAsItWas) {
  WriteFile("obj/chassis.mesh", MeshNamed("chassis"));
  WriteFile("obj/bad.mesh", "<MESH><NAME>bad</NAME><FACECOUNT>x</FACECOUNT></MESH>");
  TFileMediaManager Manager("obj/");
  Manager.GetMesh("chassis");
  EXPECT_EQ(ErrorOf([&] { Manager.GetMesh("nope"); }), "Unable to open file \"obj/nope.mesh\"");
  EXPECT_EQ(ErrorOf([&] { Manager.GetMesh("bad"); }), "obj/bad.mesh: \"x\" is an invalid integer");
  EXPECT_EQ(Manager.MeshList.Count(), 1);
  // A later request tries the file again.
  WriteFile("obj/nope.mesh", MeshNamed("nope"));
  EXPECT_EQ(Manager.GetMesh("nope")->Name, "nope");
  EXPECT_EQ(Manager.MeshList.Count(), 2);
}

// The loader's message comes word for word after the file's name, and after
// the byte offset where the XML reader stopped for its errors, unless it names
// the file already; special files are refused at once. A preloaded mesh says
// the same.
TEST_F(MediaManager, MeshErrorsNameTheFileOnce) {
  WriteFile("obj/nan.mesh", "<M><NAME>nan</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>1</POINTCOUNT><POINTS>"
                            "<VERTEX id=\"0\"><X>nan</X><Y>0</Y><Z>0</Z></VERTEX></POINTS><FACES/></M>");
  WriteFile("obj/cut.mesh", "<M><NAME>cut</NAME>");
  WriteFile("obj/swap.mesh", "<M><NAME>swap</NAME><FACECOUNT>0</FACES></M>");
  WriteFile("obj/quote.mesh", "<M><NAME>q</NAME><POINTS><VERTEX id=0>");
  WriteFile("obj/many.mesh", "<M><NAME>many</NAME><FACECOUNT>4194304</FACECOUNT></M>");
  ASSERT_EQ(mkfifo("obj/fifo.mesh", 0600), 0);
  std::filesystem::create_symlink("/dev/zero", "obj/zero.mesh");
  std::filesystem::create_directory("obj/dir.mesh");
  const struct {
    const char* Name;
    std::string Message;
  } Cases[] = {
      {"nan", "obj/nan.mesh: \"nan\" is an invalid float"},
      {"cut", "obj/cut.mesh:19 (line 1, column 20): Fine stream!"},
      {"swap", "obj/swap.mesh:32 (line 1, column 33): Close tag different from open!"},
      {"quote", "obj/quote.mesh:36 (line 1, column 37): Expected \" or ' as attribute value begin! Found:0"},
      {"many", "obj/many.mesh: Face count 4194304 is out of range (0 ... 54)"},
      {"missing", "Unable to open file \"obj/missing.mesh\""},
      {"fifo", "Unable to open file \"obj/fifo.mesh\""},
      {"zero", "Unable to open file \"obj/zero.mesh\""},
      {"dir", "Unable to open file \"obj/dir.mesh\""},
  };
  alarm(20);  // ends the test program should opening the FIFO block after all
  std::vector<std::string> Names;
  for (const auto& Case : Cases) Names.push_back(Case.Name);
  TMediaPreload Preload("obj/", Names, {});
  TFileMediaManager Plain("obj/"), Preloaded("obj/", &Preload);
  for (TFileMediaManager* Manager : {&Plain, &Preloaded}) {
    for (const auto& Case : Cases) {
      SCOPED_TRACE(Case.Name);
      EXPECT_EQ(ErrorOf([&] { Manager->GetMesh(Case.Name); }), Case.Message);
    }
    EXPECT_EQ(Manager->MeshList.Count(), 0);
  }
  alarm(0);
}

// A texture that cannot be loaded needs no OpenGL call, so this runs without
// a display.
TEST_F(MediaManager, MissingTextureIsCachedAndWarnedOnce) {
  TFileMediaManager Manager("obj/");
  TGenericMediaManager& Media = Manager;
  testing::internal::CaptureStderr();
  TTexture* First = Media.GetTexture("missing");
  TTexture* Second = Media.GetTexture("missing");
  const std::string Err = testing::internal::GetCapturedStderr();
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First, Second);
  EXPECT_EQ(First->TexId, 0u);
  EXPECT_EQ(First->Name, "missing");
  EXPECT_EQ(Manager.TextureList.Count(), 1);
  EXPECT_EQ(Err.rfind("Warning: cannot load texture \"obj/missing.png\": ", 0), 0u) << Err;
  EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;

  // Appearing later does not matter: the empty texture stays cached.
  WriteFile("obj/missing.png", "not an image");
  EXPECT_EQ(Media.GetTexture("missing"), First);
}

TEST_F(MediaManager, UndecodableTextureIsTextureZero) {
  WriteFile("obj/junk.png", "not an image at all");
  TFileMediaManager Manager("obj/");
  testing::internal::CaptureStderr();
  TTexture* T = Manager.GetTexture("junk");
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(T->TexId, 0u);
  EXPECT_NE(Err.find("\"obj/junk.png\""), std::string::npos) << Err;
}

TEST_F(MediaManager, PreloadedMeshesAreTheFilesAndTheirErrorsComeWhenAskedFor) {
  WriteFile("obj/chassis.mesh", MeshNamed("chassis"));
  WriteFile("obj/bad.mesh", "<MESH><NAME>bad</NAME><FACECOUNT>x</FACECOUNT></MESH>");
  // The manager names the file before the loader's message.
  const std::string Direct = "obj/bad.mesh: " + ErrorOf([] { TMesh().LoadFromFile("obj/bad.mesh"); });
  // Reading them all ahead raises nothing by itself.
  TMediaPreload Preload("obj/", {"bad", "chassis", "missing"}, {"missing"});
  TFileMediaManager Manager("obj/", &Preload);
  TMesh* Chassis = Manager.GetMesh("chassis");
  EXPECT_EQ(Chassis->Name, "chassis");
  EXPECT_EQ(Chassis->Points[0].Z, 3);
  EXPECT_EQ(ErrorOf([&] { Manager.GetMesh("bad"); }), Direct);
  EXPECT_EQ(ErrorOf([&] { Manager.GetMesh("bad"); }), Direct);  // and again from the file
  EXPECT_EQ(ErrorOf([&] { Manager.GetMesh("missing"); }), "Unable to open file \"obj/missing.mesh\"");
  EXPECT_EQ(Manager.MeshList.Count(), 1);
  // A mesh not preloaded is read as ever.
  WriteFile("obj/late.mesh", MeshNamed("late"));
  EXPECT_EQ(Manager.GetMesh("late")->Name, "late");

  // Each result is taken once; an image that failed keeps its warning.
  TImageRGB Image;
  ASSERT_TRUE(Preload.TakeImage("missing", Image));
  EXPECT_FALSE(Image.Ok);
  EXPECT_NE(Image.Reason, "");
  EXPECT_FALSE(Preload.TakeImage("missing", Image));
  EXPECT_EQ(Preload.TakeMesh("chassis"), nullptr);
}
