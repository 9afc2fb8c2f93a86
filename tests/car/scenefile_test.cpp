// Scene files: the built-in scene through a file and back bit for bit,
// turns in degrees that convert back exactly, and bad files refused with
// one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "car/recording.h"
#include "car/scenefile.h"
#include "car/startup.h"
#include "media/mediamanagerunit.h"
#include "tests/error_of.h"
#include "tests/support/files.h"
#include "tests/support/ode_environment.h"

namespace {

// Compares the stored bytes, so 0.0 and -0.0 differ here although == calls them equal. An array is
// compared whole, since sizeof A is that of the full array. It suits numbers and arrays of them;
// padding or pointers inside T would make the result meaningless.
template <typename T>
bool SameBits(const T& A, const T& B) {
  return std::memcmp(&A, &B, sizeof A) == 0;
}

// Every field of both scenes, numbers bit for bit.
void ExpectSameScene(const TScene& A, const TScene& B) {
  EXPECT_TRUE(SameBits(A.Gravity, B.Gravity));
  EXPECT_EQ(A.ChassisMesh, B.ChassisMesh);
  EXPECT_EQ(A.WheelMesh, B.WheelMesh);
  EXPECT_EQ(A.WheelTexture, B.WheelTexture);
  EXPECT_EQ(A.SkinPrefix, B.SkinPrefix);
  EXPECT_EQ(A.SkinCount, B.SkinCount);
  EXPECT_EQ(A.StartSkin, B.StartSkin);
  EXPECT_TRUE(SameBits(A.CameraStart, B.CameraStart));
  EXPECT_EQ(A.DrawOrder, B.DrawOrder);
  // The ASSERT leaves this function on a difference, so the loop below cannot index past the end
  // of B.
  ASSERT_EQ(A.Places.size(), B.Places.size());
  for (size_t I = 0; I < A.Places.size(); ++I) {
    // Counted from 1, as the parser's own messages count places and things.
    SCOPED_TRACE("place " + std::to_string(I + 1));
    EXPECT_EQ(A.Places[I].Name, B.Places[I].Name);
    EXPECT_TRUE(SameBits(A.Places[I].Position, B.Places[I].Position));
    EXPECT_TRUE(SameBits(A.Places[I].Heading, B.Places[I].Heading));
  }
  ASSERT_EQ(A.Things.size(), B.Things.size());
  for (size_t I = 0; I < A.Things.size(); ++I) {
    SCOPED_TRACE("thing " + std::to_string(I + 1));
    const TThing &T = A.Things[I], &U = B.Things[I];
    EXPECT_EQ(T.Kind, U.Kind);
    EXPECT_EQ(T.Name, U.Name);
    EXPECT_TRUE(SameBits(T.Place, U.Place));
    EXPECT_TRUE(SameBits(T.Turn.Axis, U.Turn.Axis));
    EXPECT_TRUE(SameBits(T.Turn.Angle, U.Turn.Angle));
    EXPECT_TRUE(SameBits(T.Sizes, U.Sizes));
    EXPECT_TRUE(SameBits(T.Mass, U.Mass));
    EXPECT_EQ(T.Mesh, U.Mesh);
    EXPECT_TRUE(SameBits(T.MeshScale, U.MeshScale));
    EXPECT_EQ(T.Texture, U.Texture);
    EXPECT_EQ(T.Driven, U.Driven);
    // Only some cars have Wheels. Both scenes must agree on that before either is dereferenced, so
    // this is an ASSERT too.
    ASSERT_EQ(bool(T.Wheels), bool(U.Wheels));
    if (T.Wheels) {
      EXPECT_TRUE(SameBits(T.Wheels->Steer, U.Wheels->Steer));
      EXPECT_TRUE(SameBits(T.Wheels->Speed, U.Wheels->Speed));
      EXPECT_TRUE(SameBits(T.Wheels->Force, U.Wheels->Force));
    }
  }
}

// Count places, named p1, p2, ...
std::string Places(size_t Count) {
  // The names differ because a repeated one is refused. Places(2) gives p1 and p2, and the cases
  // that need a clash or a later place build on that.
  std::string Text;
  for (size_t I = 1; I <= Count; ++I) Text += "<place name=\"p" + std::to_string(I) + "\"/>";
  return Text;
}

// A file of the scene's head and the things given, each a whole element.
std::string File(const std::string& Things, const std::string& Head = "<scene version=\"1\">") {
  // The driven car is put in because a scene without one is refused. It is thing 1, so the first
  // element in Things is thing 2 in messages. A test that needs something ahead of this car passes
  // it at the end of Head.
  return Head + "\n  <car x=\"0\" y=\"6\" z=\"0\" driven=\"true\"/>\n" + Things + "\n</scene>\n";
}

}  // namespace

TEST(SceneFile, BuiltInSceneReadsBackBitForBit) {
  const std::string Text = SceneText(BuiltInScene());
  const TScene Read = ParseScene(Text, "built-in.xml");
  ExpectSameScene(Read, BuiltInScene());
  EXPECT_EQ(SceneText(Read), Text);
  // The ramps' 0.45 radians, in degrees.
  EXPECT_NE(Text.find("turn=\"25.783100780887047\""), std::string::npos) << Text;
  // The places F1 to F4 go to, headings in degrees as they are kept.
  EXPECT_EQ(Read.Places.size(), 4u);
  EXPECT_NE(Text.find("<place name=\"jump\" x=\"-50\" y=\"6\" z=\"30\" heading=\"90\"/>"),
            std::string::npos)
      << Text;
}

TEST(SceneFile, TurnsAreTheFewestDegreesThatConvertBackExactly) {
  // 90 degrees has no exact value in radians, yet the text must come back as 90 and not as a long
  // decimal next to it.
  EXPECT_EQ(TurnDegreesText(TurnRadians(90)), "90");
  EXPECT_EQ(TurnDegreesText(TurnRadians(-12.5)), "-12.5");
  // The other way round: 0.45 radians has no short form in degrees, so the text needs as many
  // digits as it takes for the conversion to return exactly 0.45.
  EXPECT_EQ(TurnRadians(StrToFloat(TurnDegreesText(0.45))), 0.45);
  // Any angle either converts back bit for bit or is refused; the degrees
  // read by a file always do.
  std::mt19937_64 Random(7);
  // Two full turns wide, from -360 to 360 degrees, which is the range a file may give for a turn.
  std::uniform_real_distribution<double> Angle(-2 * M_PI, 2 * M_PI);
  int Exact = 0;
  for (int I = 0; I < 20000; ++I) {
    const double Radians = Angle(Random);
    std::string Text;
    // ErrorOf gives an empty string when nothing is thrown. An angle that no degree text can
    // reproduce is refused with an error, and it is skipped here without being counted.
    if (!ErrorOf([&] { Text = TurnDegreesText(Radians); }).empty()) continue;
    ASSERT_EQ(TurnRadians(StrToFloat(Text)), Radians) << Text;
    ++Exact;
    // Read has come from degrees, as an angle in a file does. The next line calls TurnDegreesText
    // outside ErrorOf, so a refusal would end the test as a failure.
    const double Read = TurnRadians(StrToFloat(Text));
    ASSERT_EQ(TurnRadians(StrToFloat(TurnDegreesText(Read))), Read);
  }
  // Refusals must stay rare: fewer than 2000 of the 20000 angles. Without this bound the test
  // would also pass if every angle were refused.
  EXPECT_GT(Exact, 18000);
}

TEST(SceneFile, WhatAFileLeavesOutIsAsTheBuiltInScene) {
  const TScene S = ParseScene(File("<!-- a box -->\n  <box size=\"1 2 3\" mass=\"2\" texture=\"cassa\"/>"), "f.xml");
  const TScene& B = BuiltInScene();
  EXPECT_TRUE(SameBits(S.Gravity, B.Gravity));
  EXPECT_EQ(S.ChassisMesh, B.ChassisMesh);
  EXPECT_EQ(S.SkinCount, B.SkinCount);
  EXPECT_EQ(S.StartSkin, B.StartSkin);
  EXPECT_TRUE(SameBits(S.CameraStart, B.CameraStart));
  ASSERT_EQ(S.Things.size(), 2u);
  EXPECT_EQ(S.Things[1].Name, "box");
  EXPECT_EQ(S.Things[1].Turn.Angle, 0);
  EXPECT_TRUE(S.DrawOrder.empty());
  // No places of its own: none of the built-in scene's either.
  EXPECT_TRUE(S.Places.empty());
  // The handling every car has; the car waits at a file's start.
  EXPECT_FALSE(S.Handling.Chosen());
  EXPECT_TRUE(S.HoldAtStart);
  EXPECT_FALSE(B.HoldAtStart);
  EXPECT_EQ(SceneSummary(S), "2 things: 1 car, 1 box; bounds x 0..0, y 0..6, z 0..0; 0 places");
}

// Places may stand between things and are kept in a list of their own, so they take no number from
// the things around them.
TEST(SceneFile, PlacesStandAnywhereInTheirOrderAtMostTwelve) {
  const TScene S = ParseScene(
      File("<place name=\"west lane_2\" x=\"-5.5\" z=\"1e2\" heading=\"-360\"/>\n"
           "  <box size=\"1 2 3\" mass=\"2\" texture=\"cassa\"/>\n"
           "  <place name=\"B\" y=\"100000\"/>"),
      "f.xml");
  // The box between the two places does not part them: B is place 2.
  ASSERT_EQ(S.Places.size(), 2u);
  EXPECT_EQ(S.Places[0].Name, "west lane_2");
  EXPECT_EQ(S.Places[0].Position[0], -5.5);
  // A coordinate that is left out is 0, as is the heading of the second place.
  EXPECT_EQ(S.Places[0].Position[1], 0);
  // Written as 1e2 in the file, so the exponent form is read as well.
  EXPECT_EQ(S.Places[0].Position[2], 100);
  // -360 is the very limit for a heading and still allowed; the case with 360.5 in the test of bad
  // files is just past it. The 100000 for y below is such a limit too.
  EXPECT_EQ(S.Places[0].Heading, -360);
  EXPECT_EQ(S.Places[1].Name, "B");
  EXPECT_EQ(S.Places[1].Position[1], 100000);
  EXPECT_EQ(S.Places[1].Heading, 0);
  // The places are written and read again, so their names, limits and left-out values must survive
  // a file as well.
  ExpectSameScene(ParseScene(SceneText(S), "f.xml"), S);
  // Exactly the greatest number is accepted. One place more is the last case of the test of bad
  // files.
  EXPECT_EQ(ParseScene(File(Places(MaxScenePlaces)), "f.xml").Places.size(), MaxScenePlaces);
}

TEST(SceneFile, BadFilesAreRefusedWithOneLine) {
  const struct {
    std::string Text, Message;
  } Cases[] = {
      // What the XML reader refuses, at its line and column.
      {"", "f.xml: the file is empty"},
      {"<scene version=\"1\"><box></scene>", "f.xml:1:20: <box> is not closed (</scene> at 1:25 comes first)"},
      {"<scene version=1/>", "f.xml:1:16: attribute \"version\" has no quotes around its value"},
      {"<scene version=\n/>", "f.xml:1:16: attribute \"version\" has no quotes around its value"},
      {File("<box x=\"" + std::string(100, '9') + "\" size=\"1 1 1\" mass=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): x must be within -100000 and 100000"},
      {File("<box x=\"1x" + std::string(100, '9') + "\"/>"),
       "f.xml: thing 2 (box): x \"1x" + std::string(38, '9') + "...\" is not a number"},
      {File("") + "<!-- fine -->\n<!-- cut", "f.xml:6:1: more after the end of the scene"},
      {File("") + "<x/>", "f.xml:5:1: more after the end of the scene"},
      // The document.
      {"<course version=\"1\"/>", "f.xml: <course> is not a scene"},
      {"<scene/>", "f.xml: <scene>: needs the attribute \"version\""},
      {"<scene version=\"2\"/>", "f.xml: <scene>: version \"2\" is not known; this program reads version 1"},
      {"<scene version=\"1\" size=\"3\"/>", "f.xml: <scene>: unknown attribute \"size\""},
      {File("<tree/>"), "f.xml: unknown element <tree> after thing 1"},
      {File("hello"), "f.xml: text in the scene after thing 1"},
      {File("<camera/><camera/>"), "f.xml: <camera> is given twice"},
      {"<scene version=\"1\"/>", "f.xml: no car is driven=\"true\": one car must be"},
      {File("<car driven=\"true\"/>"), "f.xml: thing 2 (car): a second driven car"},
      // Attributes.
      {File("<box size=\"1 1 1\" mass=\"1\" texture=\"t\" colour=\"red\"/>"),
       "f.xml: thing 2 (box): unknown attribute \"colour\""},
      {File("<box size=\"1 1 1\" mass=\"1\" mass=\"2\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): attribute \"mass\" is given twice"},
      {File("<box size=\"1 1 1\" texture=\"t\"/>"), "f.xml: thing 2 (box): needs the attribute \"mass\""},
      {File("<ground x=\"1\" texture=\"t\"/>"), "f.xml: thing 2 (ground): unknown attribute \"x\""},
      {File("<box size=\"1 1\" mass=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): size \"1 1\" is not three numbers"},
      {File("<box x=\" 1\" size=\"1 1 1\" mass=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): x \" 1\" is not a number"},
      {File("<box x=\"nan\" size=\"1 1 1\" mass=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): x \"nan\" is not a number"},
      {File("<cars skin-count=\"$8\"/>"), "f.xml: <cars>: skin-count \"$8\" is not a whole number"},
      {File("<car driven=\"yes\"/>"), "f.xml: thing 2 (car): driven \"yes\" is neither true nor false"},
      {File("<box size=\"1 1 1\" mass=\"1\" texture=\"t\"><x/></box>"),
       "f.xml: thing 2 (box): unknown element <x> inside"},
      // Values.
      {File("<box size=\"1 1 1\" mass=\"0\" texture=\"t\"/>"), "f.xml: thing 2 (box): mass must be at least 0.001"},
      {File("<box size=\"1 1 1\" mass=\"0.0009\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): mass must be at least 0.001"},
      {File("<box size=\"1 0.0009 1\" mass=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): size must be at least 0.001"},
      {File("<static-box size=\"1e-100 1 1\" texture=\"t\"/>"),
       "f.xml: thing 2 (static-box): size must be at least 0.001"},
      {File("<sphere radius=\"0.0009\" mass=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (sphere): radius must be at least 0.001"},
      {File("<box size=\"1 1 1\" mass=\"1e300\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): mass must be at most 100000"},
      {File("<box size=\"1 -1 1\" mass=\"1\" texture=\"t\"/>"), "f.xml: thing 2 (box): size must be at least 0.001"},
      {File("<sphere radius=\"0\" mass=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (sphere): radius must be at least 0.001"},
      {File("<box z=\"100001\" size=\"1 1 1\" mass=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): z must be within -100000 and 100000"},
      {File("<camera y=\"1e9\"/>"), "f.xml: <camera>: y must be within -100000 and 100000"},
      {File("<gravity y=\"-1e6\"/>"), "f.xml: <gravity>: y must be within -100000 and 100000"},
      {File("<static-box size=\"1 1 1\" turn=\"400\" texture=\"t\"/>"),
       "f.xml: thing 2 (static-box): turn must be within -360 and 360 degrees"},
      {File("<static-box size=\"1 1 1\" turn=\"4\" axis=\"0 0 0\" texture=\"t\"/>"),
       "f.xml: thing 2 (static-box): axis must not be 0 0 0"},
      {File("<car turn=\"4\" texture=\"t\"/>"), "f.xml: thing 2 (car): unknown attribute \"turn\""},
      {File("<car steer=\"0.3\" texture=\"t\"/>"),
       "f.xml: thing 2 (car): steer, speed and force go together; speed and force are missing"},
      {File("<car steer=\"3\" speed=\"1\" force=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (car): steer must be within -1.5 and 1.5"},
      {File("<car texture=\"t\"/>", "<scene version=\"1\"><car x=\"1\" driven=\"true\" texture=\"t\"/>"),
       "f.xml: thing 1 (car): unknown attribute \"texture\""},
      {File("<trimesh mesh=\"../../etc/passwd\" texture=\"t\"/>"),
       "f.xml: thing 2 (trimesh): mesh \"../../etc/passwd\" is not a name of a mesh or texture"},
      {File("<box size=\"1 1 1\" mass=\"1\" texture=\"a/b\"/>"),
       "f.xml: thing 2 (box): texture \"a/b\" is not a name of a mesh or texture"},
      {File("<box size=\"1 1 1\" mass=\"1\"/>"), "f.xml: thing 2 (box): needs the attribute \"texture\""},
      {File("<box name=\"a\tb\" size=\"1 1 1\" mass=\"1\" texture=\"t\"/>"),
       "f.xml: thing 2 (box): name \"a\\x09b\" must be 1 to 64 printable characters without \" < > &"},
      {File("<trimesh mesh=\"road\" scale=\"0\" texture=\"t\"/>"),
       "f.xml: thing 2 (trimesh): scale must be at least 0.001 and at most 1000"},
      {File("<trimesh mesh=\"road\" scale=\"0.0009\" texture=\"t\"/>"),
       "f.xml: thing 2 (trimesh): scale must be at least 0.001 and at most 1000"},
      {File("<cars skin-count=\"9\"/>"), "f.xml: <cars>: skin-count must be from 1 to 8"},
      {File("<cars skin-count=\"2\" start-skin=\"2\"/>"), "f.xml: <cars>: start-skin must be from 0 to 1"},
      {File("<cars drag=\"-1\"/>"), "f.xml: <cars>: drag must be from 0 to 1000 (units a second lost each second)"},
      {File("<cars drag=\"fast\"/>"), "f.xml: <cars>: drag \"fast\" is not a number"},
      {File("<cars steer-rate=\"0\"/>"),
       "f.xml: <cars>: steer-rate must be above 0 and at most 1000 (radians a second)"},
      {File("<cars steer-rate=\"1e9\"/>"),
       "f.xml: <cars>: steer-rate must be above 0 and at most 1000 (radians a second)"},
      {File("<cars brake=\"1001\"/>"), "f.xml: <cars>: brake must be from 0 to 1000"},
      {File("<cars brake=\"inf\"/>"), "f.xml: <cars>: brake \"inf\" is not a number"},
      {File("<drawing order=\"1 1\"/>"), "f.xml: <drawing order>: thing 1 stands twice"},
      {File("<drawing order=\"2\"/>"), "f.xml: <drawing order>: there is no thing 2"},
      // Places.
      {File("<place x=\"1\"/>"), "f.xml: place 1: needs the attribute \"name\""},
      {File(Places(1) + "<place name=\"b\" heading=\"east\"/>"),
       "f.xml: place 2: heading \"east\" is not a number"},
      {File(Places(1) + "<place name=\"b\" z=\"inf\"/>"), "f.xml: place 2: z \"inf\" is not a number"},
      {File(Places(1) + "<place name=\"b\" x=\"-100000.5\"/>"),
       "f.xml: place 2: x must be within -100000 and 100000"},
      {File(Places(1) + "<place name=\"b\" y=\"1e300\"/>"),
       "f.xml: place 2: y must be within -100000 and 100000"},
      {File(Places(1) + "<place name=\"b\" heading=\"360.5\"/>"),
       "f.xml: place 2: heading must be within -360 and 360 degrees"},
      {File("<place name=\"a\" turn=\"90\"/>"), "f.xml: place 1: unknown attribute \"turn\""},
      {File("<place name=\"a\" x=\"1\" x=\"2\"/>"), "f.xml: place 1: attribute \"x\" is given twice"},
      {File("<place name=\"a\"><car/></place>"), "f.xml: place 1: unknown element <car> inside"},
      {File(Places(2) + "<place name=\"p2\"/>"), "f.xml: place 3: name \"p2\" is place 2's already"},
      {File("<place name=\"\"/>"),
       "f.xml: place 1: name \"\" must be 1 to 32 letters, digits, spaces, - and _, a letter or digit "
       "first and last"},
      {File("<place name=\"jump \"/>"),
       "f.xml: place 1: name \"jump \" must be 1 to 32 letters, digits, spaces, - and _, a letter or "
       "digit first and last"},
      {File("<place name=\"a/b\"/>"),
       "f.xml: place 1: name \"a/b\" must be 1 to 32 letters, digits, spaces, - and _, a letter or "
       "digit first and last"},
      {File("<place name=\"" + std::string(33, 'a') + "\"/>"),
       "f.xml: place 1: name \"" + std::string(33, 'a') +
           "\" must be 1 to 32 letters, digits, spaces, - and _, a letter or digit first and last"},
      {File(Places(MaxScenePlaces + 1)), "f.xml: more than 12 places"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    const std::string Message = ErrorOf([&] { ParseScene(Case.Text, "f.xml"); });
    EXPECT_EQ(Message, Case.Message);
    EXPECT_EQ(Message.find('\n'), std::string::npos);
  }
}

TEST(SceneFile, AtMostTenThousandThings) {
  std::string Things;
  // Counting starts at 1 because File adds the car: 9999 spheres and the car make 10000 things,
  // the most allowed.
  for (size_t I = 1; I < MaxSceneThings; ++I) Things += "<sphere radius=\"1\" mass=\"1\" texture=\"t\"/>";
  EXPECT_EQ(ParseScene(File(Things), "f.xml").Things.size(), MaxSceneThings);
  // The extra sphere also lacks its radius, mass and texture. The message speaks of the number
  // instead, so the limit is checked before the element's attributes are read.
  EXPECT_EQ(ErrorOf([&] { ParseScene(File(Things + "<sphere/>"), "f.xml"); }),
            "f.xml: more than 10000 things");
}

// A file whose size the system does not give is held to the bound as it is
// read, not read until memory runs out.
TEST(SceneFile, AFileWithoutASizeIsHeldToTheBound) {
  EXPECT_EQ(ErrorOf([] { ReadSceneFile("/proc/self/pagemap"); }), "/proc/self/pagemap: larger than 32 MB");
}

// A handling a file gives is kept, each attribute alone, and written back;
// one it leaves out is not written.
TEST(SceneFile, TheHandlingGivenIsReadAndWrittenBackAlone) {
  const struct {
    std::string Cars;
    std::optional<dReal> Drag, SteerRate, Brake;
  } Rows[] = {{"", {}, {}, {}},
              {" drag=\"1.5\"", 1.5, {}, {}},
              {" steer-rate=\"4\"", {}, 4, {}},
              {" brake=\"0\"", {}, {}, 0},
              {" drag=\"0.25\" steer-rate=\"2.5\" brake=\"3\"", 0.25, 2.5, 3}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Cars);
    const TScene S = ParseScene(File("<cars" + Row.Cars + "/>"), "f.xml");
    EXPECT_EQ(S.Handling.Drag, Row.Drag);
    EXPECT_EQ(S.Handling.SteerRate, Row.SteerRate);
    EXPECT_EQ(S.Handling.Brake, Row.Brake);
    const std::string Text = SceneText(S);
    const size_t Cars = Text.find("<cars ");
    const std::string Line = Text.substr(Cars, Text.find('\n', Cars) - Cars);
    EXPECT_EQ(Line, "<cars chassis=\"chassis\" wheel=\"ruota\" wheel-texture=\"ruota\" skin-prefix=\"car\" "
                    "skin-count=\"8\" start-skin=\"4\"" + Row.Cars + "/>");
    EXPECT_EQ(SceneText(ParseScene(Text, "g.xml")), Text);
  }
}

TEST(SceneFile, WrittenToAFileAndReadBack) {
  TScratch Dir;
  const std::string Path = (Dir.Path / "built-in.xml").string();
  WriteSceneFile(BuiltInScene(), Path);
  ExpectSameScene(ReadSceneFile(Path), BuiltInScene());
  EXPECT_EQ(ErrorOf([&] { ReadSceneFile((Dir.Path / "none.xml").string()); }),
            "Unable to read the scene \"" + (Dir.Path / "none.xml").string() + "\": No such file or directory");
  EXPECT_EQ(ErrorOf([&] { ReadSceneFile(Dir.Path.string()); }),
            "Unable to read the scene \"" + Dir.Path.string() + "\": a folder");
  EXPECT_EQ(ErrorOf([&] { WriteSceneFile(BuiltInScene(), (Dir.Path / "no/such.xml").string()); }),
            "Unable to write \"" + (Dir.Path / "no/such.xml").string() + "\": No such file or directory");
  EXPECT_EQ(SceneMediaFolder(Path), (Dir.Path / "obj/").string());
  EXPECT_EQ(SceneMediaFolder("course.xml"), "obj/");
}

// The scene's own obj/ comes first, then the media folder; what is in
// neither is said with both places, before any window would open.
TEST(SceneFile, MediaAreLookedForBesideTheSceneFirst) {
  TScratch Dir;
  std::filesystem::create_directories(Dir.Path / "obj");
  const std::string Scene = (Dir.Path / "s.xml").string();
  const std::string Square = ReadFile(std::string(CAR_SOURCE_DIR) + "/obj/road.mesh");
  WriteFile(Dir.Path / "obj" / "slab.mesh", Square);
  WriteFile(Dir.Path / "obj" / "paint.png", ReadFile(std::string(CAR_SOURCE_DIR) + "/obj/cassa.png"));
  TFileMediaManager Media("obj/", nullptr, SceneMediaFolder(Scene));
  EXPECT_EQ(Media.MeshFileName("slab"), (Dir.Path / "obj/slab.mesh").string());
  EXPECT_EQ(Media.MeshFileName("road"), "obj/road.mesh");
  // What start-up does before a window would open.
  const auto BuildPlayable = [](const TScene& Things, const std::string& File,
                                     const std::string& Folder) {
    TStart Start;
    Start.SceneFile = File;
    Start.Scene = Things;
    Start.MediaFolder = Folder;
    const std::unique_ptr<TFileMediaManager> Found = StartMedia(Start);
    BuildPlayableWorld(Start, *Found);
  };

  const TScene Good = ParseScene(File("<trimesh mesh=\"slab\" texture=\"paint\"/>"), Scene);
  EXPECT_EQ(ErrorOf([&] { BuildPlayable(Good, Scene, "obj/"); }), "");
  const TScene NoMesh = ParseScene(File("<trimesh mesh=\"nomesh\" texture=\"paint\"/>"), Scene);
  EXPECT_EQ(ErrorOf([&] { BuildPlayable(NoMesh, Scene, "obj/"); }),
            Scene + ": Unable to find the mesh \"nomesh\": looked in \"" +
                (Dir.Path / "obj/nomesh.mesh").string() + "\" and \"obj/nomesh.mesh\"");
  const TScene NoTexture = ParseScene(File("<trimesh mesh=\"slab\" texture=\"nopaint\"/>"), Scene);
  EXPECT_EQ(ErrorOf([&] { BuildPlayable(NoTexture, Scene, "obj/"); }),
            Scene + ": Unable to find the texture \"nopaint\": looked in \"" +
                (Dir.Path / "obj/nopaint.png").string() + "\" and \"obj/nopaint.png\"");
  WriteFile(Dir.Path / "obj" / "flat.mesh",
            "<MESH><NAME>flat</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><POINTS/><FACES/></MESH>");
  const TScene Flat = ParseScene(File("<trimesh mesh=\"flat\" texture=\"paint\"/>"), Scene);
  EXPECT_NE(ErrorOf([&] { BuildPlayable(Flat, Scene, "obj/"); }).find(Scene + ": "), std::string::npos);
}

// A drive made on a scene file names it, by its name only, and the checksum
// of its bytes; its replay plays that scene, found beside the recording, and
// refuses it when it is gone or its bytes differ.
TEST(SceneFile, ReplaysPlayTheSceneTheirDriveWasMadeOn) {
  TScratch Dir;
  const std::string Scene = (Dir.Path / "s.xml").string(), Drive = (Dir.Path / "d.rec").string();
  const std::string Bytes = File("<ground texture=\"marmoblu\"/>");
  WriteFile(Scene, Bytes);
  {
    TRecorder Recorder(Drive, stderr, Scene, SceneChecksum(Bytes));
    Recorder.Change(TControlChange{5, TControls{hkUp, 4}});
    Recorder.End(9, TPose());
  }
  const TRecording Made = ReadRecording(Drive);
  EXPECT_EQ(Made.SceneFile, "s.xml");
  EXPECT_EQ(Made.SceneSum, SceneChecksum(Bytes));
  const std::string Text = RecordingText(Made);
  EXPECT_EQ(Text.substr(0, 22), "car-recording 4\nscene ");
  EXPECT_EQ(Text.substr(38, 7), " s.xml\n");
  std::string Played;
  EXPECT_EQ(ReplayScene(Made, Drive, "", Played).Things.size(), 2u);
  EXPECT_EQ(Played, Scene);

  // A name with a folder is looked for nowhere.
  TRecording Moved = Made;
  Moved.SceneFile = "elsewhere/s.xml";
  EXPECT_EQ(ErrorOf([&] { ReplayScene(Moved, Drive, "", Played); }),
            Drive + ":2: the scene \"elsewhere/s.xml\" is named with a folder; a recording names its "
                    "scene file by name only (give the scene with --scene)");
  // Given, the scene is played whatever the recording names.
  ReplayScene(Moved, Drive, Scene, Played);
  EXPECT_EQ(Played, Scene);
  // A scene given is played, if it has the bytes.
  TScratch Other;
  WriteFile(Other.Path / "copy.xml", Bytes);
  ReplayScene(Made, Drive, (Other.Path / "copy.xml").string(), Played);
  EXPECT_EQ(Played, (Other.Path / "copy.xml").string());

  WriteFile(Scene, Bytes + " ");
  EXPECT_EQ(ErrorOf([&] { ReplayScene(Made, Drive, "", Played); }),
            Drive + ": recorded on another \"s.xml\": the bytes of \"" + Scene +
                "\" differ from those it was made on");
  std::filesystem::remove(Scene);
  EXPECT_EQ(ErrorOf([&] { ReplayScene(Made, Drive, "", Played); }),
            Drive + ": its scene \"s.xml\" is missing; give it with --scene");

  // A drive on the built-in scene plays it, or the scene given.
  TRecording BuiltIn = Made;
  BuiltIn.SceneFile.clear();
  EXPECT_EQ(ReplayScene(BuiltIn, Drive, "", Played).Things.size(), BuiltInScene().Things.size());
  EXPECT_EQ(Played, "");
  // Written as every drive is, with no scene line.
  EXPECT_EQ(RecordingText(BuiltIn).substr(0, 16), "car-recording 4\n");
  EXPECT_EQ(RecordingText(BuiltIn).find("scene"), std::string::npos);
}
