// carsim run as a program, from the project root unless said otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/car/resting_height.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/run.h"

#ifdef CARSIM_MAP
#include <cairo.h>
#endif

namespace {

using TResult = TRun;

// Count boxes at one spot, in one another.
std::string Pile(int Count) {
  std::string Text;
  for (int I = 0; I < Count; ++I)
    Text += "<box x=\"20\" y=\"2\" z=\"20\" size=\"4 4 4\" mass=\"0.05\" texture=\"cassa\"/>";
  return Text;
}

// Turns carsim's CSV into numbers, one inner vector per line after the header. Cells keep the
// order of Header: 0 is the step, 1 to 3 the position, 4 to 6 vx to vz, 7 to 9 the forward
// direction, 10 to 12 the up direction. A cell that is not a number makes std::stod throw, which
// fails the calling test.
std::vector<std::vector<double>> Rows(const std::string& Out) {
  std::vector<std::vector<double>> Table;
  std::istringstream Lines(Out);
  std::string Line;
  std::getline(Lines, Line);  // header
  while (std::getline(Lines, Line)) {
    std::vector<double> Row;
    std::istringstream Cells(Line);
    std::string Cell;
    while (std::getline(Cells, Cell, ',')) Row.push_back(std::stod(Cell));
    Table.push_back(Row);
  }
  return Table;
}

const char* const Header = "step,x,y,z,vx,vy,vz,fx,fy,fz,ux,uy,uz\n";

TEST(Carsim, PrintsAHeaderAndOneRowPerStep) {
  const TResult R = RunCarsim("--steps 5");
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(R.Out.substr(0, std::string(Header).size()), Header);
  const auto Table = Rows(R.Out);
  ASSERT_EQ(Table.size(), 5u);
  for (size_t I = 0; I < 5; ++I) {
    ASSERT_EQ(Table[I].size(), 13u);
    // Steps count from 1: the first row is the state after one step, not the starting pose.
    EXPECT_EQ(Table[I][0], I + 1);
  }
  // The driven car falls from its start at (0, 6, 0), facing +Z, upright.
  EXPECT_NEAR(Table[0][1], 0, 1e-6);
  // By step 5 the height (cell 2) is below the starting 6 and vy (cell 5) is negative. Cells 9 and
  // 11 below are fz and uy.
  EXPECT_LT(Table[4][2], 6);
  EXPECT_LT(Table[4][5], 0);
  EXPECT_NEAR(Table[0][9], 1, 1e-6);
  EXPECT_NEAR(Table[0][11], 1, 1e-6);
}

TEST(Carsim, DefaultsToAThousandSteps) {
  const TResult R = RunCarsim("");
  ASSERT_EQ(R.Status, 0) << R.Err;
  const auto Table = Rows(R.Out);
  ASSERT_EQ(Table.size(), 1000u);
  EXPECT_EQ(Table.back()[0], 1000);
}

TEST(Carsim, EveryKthStepAndAlwaysTheLast) {
  const TResult R = RunCarsim("--steps 10 --every 4");
  ASSERT_EQ(R.Status, 0) << R.Err;
  const auto Table = Rows(R.Out);
  // Steps 4 and 8 are multiples of 4; 10 is not, and is printed because it is the last.
  ASSERT_EQ(Table.size(), 3u);
  EXPECT_EQ(Table[0][0], 4);
  EXPECT_EQ(Table[1][0], 8);
  EXPECT_EQ(Table[2][0], 10);
  // The rows are those of an unthinned run.
  const auto All = Rows(RunCarsim("--steps 10").Out);
  // Row index 7 holds step 8. All thirteen cells must be equal, so thinning the output may not
  // alter the run.
  EXPECT_EQ(Table[1], All[7]);
}

TEST(Carsim, WatchesTheChosenCar) {
  const auto Table = Rows(RunCarsim("--steps 1 --car 2").Out);
  ASSERT_EQ(Table.size(), 1u);
  // Car 2 starts at x 40, y 5, z -15. The height gets the wider tolerance, which leaves room for
  // one step of falling.
  EXPECT_NEAR(Table[0][1], 40, 1e-3);
  EXPECT_NEAR(Table[0][3], -15, 1e-3);
  EXPECT_NEAR(Table[0][2], 5, 0.01);
}

TEST(Carsim, PlacesTheDrivenCarTurnedAndRolled) {
  // Place reads X,Z,heading and an optional roll, both angles in degrees. Heading 0 faces +Z and
  // 90 faces +X. The roll is about the car's own length, with the heading applied on top: a roll
  // of -90 alone would point up to +X, and the half turn of heading 180 carries that to -X, as in
  // the last case.
  struct {
    const char* Place;
    double X, Z;
    double Forward[3], Up[3];  // after one step
  } const Cases[] = {
      {"10,-20,90", 10, -20, {1, 0, 0}, {0, 1, 0}},
      {"10,-20,90,180", 10, -20, {1, 0, 0}, {0, -1, 0}},  // on its roof
      {"-5,7,0,90", -5, 7, {0, 0, 1}, {-1, 0, 0}},        // on its side
      {"0,0,180,-90", 0, 0, {0, 0, -1}, {-1, 0, 0}},
  };
  for (const auto& Row : Cases) {
    SCOPED_TRACE(Row.Place);
    const TResult R = RunCarsim(std::string("--steps 1 --place ") + Row.Place);
    ASSERT_EQ(R.Status, 0) << R.Err;
    const auto Table = Rows(R.Out);
    ASSERT_EQ(Table.size(), 1u);
    EXPECT_NEAR(Table[0][1], Row.X, 1e-3);
    // The place sets no height, so the car still starts from 6 whatever its roll.
    EXPECT_NEAR(Table[0][2], 6, 0.01);
    EXPECT_NEAR(Table[0][3], Row.Z, 1e-3);
    for (int I = 0; I < 3; ++I) {
      EXPECT_NEAR(Table[0][7 + I], Row.Forward[I], 1e-6) << I;
      EXPECT_NEAR(Table[0][10 + I], Row.Up[I], 1e-6) << I;
    }
  }
  // The wheels came along: the car settles level, as it would unmoved.
  const auto Settled = Rows(RunCarsim("--steps 300 --every 300 --place 10,-20,90").Out);
  // Step 300 is both a multiple of 300 and the last step, so Settled has a single row.
  EXPECT_NEAR(Settled[0][2], resting::ChassisHeight, 0.005);
  EXPECT_NEAR(Settled[0][11], 1, 1e-3);
}

TEST(Carsim, TabRightsACarPlacedOnItsRoof) {
  // The rows are steps 300, 600 and 700, so index 2 is the last step. Tab goes down only at step
  // 300, after the car has had the steps before it to come to rest upside down.
  const auto Table = Rows(RunCarsim("--steps 700 --every 300 --place 0,0,90,180 --hold tab:300:340").Out);
  ASSERT_EQ(Table.size(), 3u);
  EXPECT_LT(Table[0][11], -0.999);  // step 300: settled on its roof
  EXPECT_GT(Table[2][11], 0.999);   // step 700: on its wheels
  EXPECT_NEAR(Table[2][2], resting::ChassisHeight, 0.005);
}

TEST(Carsim, HeldKeysDriveTheCar) {
  // A hold runs from its first step up to, but not including, its second: 1:601 covers all 600
  // steps. The car starts at z 0 facing +Z, so driving forward shows as a growing z and a positive
  // vz.
  const auto Table = Rows(RunCarsim("--steps 600 --every 600 --hold up:1:601").Out);
  ASSERT_EQ(Table.size(), 1u);
  EXPECT_GT(Table[0][3], 50);
  EXPECT_GT(Table[0][6], 5);
  // Overlapping holds add up: Up, then Up with Down (which wins).
  const TResult A = RunCarsim("--steps 300 --every 50 --hold up:1:300 --hold down:150:300");
  // Both runs hold Up alone for steps 1 to 149 and Up with Down for 150 to 299, and nothing at
  // step 300. The outputs are compared as text, so the two spellings must give the same motion
  // down to the last printed digit.
  const TResult B = RunCarsim("--steps 300 --every 50 --hold up:1:150 --hold up+down:150:300");
  ASSERT_EQ(A.Status, 0) << A.Err;
  EXPECT_EQ(A.Out, B.Out);
  // Down has won for long enough that the car is rolling backwards at step 300.
  EXPECT_LT(Rows(A.Out).back()[6], 0);
  // A hold from FROM up to FROM holds nothing.
  EXPECT_EQ(RunCarsim("--steps 50 --hold up:10:10").Out, RunCarsim("--steps 50").Out);
}

TEST(Carsim, BadArgumentsGiveTheUsageAndStatusTwo) {
  // Each entry is pasted into a shell command line, so it may hold several words. The list covers
  // values that are missing, malformed or out of range: cars are 0 to 4, holds start at step 1 or
  // later and may not end before they start. Zero steps is not listed, because that is a valid
  // request to check the scene.
  for (const char* Args :
       {"--steps x", "--steps", "--steps 5x", "--steps -3", "--every 0", "--car 5",
        "--car -1", "--car one", "--place 1,2", "--place a,b,c", "--place 1,2,3,4,5",
        "--place 1,,3", "--place 1,2,3,x", "--map", "--hold up:5", "--hold fly:1:2", "--hold up:0:5", "--hold up:5:3",
        "--hold up++down:1:2", "--hold :1:2", "--frob", "extra", "--steps 3 --car",
        // An empty file name names no file.
        "--replay ''", "--map ''", "--scene ''", "--write-scene ''", "--scene"}) {
    SCOPED_TRACE(Args);
    const TResult R = RunCarsim(Args);
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_NE(R.Err.find("usage: carsim"), std::string::npos);
  }
}

// Gives each test a folder of its own with an empty obj/ in it. The process id keeps test programs
// running at the same time apart, and SetUp clears the folder first because tests in one process
// share the name. Dir goes into shell commands between single quotes, so it must not hold one.
class CarsimMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = ::testing::TempDir() + "carsim_media_" + std::to_string(getpid());
    std::system(("rm -rf '" + Dir + "' && mkdir -p '" + Dir + "/obj'").c_str());
  }
  void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }
  std::string Dir;
};

TEST_F(CarsimMedia, MissingOrBrokenMeshIsReportedWithStatusOne) {
  struct {
    const char* Leave;   // mesh not copied, or null
    const char* Break;   // mesh written with Content instead, or null
    const char* Content;
    const char* Said;    // in the message
  } const Rows[] = {
      // Without its chassis an obj/ is no media folder.
      {"chassis", nullptr, nullptr, "Unable to find the media folder"},
      {"ruota", nullptr, nullptr, "obj/ruota.mesh"},
      {"loop", nullptr, nullptr, "obj/loop.mesh"},
      {nullptr, "loop", "<MESH><NAME>loop</NAME><FACECOUNT>1</FACECOUNT>", ""},
      {nullptr, "road", "", ""},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(std::string(Row.Leave ? Row.Leave : "") + (Row.Break ? Row.Break : ""));
    // The star stands outside the quotes so that the shell expands it. Clearing obj/ for each case
    // keeps a mesh copied for the previous one from hiding that it is now left out.
    std::system(("rm -f '" + Dir + "'/obj/*").c_str());
    for (const char* Name : {"chassis", "ruota", "test", "road", "loop"}) {
      if (Row.Leave && std::string(Name) == Row.Leave) continue;
      const std::string Copy = "cp '" CAR_SOURCE_DIR "/obj/" + std::string(Name) + ".mesh' '" +
                               Dir + "/obj/'";
      ASSERT_EQ(std::system(Copy.c_str()), 0);
    }
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // disk before carsim starts. It replaces the good copy made above.
    if (Row.Break) std::ofstream(Dir + "/obj/" + Row.Break + ".mesh") << Row.Content;
    const TResult R = RunCarsim("--steps 3", Dir);
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "");
    EXPECT_NE(R.Err, "");
    EXPECT_NE(R.Err.find(Row.Said), std::string::npos) << R.Err;
    // Bad media is not a bad command line: status 1 and a reason, without the usage text that goes
    // with status 2.
    EXPECT_EQ(R.Err.find("usage"), std::string::npos);
  }
}

#ifdef CARSIM_MAP
// Pixels of the path's colour in a PNG, and its size.
struct TPicture {
  // Stays all zero when the file cannot be read, so the size checks then fail.
  int Width = 0, Height = 0, PathPixels = 0;
};

bool PathRed(int R, int G, int B) { return R > 200 && G < 60 && B < 60; }

TPicture ReadPicture(const std::string& File, bool (*PathColour)(int R, int G, int B) = PathRed) {
  TPicture P;
  cairo_surface_t* S = cairo_image_surface_create_from_png(File.c_str());
  if (cairo_surface_status(S) == CAIRO_STATUS_SUCCESS) {
    P.Width = cairo_image_surface_get_width(S);
    P.Height = cairo_image_surface_get_height(S);
    const unsigned char* Data = cairo_image_surface_get_data(S);
    const int Stride = cairo_image_surface_get_stride(S);
    for (int Y = 0; Y < P.Height; ++Y)
      for (int X = 0; X < P.Width; ++X) {
        const uint32_t Pixel = *reinterpret_cast<const uint32_t*>(Data + Y * Stride + 4 * X);
        const int R = (Pixel >> 16) & 255, G = (Pixel >> 8) & 255, B = Pixel & 255;
        if (PathColour(R, G, B)) ++P.PathPixels;
      }
  }
  cairo_surface_destroy(S);
  return P;
}

TEST_F(CarsimMedia, MapShowsTheSceneAndThePathDriven) {
  const std::string Driven = Dir + "/driven.png", Standing = Dir + "/standing.png";
  const TResult R = RunCarsim("--steps 600 --every 600 --hold up:1:600 --map '" + Driven + "'");
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(Rows(R.Out).size(), 1u);  // the CSV as without a map
  // Without --steps the default run, drawn.
  const TResult Still = RunCarsim("--every 1000 --map '" + Standing + "'");
  ASSERT_EQ(Still.Status, 0) << Still.Err;
  ASSERT_EQ(Rows(Still.Out).size(), 1u);
  EXPECT_EQ(Rows(Still.Out)[0][0], 1000);

  const TPicture A = ReadPicture(Driven), B = ReadPicture(Standing);
  EXPECT_EQ(A.Width, 1000);
  EXPECT_EQ(A.Height, 1400);
  EXPECT_EQ(B.Width, 1000);
  // 30 units of road drawn 3 pixels wide against a dot where the car stood.
  EXPECT_GT(A.PathPixels, B.PathPixels + 150);

  const TResult Bad = RunCarsim("--steps 1 --map '" + Dir + "/no/such/folder/map.png'");
  EXPECT_EQ(Bad.Status, 1);
  EXPECT_NE(Bad.Err.find("no/such/folder/map.png"), std::string::npos) << Bad.Err;
}

// Every line of a sweep drawn in its result's colour: those through the
// first loop in the colour of its exit gate, the second; lines of one step
// that passed no gate show none of it.
TEST_F(CarsimMedia, SweepMapDrawsTheLinesInTheirResultsColours) {
  const auto Teal = [](int R, int G, int B) { return R < 40 && G > 160 && G < 200 && B > 160 && B < 200; };
  TPicture Pictures[2];
  for (const int Steps : {1, 900}) {
    const std::string Map = Dir + "/sweep" + std::to_string(Steps) + ".png";
    const TResult R = RunCarsim("--scene circuit --sweep start --offsets -1:1:1 --hold up:1:900 --steps " +
                                std::to_string(Steps) + " --map '" + Map + "'");
    ASSERT_EQ(R.Status, 0) << R.Err;
    Pictures[Steps > 1] = ReadPicture(Map, Teal);
  }
  EXPECT_EQ(Pictures[1].Width, 1000);
  EXPECT_EQ(Pictures[1].Height, 1400);
  // Three lines of some 150 units, 1.5 pixels wide, at under 3 pixels a unit.
  EXPECT_GT(Pictures[1].PathPixels, Pictures[0].PathPixels + 500);
}
#endif

}  // namespace

// The built-in scene written as a file plays as the built-in scene: the
// committed drive replays on it to the last bit.
TEST_F(CarsimMedia, WrittenBuiltInScenePlaysTheCommittedDrive) {
  const std::string Scene = Dir + "/built-in.xml";
  const TResult Written = RunCarsim("--write-scene '" + Scene + "'");
  ASSERT_EQ(Written.Status, 0) << Written.Err;
  EXPECT_EQ(Written.Out, "");
  // The drive is far shorter than 100000 steps, so only its last row is printed. The recording's
  // path is relative, which is why this has to run from the project root.
  const TResult R = RunCarsim("--scene '" + Scene + "' --replay tests/drives/jump-and-boxes.rec --every 100000");
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_NE(R.Err.find("matches"), std::string::npos) << R.Err;
  // Written again from the file, it is the same file.
  const TResult Again = RunCarsim("--scene '" + Scene + "' --write-scene '" + Dir + "/again.xml'");
  ASSERT_EQ(Again.Status, 0) << Again.Err;
  std::ifstream A(Scene), B(Dir + "/again.xml");
  std::stringstream TextA, TextB;
  TextA << A.rdbuf();
  TextB << B.rdbuf();
  EXPECT_EQ(TextA.str(), TextB.str());
}

// --write-scene leaves a file that is no scene as it is, with status 1; a
// folder given to --scene is said as a folder.
TEST_F(CarsimMedia, WritingASceneKeepsWhatIsNoScene) {
  const std::string Drive = Dir + "/drive.rec";
  std::ofstream(Drive) << "car-recording 1\n";
  const TResult Kept = RunCarsim("--write-scene '" + Drive + "'");
  EXPECT_EQ(Kept.Status, 1);
  EXPECT_EQ(Kept.Err, "carsim: \"" + Drive + "\" is not a scene file; not overwritten\n");
  std::ifstream In(Drive);
  std::stringstream Text;
  Text << In.rdbuf();
  EXPECT_EQ(Text.str(), "car-recording 1\n");
  const TResult Folder = RunCarsim("--scene '" + Dir + "' --steps 0");
  EXPECT_EQ(Folder.Status, 1);
  EXPECT_EQ(Folder.Err, "carsim: Unable to read the scene \"" + Dir + "\": a folder\n");
}

// --steps 0 checks a scene without running it: one line and status 0, or
// the reason and status 1.
TEST_F(CarsimMedia, StepsZeroChecksTheScene) {
  const TResult BuiltIn = RunCarsim("--steps 0");
  EXPECT_EQ(BuiltIn.Status, 0) << BuiltIn.Err;
  EXPECT_EQ(BuiltIn.Out,
            "the built-in scene: 32 things: 1 ground, 5 car, 10 box, 1 sphere, 2 static-box, 13 trimesh; "
            "bounds x -80..60, y 0..36.9, z -480..35; 4 places\n");
  const std::string Scene = Dir + "/s.xml";
  std::ofstream(Scene) << "<scene version=\"1\"><car driven=\"true\" y=\"6\"/>"
                          "<ground texture=\"marmoblu\"/></scene>";
  const TResult Good = RunCarsim("--scene '" + Scene + "' --steps 0");
  EXPECT_EQ(Good.Status, 0) << Good.Err;
  EXPECT_EQ(Good.Out, Scene + ": 2 things: 1 ground, 1 car; bounds x 0..0, y 0..6, z 0..0; 0 places\n");
  EXPECT_EQ(Good.Err, "");
  const struct {
    std::string Text, Said;
  } Bad[] = {
      {"<scene version=\"1\"><car driven=\"true\"/><box size=\"1 1 1\" mass=\"-1\" texture=\"cassa\"/></scene>",
       Scene + ": thing 2 (box): mass must be at least 0.001"},
      {"<scene version=\"1\">", Scene + ":1:1: <scene> is not closed (the file ends first)"},
      {"<scene version=\"1\"><car driven=\"true\"/>" + Pile(12) + "</scene>",
       Scene + ": things 2 to 13 overlap at the start: a pile of 1320 contacts, more than the 250 a step solves in time"},
      {"<scene version=\"1\"><car driven=\"true\"/><ground texture=\"nopaint\"/></scene>",
       Scene + ": Unable to find the texture \"nopaint\": looked in \"" + Dir + "/obj/nopaint.png\" and \"obj/nopaint.png\""},
  };
  for (const auto& Case : Bad) {
    SCOPED_TRACE(Case.Text);
    std::ofstream(Scene) << Case.Text;
    const TResult R = RunCarsim("--scene '" + Scene + "' --steps 0");
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "carsim: " + Case.Said + "\n");
  }
}

// On a race course with its author drive beside it, NAME.author.rec beside
// NAME.scene, --steps 0 plays the drive and says whether it still finishes
// there: on the shipped courses, and on copies of the sprint beside its
// drive, as shipped, changed by a comment, and with the drive's end moved.
TEST_F(CarsimMedia, StepsZeroProvesACoursesAuthorDrive) {
  const std::string Sprint = ReadFile(CAR_SOURCE_DIR "/courses/sprint.scene");
  const std::string Drive = ReadFile(CAR_SOURCE_DIR "/courses/sprint.author.rec");
  std::string Moved = Drive;
  Moved.replace(Moved.find("position ") + 9, 1, "7");
  for (const auto& [Name, Scene, Rec] : {std::tuple{"same", Sprint, Drive},
                                         {"changed", Sprint + "<!-- changed -->\n", Drive},
                                         {"moved", Sprint, Moved}}) {
    WriteFile(Dir + "/" + Name + ".scene", Scene);
    WriteFile(Dir + "/" + Name + ".author.rec", Rec);
  }
  const auto Author = [](const std::string& Course) {
    const std::string Text = ReadFile(CAR_SOURCE_DIR "/courses/" + Course);
    const size_t At = Text.find("author=\"") + 8;
    return Text.substr(At, Text.find('"', At) - At);
  };
  const std::string Verified = " (verified)", Lost = " (its author drive no longer finishes on these bytes)";
  const std::string SprintRace = "race: 1 lap, 7 gates, author " + Author("sprint.scene");
  const struct {
    std::string Scene, Race;
  } Rows[] = {
      {"circuit", "race: 1 lap, 11 gates, author " + Author("circuit.scene") + Verified},
      {"sprint", SprintRace + Verified},
      {"'" + Dir + "/same.scene'", SprintRace + Verified},
      {"'" + Dir + "/changed.scene'", SprintRace + Lost},
      {"'" + Dir + "/moved.scene'", SprintRace + Lost},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Scene);
    const TResult R = RunCarsim("--scene " + Row.Scene + " --steps 0");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out.substr(R.Out.find('\n') + 1), Row.Race + "\n");
    EXPECT_EQ(R.Err, "");
  }
}

// A drive named with its scene file replays on it, and is refused once the
// file is changed.
TEST_F(CarsimMedia, AReplayPlaysTheSceneItsDriveNames) {
  const std::string Scene = Dir + "/built-in.xml", Drive = Dir + "/drive.rec";
  ASSERT_EQ(RunCarsim("--write-scene '" + Scene + "'").Status, 0);
  std::ifstream SceneIn(Scene), DriveIn(CAR_SOURCE_DIR "/tests/drives/jump-and-boxes.rec");
  std::stringstream Bytes, Lines;
  Bytes << SceneIn.rdbuf();
  Lines << DriveIn.rdbuf();
  uint64_t Sum = 0xcbf29ce484222325u;  // FNV-1a, as the recording keeps it
  for (char C : Bytes.str()) Sum = (Sum ^ uint8_t(C)) * 0x100000001b3u;
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llx", (unsigned long long)Sum);
  const std::string Changes = Lines.str().substr(Lines.str().find('\n') + 1);
  std::ofstream(Drive) << "car-recording 2\nscene " << Hex << " built-in.xml\n" << Changes;
  const TResult R = RunCarsim("--replay '" + Drive + "' --every 100000");
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err, "carsim: the replay of \"" + Drive + "\" matches: 1100 steps, the same final pose\n");
  std::ofstream(Scene, std::ios::app) << "<!-- changed -->";
  const TResult Changed = RunCarsim("--replay '" + Drive + "' --every 100000");
  EXPECT_EQ(Changed.Status, 1);
  EXPECT_EQ(Changed.Out, "");
  EXPECT_EQ(Changed.Err, "carsim: " + Drive + ": recorded on another \"built-in.xml\": the bytes of \"" +
                             Scene + "\" differ from those it was made on\n");
}

// --car names the scene's own cars: beyond them it is a usage error.
TEST_F(CarsimMedia, CarBeyondTheScenesCarsIsAUsageError) {
  const std::string Scene = Dir + "/alone.xml";
  std::ofstream(Scene) << "<scene version=\"1\"><ground texture=\"marmoblu\"/>"
                          "<car driven=\"true\"/><car x=\"10\" texture=\"car1\"/></scene>";
  const struct {
    std::string Args;
    int Status;
    std::string Said;
  } Cases[] = {
      {"--car 4", 0, ""},
      {"--car 5", 2, "carsim: --car 5: the scene has 4 other cars, so --car takes 0 to 4\n"},
      {"--scene '" + Scene + "' --car 1", 0, ""},
      {"--scene '" + Scene + "' --car 2", 2,
       "carsim: --car 2: the scene has 1 other car, so --car takes 0 to 1\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Args);
    const TResult R = RunCarsim("--steps 2 " + Case.Args);
    EXPECT_EQ(R.Status, Case.Status) << R.Err;
    if (Case.Status == 0) {
      EXPECT_EQ(Rows(R.Out).size(), 2u);
      continue;
    }
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err.substr(0, Case.Said.size()), Case.Said);
    EXPECT_NE(R.Err.find("usage: carsim"), std::string::npos);
  }
}

// The built-in scene's media are the media folder's: an obj/ in the current
// folder that is no media folder is not looked in, by --steps 0 either.
TEST_F(CarsimMedia, TheBuiltInSceneIsCheckedWithTheMediaFolder) {
  namespace fs = std::filesystem;
  const fs::path Prefix = fs::path(Dir) / "prefix";
  fs::create_directories(Prefix / "bin");
  fs::create_directories(Prefix / "share" / "car");
  fs::copy_file(CAR_BINARY_DIR "/tools/carsim/carsim", Prefix / "bin" / "carsim");
  fs::copy(CAR_SOURCE_DIR "/obj", Prefix / "share" / "car" / "obj", fs::copy_options::recursive);
  // Here, a broken loop and no chassis.
  std::ofstream(Dir + "/obj/loop.mesh") << "not a mesh";
  for (const char* Args : {"--steps 0", "--steps 3"}) {
    SCOPED_TRACE(Args);
    const TRun R = RunIn(Dir, Quoted(Prefix / "bin" / "carsim") + " " + Args);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
  }
}

// --until stops a replay at a step and says the pose there: the row of that
// step as the whole replay has it.
TEST(Carsim, AReplayStopsWhereAsked) {
  const TResult Part = RunCarsim("--replay tests/drives/jump-and-boxes.rec --until 500 --every 100");
  ASSERT_EQ(Part.Status, 0) << Part.Err;
  const auto Rows500 = Rows(Part.Out);
  ASSERT_EQ(Rows500.size(), 5u);
  EXPECT_EQ(Rows500.back(), Rows(RunCarsim("--replay tests/drives/jump-and-boxes.rec --every 100").Out)[4]);
  EXPECT_EQ(Part.Err.rfind("carsim: the replay of \"tests/drives/jump-and-boxes.rec\" stopped after step 500 "
                           "position ", 0),
            0u)
      << Part.Err;
  const TResult Beyond = RunCarsim("--replay tests/drives/jump-and-boxes.rec --until 1101");
  EXPECT_EQ(Beyond.Status, 1);
  EXPECT_EQ(Beyond.Err, "carsim: tests/drives/jump-and-boxes.rec: --until 1101 is beyond its 1100 steps\n");
  for (const char* Args : {"--until 5", "--replay tests/drives/jump-and-boxes.rec --until 0"}) {
    const TResult Bad = RunCarsim(Args);
    EXPECT_EQ(Bad.Status, 2) << Args;
  }
}

// A sweep over the circuit's first loop from the race's start, holding Up:
// the lines that go through it, those that fall back in it, and the same
// table however many workers drive them.
TEST(Carsim, SweepTellsWhichLinesGetThroughTheFirstLoop) {
  const std::string Args =
      "--scene circuit --sweep start --offsets -3:3:3 --headings -11:11:11 --steps 900 --hold up:1:900 --csv";
  const TResult One = RunCarsim(Args + " -j 1"), Four = RunCarsim(Args + " -j 4");
  ASSERT_EQ(One.Status, 0) << One.Err;
  EXPECT_EQ(One.Err, "");
  EXPECT_EQ(Four.Out, One.Out);
  std::istringstream Lines(One.Out);
  std::string Line;
  std::getline(Lines, Line);
  EXPECT_EQ(Line, "offset,heading,result,gate,x,z");
  const char* const Expected[] = {
      "-3,-11,passed gate,1",  // off the road, in over the -X flare, and back down
      "-3,0,passed gate,2",    // through the loop to its exit gate
      "-3,11,passed gate,1",   // in at its foot, and back down
      "0,-11,passed gate,1",
      "0,0,passed gate,2",
      "0,11,passed gate,2",
      "3,-11,passed gate,1",
      "3,0,passed gate,2",
      "3,11,passed gate,1",
  };
  for (const char* Start : Expected) {
    ASSERT_TRUE(std::getline(Lines, Line));
    EXPECT_EQ(Line.substr(0, std::string(Start).size() + 1), std::string(Start) + ",");
  }
  EXPECT_FALSE(std::getline(Lines, Line));
}

// Off a place facing +X, a line moved 3 to its right stands at z 3; without
// ground under it, it falls. The place by its number is the same place.
TEST_F(CarsimMedia, SweepMovesTheCarToTheRightOfThePlace) {
  const std::string Scene = Dir + "/place.xml", Floorless = Dir + "/floorless.xml";
  const std::string Head = "<scene version=\"1\"><gravity x=\"0\" y=\"-1\" z=\"0\"/><car driven=\"true\"/>"
                           "<place name=\"here\" x=\"5\" y=\"4\" z=\"0\" heading=\"90\"/>";
  WriteFile(Scene, Head + "<ground texture=\"marmoblu\"/></scene>");
  WriteFile(Floorless, Head + "</scene>");
  const TResult Here = RunCarsim("--scene '" + Scene + "' --sweep here --offsets -3:3:3 --steps 200");
  ASSERT_EQ(Here.Status, 0) << Here.Err;
  EXPECT_EQ(Here.Out,
            "offset  heading  result      x      z\n"
            "    -3        0  stopped  5.00  -3.00\n"
            "     0        0  stopped  5.00   0.00\n"
            "     3        0  stopped  5.00   3.00\n");
  EXPECT_EQ(RunCarsim("--scene '" + Scene + "' --sweep 1 --offsets -3:3:3 --steps 200").Out, Here.Out);
  const TResult Fell = RunCarsim("--scene '" + Floorless + "' --sweep here --headings 0:90:90 --steps 200 --csv");
  ASSERT_EQ(Fell.Status, 0) << Fell.Err;
  EXPECT_EQ(Fell.Out, "offset,heading,result,gate,x,z\n0,0,fell,0,5.000000,0.000000\n0,90,fell,0,5.000000,0.000000\n");
}

TEST(Carsim, SweepUsageErrors) {
  const struct {
    const char* Args;
    const char* Said;
  } Cases[] = {
      {"--sweep nowhere", "--sweep \"nowhere\": no place of that name or number; its places are 1 \"start\""},
      {"--sweep 5", "--sweep \"5\": no place"},
      {"--sweep ''", "the place is empty"},
      {"--sweep start --offsets 1:0:1", "--offsets: needs A:B:STEP with A <= B and STEP above 0"},
      {"--sweep start --offsets 0:1:0", "needs A:B:STEP"},
      {"--sweep start --headings 0:1", "needs A:B:STEP"},
      {"--sweep start --headings x:1:1", "needs A:B:STEP"},
      {"--sweep start --offsets 0:1e9:1", "gives more than 10000 values"},
      {"--sweep start --offsets 0:100:1 --headings 0:99:1", "10100 lines (offsets times headings) are more than"},
      {"--sweep start --steps 0", "--sweep: needs --steps above 0"},
      {"--sweep start -j 0", "-j"},
      {"--sweep start --place 1,2,3", "excludes"},
      {"--sweep start --car 1", "excludes"},
      {"--sweep start --every 2", "excludes"},
      {"--sweep start --replay tests/drives/jump-and-boxes.rec", "excludes"},
      {"--sweep start --verify courses/circuit.author.rec", "excludes"},
      {"--offsets 0:1:1", "requires --sweep"},
      {"--csv", "requires --sweep"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Args);
    const TResult R = RunCarsim(std::string("--scene circuit ") + Case.Args);
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_NE(R.Err.find(Case.Said), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("usage: carsim"), std::string::npos);
  }
}

namespace {

// A shell command line prefix: carsim kept to 1 GB of address space, so a
// read without bound fails at once instead of taking the machine's memory.
const char* const MemoryLimit = AddressSanitized ? "" : "ulimit -v 1048576 && ";

std::string SumText(const std::string& Bytes) {
  uint64_t Sum = 0xcbf29ce484222325u;  // FNV-1a, as the recording keeps it
  for (char C : Bytes) Sum = (Sum ^ uint8_t(C)) * 0x100000001b3u;
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llx", (unsigned long long)Sum);
  return Hex;
}

}  // namespace

// Whatever a file names or holds, carsim reads only what it was asked to,
// each file up to its bound, and writes only over what it made: each case
// one line and status 1, under a memory limit.
TEST_F(CarsimMedia, ReadsAreBoundedAndWritesRefuseWhatTheyDidNotMake) {
  namespace fs = std::filesystem;
  const fs::path D = Dir, Shared = D / "shared";
  fs::create_directories(Shared / "sub");
  fs::create_directories(D / "folder");
  fs::copy(fs::path(CAR_SOURCE_DIR) / "obj", D / "obj", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_EQ(RunCarsim("--write-scene '" + (Shared / "s.scene").string() + "'").Status, 0);
  const std::string Scene = ReadFile(Shared / "s.scene");
  const std::string Drive = ReadFile(fs::path(CAR_SOURCE_DIR) / "tests/drives/jump-and-boxes.rec");
  const std::string Changes = Drive.substr(Drive.find('\n') + 1);
  const auto Naming = [&](const std::string& Name, const std::string& Sum = "0000000000000000") {
    return "car-recording 2\nscene " + Sum + " " + Name + "\n" + Changes;
  };
  // The shared drive's scene beside it; another of its name where carsim runs.
  WriteFile(Shared / "drive.rec", Naming("s.scene", SumText(Scene)));
  WriteFile(D / "s.scene", "<scene version=\"1\"><ground texture=\"marmoblu\"/></scene>\n");
  WriteFile(D / "here.scene", Scene);
  WriteFile(Shared / "here.rec", Naming("here.scene", SumText(Scene)));
  fs::create_symlink("/proc/self/pagemap", D / "proc.rec");
  fs::create_symlink("/proc/self/pagemap", Shared / "proc.scene");
  WriteFile(Shared / "proc.rec", Naming("proc.scene"));
  WriteFile(Shared / "abs.rec", Naming("/etc/passwd"));
  WriteFile(Shared / "sub.rec", Naming("sub/s.scene"));
  WriteFile(Shared / "up.rec", Naming("../here.scene"));
  WriteFile(Shared / "dots.rec", Naming(".."));
  WriteFile(Shared / "old.rec", Naming("sub/s.scene", SumText(Scene)));  // as recorded before
  WriteFile(D / "copy.mesh", ReadFile(fs::path(CAR_SOURCE_DIR) / "obj/road.mesh"));
  const std::string Earlier = "<scene version=\"1\"><car driven=\"true\"/></scene>\n";
  WriteFile(D / "earlier.scene", Earlier);
  WriteFile(D / "earlier.png", ReadFile(fs::path(CAR_SOURCE_DIR) / "docs/map.png"));
  ASSERT_EQ(mkfifo((D / "fifo").c_str(), 0600), 0);
  const std::string ByName = "; a recording names its scene file by name only (give the scene with --scene)\n";
  const std::string Only = "is named with a folder" + ByName;
  const struct {
    const char* What;
    std::string Args;
    int Status;
    std::string Err;
    const char* Shell = "";  // said to the shell before carsim runs
  } Cases[] = {
      {"a recording that never ends", "--replay /proc/self/pagemap", 1,
       "carsim: Unable to open file \"/proc/self/pagemap\": more than the 67108864 bytes (64 MB) a recording "
       "may hold\n"},
      {"a link to it", "--replay proc.rec", 1,
       "carsim: Unable to open file \"proc.rec\": more than the 67108864 bytes (64 MB) a recording may hold\n"},
      {"a recording's scene that never ends", "--replay shared/proc.rec", 1,
       "carsim: shared/proc.scene: larger than 32 MB\n"},
      {"an absolute path", "--replay shared/abs.rec", 1,
       "carsim: shared/abs.rec:2: the scene \"/etc/passwd\" " + Only},
      {"a folder", "--replay shared/sub.rec", 1, "carsim: shared/sub.rec:2: the scene \"sub/s.scene\" " + Only},
      {"a folder above", "--replay shared/up.rec", 1,
       "carsim: shared/up.rec:2: the scene \"../here.scene\" " + Only},
      {"the folder above itself", "--replay shared/dots.rec", 1,
       "carsim: shared/dots.rec:2: the scene \"..\" names a folder" + ByName},
      {"a folder, the scene given", "--replay shared/old.rec --scene shared/s.scene --every 100000", 0,
       "carsim: the replay of \"shared/old.rec\" matches: 1100 steps, the same final pose\n"},
      {"the scene beside the drive, over the current folder's", "--replay shared/drive.rec --every 100000", 0,
       "carsim: the replay of \"shared/drive.rec\" matches: 1100 steps, the same final pose\n"},
      {"a scene in the current folder only", "--replay shared/here.rec", 1,
       "carsim: shared/here.rec: its scene \"here.scene\" is missing; give it with --scene\n"},
      {"a scene written to a device", "--write-scene /dev/full", 1,
       "carsim: Unable to create file \"/dev/full\": not a regular file\n"},
      // Files of 4 kB at most, told by a failing write, not a signal.
      {"a scene written past the file size allowed", "--write-scene big.scene", 1,
       "carsim: Unable to write \"big.scene\": File too large\n", "trap '' XFSZ && ulimit -f 4 && "},
      {"a scene over an earlier one, past the file size allowed", "--write-scene earlier.scene", 1,
       "carsim: Unable to write \"earlier.scene\": File too large\n", "trap '' XFSZ && ulimit -f 4 && "},
#ifdef CARSIM_MAP
      {"a map over a mesh", "--steps 1 --map copy.mesh", 1,
       "carsim: \"copy.mesh\" is not a PNG picture; not overwritten\n"},
      {"a map into a FIFO", "--steps 1 --map fifo", 1, "carsim: Unable to write map \"fifo\": not a regular file\n"},
      {"a map over a folder", "--steps 1 --map folder", 1, "carsim: Unable to write map \"folder\": a folder\n"},
      {"a map over an earlier one, past the file size allowed", "--steps 1 --map earlier.png", 1,
       "carsim: Unable to write map \"earlier.png\": File too large\n", "trap '' XFSZ && ulimit -f 4 && "},
#endif
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const TResult R =
        RunIn(D, MemoryLimit + std::string(Case.Shell) + Quoted(CAR_BINARY_DIR "/tools/carsim/carsim") + " " + Case.Args);
    EXPECT_EQ(R.Status, Case.Status);
    EXPECT_EQ(R.Err, Case.Err);
  }
  EXPECT_EQ(ReadFile(D / "copy.mesh"), ReadFile(fs::path(CAR_SOURCE_DIR) / "obj/road.mesh"));
  // A write cut short leaves the earlier file whole and nothing beside it.
  EXPECT_EQ(ReadFile(D / "earlier.scene"), Earlier);
  EXPECT_EQ(ReadFile(D / "earlier.png"), ReadFile(fs::path(CAR_SOURCE_DIR) / "docs/map.png"));
  EXPECT_FALSE(fs::exists(D / "big.scene"));
  for (const auto& Entry : fs::directory_iterator(D)) EXPECT_NE(Entry.path().extension(), ".part") << Entry.path();
  // The media, each file up to its bound.
  fs::remove(D / "obj/chassis.mesh");
  fs::create_symlink("/proc/self/pagemap", D / "obj/chassis.mesh");
  const TResult Mesh = RunIn(D, MemoryLimit + Quoted(CAR_BINARY_DIR "/tools/carsim/carsim") + " --steps 1");
  EXPECT_EQ(Mesh.Status, 1);
  EXPECT_EQ(Mesh.Err, "carsim: Unable to open file \"obj/chassis.mesh\": larger than 64 MB\n");
}
