// What a scene file's author is told: each bad file with the one line it
// gets, at the line and column to fix, naming what was meant where a slip
// of a known name explains the fault; and what --write-scene replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "car/scenefile.h"
#include "tests/error_of.h"
#include "tests/support/files.h"

namespace {

// A file of lines: the scene's head, a driven car, Things, the scene's end.
std::string Scene(const std::string& Things) {
  return "<scene version=\"1\">\n"
         "  <car x=\"0\" y=\"6\" z=\"0\" driven=\"true\"/>\n" +
         Things + "</scene>\n";
}

const std::string Box = "  <box size=\"1 1 1\" mass=\"1\" texture=\"cassa\"/>\n";

}  // namespace

TEST(SceneMessages, EachBadFileSaysWhatToFix) {
  const struct {
    std::string Text, Message;
  } Cases[] = {
      // The XML, at the line and column to look at.
      {"", "c.xml: the file is empty"},
      {"\n  \n", "c.xml: the file is empty"},
      {"<!-- only a comment -->\n", "c.xml:1:1: no root element"},
      {Scene("  <box size=\"1 1 1\" mass=\"1\" texture=\"cassa\">\n"),
       "c.xml:3:3: <box> is not closed (</scene> at 4:1 comes first)"},
      {Scene(Box).substr(0, 60), "c.xml:1:1: <scene> is not closed (the file ends first)"},
      {"<scene version=\"1\">\n  <car driven=\"true\"/>\n</scen>\n",
       "c.xml:3:1: </scen> closes <scene>: expected </scene>"},
      {"</scene>\n", "c.xml:1:1: </scene> closes nothing: no element is open"},
      {Scene("  <box size=1/>\n"), "c.xml:3:13: attribute \"size\" has no quotes around its value"},
      {Scene("  <box size=\"1 1 1/>\n"), "c.xml:3:13: attribute \"size\" has no closing quote"},
      {"<scene version=\"1\">\n  <box size=\"1 1 1\"", "c.xml:2:3: the tag is not ended by \">\""},
      {Scene("  <!-- a box\n"), "c.xml:3:3: the comment is not closed by \"-->\""},
      {Scene("") + "\n<box/>\n", "c.xml:5:1: more after the end of the scene"},
      // A slip of a known name says what was meant, before what it leaves missing.
      {Scene("  <box size=\"1 1 1\" mass=\"1\" textur=\"cassa\"/>\n"),
       "c.xml: thing 2 (box): unknown attribute \"textur\" (did you mean \"texture\"?)"},
      {Scene("  <box size=\"1 1 1\" mas=\"0.2\" texture=\"cassa\"/>\n"),
       "c.xml: thing 2 (box): unknown attribute \"mas\" (did you mean \"mass\"?)"},
      {Scene("  <box Size=\"1 1 1\" mass=\"1\" texture=\"cassa\"/>\n"),
       "c.xml: thing 2 (box): unknown attribute \"Size\" (did you mean \"size\"?)"},
      {Scene("  <box size=\"1 1 1\" mass=\"1\" texture=\"cassa\" X=\"3\"/>\n"),
       "c.xml: thing 2 (box): unknown attribute \"X\" (did you mean \"x\"?)"},
      {Scene("  <sphere raduis=\"1\" mass=\"1\" texture=\"cassa\"/>\n"),
       "c.xml: thing 2 (sphere): unknown attribute \"raduis\" (did you mean \"radius\"?)"},
      {Scene("  <place nmae=\"start\"/>\n"), "c.xml: place 1: unknown attribute \"nmae\" (did you mean \"name\"?)"},
      {Scene("  <cars skin-cout=\"2\"/>\n"),
       "c.xml: <cars>: unknown attribute \"skin-cout\" (did you mean \"skin-count\"?)"},
      {"<scene verison=\"1\"/>\n", "c.xml: <scene>: unknown attribute \"verison\" (did you mean \"version\"?)"},
      // Far from every known name, or a one-letter name: no guess.
      {Scene("  <box size=\"1 1 1\" mass=\"1\" texture=\"cassa\" colour=\"red\"/>\n"),
       "c.xml: thing 2 (box): unknown attribute \"colour\""},
      {Scene("  <camera w=\"1\"/>\n"), "c.xml: <camera>: unknown attribute \"w\""},
      {Scene("  <bx size=\"1 1 1\"/>\n"), "c.xml: unknown element <bx> after thing 1 (did you mean <box>?)"},
      {Scene("  <spehre/>\n"), "c.xml: unknown element <spehre> after thing 1 (did you mean <sphere>?)"},
      {Scene("  <tree/>\n"), "c.xml: unknown element <tree> after thing 1"},
      {"<scen version=\"1\"/>\n", "c.xml: <scen> is not a scene (did you mean <scene>?)"},
      // No driven car, said before the other cars' attributes mislead.
      {"<scene version=\"1\">\n  <car x=\"1\"/>\n</scene>\n", "c.xml: no car is driven=\"true\": one car must be"},
      {"<scene version=\"1\">\n  <car driven=\"false\" texture=\"t\"/>\n</scene>\n",
       "c.xml: no car is driven=\"true\": one car must be"},
      {"<scene version=\"1\">\n  <car drivn=\"true\"/>\n</scene>\n",
       "c.xml: thing 1 (car): unknown attribute \"drivn\" (did you mean \"driven\"?)"},
      {"<scene version=\"1\">\n  <cr driven=\"true\"/>\n</scene>\n",
       "c.xml: unknown element <cr> (did you mean <car>?)"},
      // A car driving on its own needs all three.
      {Scene("  <car steer=\"0.3\" texture=\"t\"/>\n"),
       "c.xml: thing 2 (car): steer, speed and force go together; speed and force are missing"},
      {Scene("  <car steer=\"0.3\" speed=\"2\" texture=\"t\"/>\n"),
       "c.xml: thing 2 (car): steer, speed and force go together; force is missing"},
      {Scene("  <car force=\"1\" texture=\"t\"/>\n"),
       "c.xml: thing 2 (car): steer, speed and force go together; steer and speed are missing"},
      // The drawing order names the number at fault.
      {Scene(Box + Box + "  <drawing order=\"2 1\"/>\n"), "c.xml: <drawing order>: thing 3 is missing"},
      {Scene(Box + "  <drawing order=\"2 2 1\"/>\n"), "c.xml: <drawing order>: thing 2 stands twice"},
      {Scene(Box + "  <drawing order=\"2 1 9\"/>\n"), "c.xml: <drawing order>: there is no thing 9"},
      {Scene(Box + "  <drawing order=\"2 one\"/>\n"), "c.xml: <drawing order>: \"one\" is not the number of a thing"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(ErrorOf([&] { ParseScene(Case.Text, "c.xml"); }), Case.Message);
  }
}

// Written in the order its things stand, a file holds no <drawing>, so a
// thing added to it still loads; an order of its own is kept.
TEST(SceneMessages, AWrittenSceneStaysEditable) {
  const TScene Plain = ParseScene(Scene(Box + Box + "  <drawing order=\"1 2 3\"/>\n"), "c.xml");
  const std::string Text = SceneText(Plain);
  EXPECT_EQ(Text.find("<drawing"), std::string::npos) << Text;
  const size_t End = Text.find("</scene>");
  ASSERT_NE(End, std::string::npos);
  const std::string Added = Text.substr(0, End) + Box + Text.substr(End);
  EXPECT_EQ(ParseScene(Added, "c.xml").Things.size(), 4u);
  const TScene Own = ParseScene(Scene(Box + Box + "  <drawing order=\"3 1 2\"/>\n"), "c.xml");
  EXPECT_NE(SceneText(Own).find("<drawing order=\"3 1 2\"/>"), std::string::npos);
}

// --write-scene takes a new file, an empty one or an earlier scene file;
// anything else is left as it is, and a FIFO, a folder or a device is never
// opened (a FIFO would wait for a reader).
TEST(SceneMessages, WritingReplacesOnlyAScene) {
  TScratch Dir;
  ASSERT_FALSE(Dir.Path.empty());
  const TScene Built = ParseScene(Scene(Box), "c.xml");
  const std::string Written = SceneText(Built);
  const struct {
    const char* Name;
    std::string Before;
  } Taken[] = {
      {"new.xml", ""},  // not made beforehand
      {"empty.xml", ""},
      {"earlier.xml", "<scene version=\"1\"><car driven=\"true\"/></scene>\n"},
      {"commented.xml", "<?xml version=\"1.0\"?>\n<!-- a course -->\n<scene version=\"1\">\n  <cut"},
  };
  for (const auto& Case : Taken) {
    SCOPED_TRACE(Case.Name);
    const std::string Path = (Dir.Path / Case.Name).string();
    if (std::string(Case.Name) != "new.xml") WriteFile(Path, Case.Before);
    EXPECT_EQ(ErrorOf([&] { WriteSceneFile(Built, Path); }), "");
    EXPECT_EQ(ReadFile(Path), Written);
  }
  const std::string Recording = "car-recording 3\nscene 0123456789abcdef c.xml\nend 1 position 0 0 0\n";
  const struct {
    const char* Name;
    std::string Before;
  } Kept[] = {
      {"drive.rec", Recording},
      {"notes.xml", "<scenery/>\n"},
      {"text.xml", "scene\n"},
  };
  for (const auto& Case : Kept) {
    SCOPED_TRACE(Case.Name);
    const std::string Path = (Dir.Path / Case.Name).string();
    WriteFile(Path, Case.Before);
    EXPECT_EQ(ErrorOf([&] { WriteSceneFile(Built, Path); }), "\"" + Path + "\" is not a scene file; not overwritten");
    EXPECT_EQ(ReadFile(Path), Case.Before);
  }
  const std::string Fifo = (Dir.Path / "fifo.xml").string();
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  EXPECT_EQ(ErrorOf([&] { WriteSceneFile(Built, Fifo); }), "Unable to create file \"" + Fifo + "\": not a regular file");
  EXPECT_EQ(ErrorOf([&] { WriteSceneFile(Built, Dir.Path.string()); }),
            "Unable to create file \"" + Dir.Path.string() + "\": a folder");
  EXPECT_EQ(ErrorOf([&] { WriteSceneFile(Built, "/dev/null"); }),
            "Unable to create file \"/dev/null\": not a regular file");
}
