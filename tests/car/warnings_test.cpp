// Warnings of scenes that play but look wrong, each case in a scene of its
// own; none for the shipped courses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "car/scenefile.h"
#include "car/warnings.h"
#include "tests/support/ode_environment.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

using TLines = std::vector<std::string>;

// A clean scene: ground, the driven car at its start place, with More
// inside the scene element.
std::string Course(const std::string& More) {
  return "<scene version=\"1\">\n"
         "  <place name=\"start\" x=\"0\" y=\"6\" z=\"0\"/>\n"
         "  <ground y=\"0\" texture=\"marmoblu\"/>\n"
         "  <car x=\"0\" y=\"6\" z=\"0\" driven=\"true\"/>\n" +
         More + "</scene>\n";
}

TLines WarningsOf(const std::string& File, const std::string& Text) {
  TStart Start;
  Start.SceneFile = File;
  Start.MediaFolder = CAR_SOURCE_DIR "/obj/";
  Start.Scene = ParseScene(Text, File);
  TFileMediaManager Media(CAR_SOURCE_DIR "/obj/", nullptr, SceneMediaFolder(File));
  return SceneWarnings(Start, Media);
}

TEST(Warnings, EachLooksWrongCaseIsSaid) {
  const struct {
    std::string More;
    TLines Lines;
  } Rows[] = {
      {"  <box x=\"20\" y=\"2\" z=\"20\" size=\"4 4 4\" mass=\"1\" texture=\"cassa\"/>\n", {}},
      {"  <box name=\"a\" x=\"20\" y=\"2\" z=\"20\" size=\"4 4 4\" mass=\"1\" texture=\"cassa\"/>\n"
       "  <box name=\"b\" x=\"21\" y=\"2\" z=\"20\" size=\"4 4 4\" mass=\"1\" texture=\"cassa\"/>\n",
       {"c.scene: warning: thing 3 (box \"a\") and thing 4 (box \"b\") overlap at the start, by 3"}},
      {"  <place name=\"wall\" x=\"30\" y=\"3\" z=\"0\"/>\n"
       "  <static-box x=\"30\" y=\"5\" z=\"0\" size=\"10 10 2\" texture=\"cassa\"/>\n",
       {"c.scene: warning: place 2 (wall): the car would stand inside thing 3 (static-box)"}},
      {"  <place name=\"high\" x=\"30\" y=\"26\" z=\"0\"/>\n",
       {"c.scene: warning: place 2 (high): the car would stand 24 above what is under it"}},
      {"  <static-box name=\"ramp\" x=\"30\" y=\"-20\" z=\"0\" size=\"10 2 10\" texture=\"cassa\"/>\n",
       {"c.scene: warning: thing 3 (static-box \"ramp\") is wholly below the ground: its top at y "
        "-19, the ground at 0"}},
      {"  <static-box x=\"30\" y=\"1\" z=\"0\" size=\"10 2 10\" turn=\"-0.26\" texture=\"cassa\"/>\n",
       {"c.scene: warning: thing 3 (static-box): a turn of -0.26 degrees: radians meant? (that "
        "many radians are -14.9 degrees)"}},
      // A gate passed towards -Z, with the start behind it only for +Z.
      {"  <race start=\"start\"/>\n"
       "  <checkpoint x=\"0\" y=\"0\" z=\"30\" width=\"10\" height=\"6\" heading=\"180\" texture=\"gate\"/>\n",
       {"c.scene: warning: thing 3 (checkpoint): no place and no gate before it stands behind it: "
        "is its heading turned round?"}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.More);
    EXPECT_EQ(WarningsOf("c.scene", Course(Row.More)), Row.Lines);
  }
}

TEST(Warnings, MediaOfTheCoursesOwnFoundOnlyAmongTheInstalledAreSaid) {
  // "icon" is installed, but no scene names it: it stands for a picture
  // made for one course and put among the installed media.
  const TScratch Scratch("car-warnings");
  const std::string File = (Scratch.Path / "c.scene").string();
  const std::string Box = "  <box x=\"20\" y=\"2\" z=\"20\" size=\"4 4 4\" mass=\"1\" texture=\"TEXTURE\"/>\n";
  const auto With = [&](const std::string& Texture) {
    std::string Text = Box;
    return Course(Text.replace(Text.find("TEXTURE"), 7, Texture));
  };
  EXPECT_EQ(WarningsOf(File, With("cassa")), TLines{});
  EXPECT_EQ(WarningsOf(File, With("icon")),
            TLines{File + ": warning: \"icon.png\" is not in " + (Scratch.Path / "obj").string() +
                   "/, only among the installed media (" CAR_SOURCE_DIR
                   "/obj/icon.png): the course needs it beside it to play elsewhere"});
  std::filesystem::create_directories(Scratch.Path / "obj");
  std::filesystem::copy_file(CAR_SOURCE_DIR "/obj/icon.png", Scratch.Path / "obj" / "icon.png");
  EXPECT_EQ(WarningsOf(File, With("icon")), TLines{});
}

TEST(Warnings, NoneForTheShippedCourses) {
  for (const char* Name : {"circuit", "sprint"}) {
    const std::string File = std::string(CAR_SOURCE_DIR "/courses/") + Name + ".scene";
    TStart Start;
    Start.SceneFile = File;
    Start.Scene = ReadSceneFile(File);
    TFileMediaManager Media(CAR_SOURCE_DIR "/obj/", nullptr, SceneMediaFolder(File));
    EXPECT_EQ(SceneWarnings(Start, Media), TLines{}) << Name;
  }
}

}  // namespace
