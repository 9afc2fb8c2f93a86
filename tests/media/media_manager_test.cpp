#include <gtest/gtest.h>

#include <algorithm>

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
  TFileMediaManager Manager;
  TMesh* First = Manager.GetMesh("chassis");
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->Name, "chassis");
  EXPECT_EQ(First->Points[0].Z, 3);
  // The file is not read again: removing it changes nothing.
  std::filesystem::remove("obj/chassis.mesh");
  EXPECT_EQ(Manager.GetMesh("chassis"), First);
  EXPECT_EQ(Manager.MeshList.Count(), 1);
}

TEST_F(MediaManager, MeshIsFiledUnderItsOwnName) {
  WriteFile("obj/a.mesh", MeshNamed("b"));
  TFileMediaManager Manager;
  TMesh* First = Manager.GetMesh("a");
  TMesh* Second = Manager.GetMesh("a");
  EXPECT_NE(First, Second);  // "a" is never in the cache, so each request loads again
  EXPECT_EQ(Second->Name, "b");
  EXPECT_EQ(Manager.MeshList.Count(), 2);
  EXPECT_EQ(Manager.MeshList.Items(1), Second);
  EXPECT_EQ(Manager.GetMesh("b"), First);  // the first copy filed as "b"
  EXPECT_EQ(Manager.MeshList.Count(), 2);
}

TEST_F(MediaManager, NamesDifferingInCaseAreDifferentFiles) {
  WriteFile("obj/chassis.mesh", MeshNamed("chassis"));
  WriteFile("obj/Chassis.mesh", MeshNamed("Chassis"));
  TFileMediaManager Manager;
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
  TFileMediaManager Manager;
  Manager.GetMesh("chassis");
  EXPECT_EQ(ErrorOf([&] { Manager.GetMesh("nope"); }), "Unable to open file \"obj/nope.mesh\"");
  EXPECT_EQ(ErrorOf([&] { Manager.GetMesh("bad"); }), "\"x\" is an invalid integer");
  EXPECT_EQ(Manager.MeshList.Count(), 1);
  // A later request tries the file again.
  WriteFile("obj/nope.mesh", MeshNamed("nope"));
  EXPECT_EQ(Manager.GetMesh("nope")->Name, "nope");
  EXPECT_EQ(Manager.MeshList.Count(), 2);
}

// A texture that cannot be loaded needs no OpenGL call, so this runs without
// a display.
TEST_F(MediaManager, MissingTextureIsCachedAndWarnedOnce) {
  TFileMediaManager Manager;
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
  TFileMediaManager Manager;
  testing::internal::CaptureStderr();
  TTexture* T = Manager.GetTexture("junk");
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(T->TexId, 0u);
  EXPECT_NE(Err.find("\"obj/junk.png\""), std::string::npos) << Err;
}

TEST_F(MediaManager, PreloadedMeshesAreTheFilesAndTheirErrorsComeWhenAskedFor) {
  WriteFile("obj/chassis.mesh", MeshNamed("chassis"));
  WriteFile("obj/bad.mesh", "<MESH><NAME>bad</NAME><FACECOUNT>x</FACECOUNT></MESH>");
  std::string Direct;
  try {
    TMesh Mesh;
    Mesh.LoadFromFile("obj/bad.mesh");
  } catch (const TError& Error) {
    Direct = Error.what();
  }
  ASSERT_FALSE(Direct.empty());
  // Reading them all ahead raises nothing by itself.
  TMediaPreload Preload({"bad", "chassis", "missing"}, {"missing"});
  TFileMediaManager Manager(&Preload);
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
  EXPECT_EQ(Image.Error.rfind("Warning: cannot load texture \"obj/missing.png\": ", 0), 0u) << Image.Error;
  EXPECT_FALSE(Preload.TakeImage("missing", Image));
  EXPECT_EQ(Preload.TakeMesh("chassis"), nullptr);
}
