// Courses found by name: which file --scene NAME plays, what it says when
// a file and a course share the name, and where it looked when neither is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "car/courses.h"
#include "tests/error_of.h"
#include "tests/support/scratch_fixture.h"

namespace fs = std::filesystem;

namespace {

// Checks course lookup from the text of a path up to files on disk. The first test works on
// strings alone: the courses folder replaces the media folder's last part, with or without a
// closing slash. The fixture tests then call FindCourse on relative paths inside a scratch folder,
// comparing the path it returns, the warning it fills in and the error it throws.
TEST(Courses, TheFolderIsTheMediaFoldersSiblingAndOnlyBareNamesMayNameACourse) {
  EXPECT_EQ(CoursesFolder("obj/"), "courses/");
  EXPECT_EQ(CoursesFolder("/usr/share/car/obj/"), "/usr/share/car/courses/");
  EXPECT_EQ(CoursesFolder("/opt/car/share/car/obj"), "/opt/car/share/car/courses/");
  for (const char* Name : {"circuit", "my course", ".hidden", "circuit.xml"})
    EXPECT_TRUE(MayNameCourse(Name)) << Name;
  // Refused are the empty name, a name with a slash and one ending in .scene; a leading dot or
  // another extension is no bar.
  for (const char* Name : {"", "circuit.scene", "./circuit", "courses/circuit", "/tmp/x", ".scene"})
    EXPECT_FALSE(MayNameCourse(Name)) << Name;
}

using CourseLookup = TInScratchFolder<>;

TEST_F(CourseLookup, AFileHereWinsTheCourseIsFoundOtherwiseAndEitherSaysWhatItPassedOver) {
  fs::create_directories("share/courses");
  // Only share/courses is created: the media folder need not exist for its sibling to be found.
  const std::string Media = "share/obj/";
  const std::string Course = "share/courses/circuit.scene";
  const std::string Here = (Dir / "circuit").string(), HereScene = (Dir / "circuit.scene").string();
  const std::string CourseFull = (Dir / Course).string();
  // A bare circuit file beats the course, but circuit.scene loses to it, so with all three present
  // the warning names just the course.
  const struct {
    bool File, FileScene, InCourses;
    std::string Plays, Warning;
  } Cases[] = {
      {false, false, true, Course, ""},
      {true, false, false, "circuit", ""},
      {true, false, true, "circuit",
       "playing the file \"" + Here + "\", not the course \"" + CourseFull +
           "\" (give --scene " + Course + " for it)"},
      {false, true, true, Course,
       "playing the course \"" + CourseFull + "\", not the file \"" + HereScene +
           "\" (give --scene circuit.scene for it)"},
      {true, true, true, "circuit",
       "playing the file \"" + Here + "\", not the course \"" + CourseFull +
           "\" (give --scene " + Course + " for it)"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.File) + std::to_string(Case.FileScene) +
                 std::to_string(Case.InCourses));
    for (const auto& [Wanted, Path] : {std::pair{Case.File, "circuit"},
                                       std::pair{Case.FileScene, "circuit.scene"},
                                       std::pair{Case.InCourses, Course.c_str()}}) {
      // The cases share one folder, so each first clears what the previous one left.
      fs::remove(Path);
      if (Wanted) std::ofstream(Path) << "<scene version=\"1\"/>";
    }
    // Starts non-empty, so the cases expecting no warning show that FindCourse clears it.
    std::string Warning = "left from before";
    EXPECT_EQ(FindCourse("circuit", Media, Warning), Case.Plays);
    EXPECT_EQ(Warning, Case.Warning);
  }
}

// A folder is no file: with no course of its name, it is said as a folder.
TEST_F(CourseLookup, NeitherAFileNorACourseNamesBothPlacesAndAFolderIsNoFile) {
  fs::create_directories("share/courses/circuit.scene");  // a folder, not a course
  std::string Warning;
  EXPECT_EQ(ErrorOf([&] { FindCourse("circuit", "share/obj/", Warning); }),
            "Unable to find the scene \"circuit\"; looked in \"" + (Dir / "circuit").string() +
                "\" and \"" + (Dir / "share/courses/circuit.scene").string() + "\"");
  fs::create_directories("circuit");
  EXPECT_EQ(ErrorOf([&] { FindCourse("circuit", "share/obj/", Warning); }),
            "Unable to read the scene \"circuit\": a folder");
}

}  // namespace
