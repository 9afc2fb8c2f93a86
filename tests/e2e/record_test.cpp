// A drive of the real program recorded under a private X server with real
// key presses (xdotool), then replayed by carsim and by the program itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

const char kCar[] = CAR_BINARY_DIR "/car/car";
const char kCarsim[] = CAR_BINARY_DIR "/tools/carsim/carsim";

void Sleep(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Temp.empty()) << "no scratch folder";
  }
  void TearDown() override { Server.reset(); }

  // A private X server on a display number of its own choosing.
  void StartServer() {
    Server = std::make_unique<TXServer>();
    ASSERT_FALSE(Server->Name.empty()) << "Xvfb did not start";
    Display = Server->Name;
  }

  // Runs a program to its end; its status, with its output in Out and Err.
  int RunToEnd(const std::vector<std::string>& Argv, const std::string& OnDisplay,
               double Seconds = 60) {
    TChild Run(Argv, CAR_SOURCE_DIR, CarEnv(OnDisplay), Temp / "run");
    const std::optional<int> Status = Run.WaitExit(Seconds);
    Out = Run.Stdout();
    Err = Run.Stderr();
    return Status ? *Status : -1;
  }
  bool Xdotool(const std::vector<std::string>& Args) {
    std::vector<std::string> Argv{"/usr/bin/xdotool"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    TChild Tool(Argv, CAR_SOURCE_DIR, CarEnv(Display), Temp / "xdotool");
    return Tool.WaitExit(20) == std::optional<int>(0);
  }

  // Waits for the program's window to be shown, then gives it the keyboard.
  // Named is not enough: a window named but not yet mapped (a slow start,
  // the sanitizer build) cannot take the focus.
  bool FocusCar() {
    return Xdotool({"search", "--sync", "--onlyvisible", "--name", "Zembrak by"}) &&
           Xdotool({"search", "--onlyvisible", "--name", "Zembrak by", "windowfocus", "--sync"});
  }

  // One key action for xdotool ("keydown", "keyup" or "key"), then a pause.
  struct TKeyStep {
    const char* Action;
    const char* Key;
    int ThenMs;
  };

  // Records a drive to Drive: starts car on the server, with Options too,
  // waits SettleMs once its window has the keyboard, then plays Route,
  // which ends the program (Escape); it must exit with 0. Its standard
  // error goes to Err.
  void RecordRoute(const std::string& Drive, int SettleMs, const std::vector<TKeyStep>& Route,
                   const std::vector<std::string>& Options = {}) {
    std::vector<std::string> Argv{kCar};
    Argv.insert(Argv.end(), Options.begin(), Options.end());
    Argv.insert(Argv.end(), {"--record", Drive});
    TChild Car(Argv, CAR_SOURCE_DIR, CarEnv(Display), Temp / "car");
    ASSERT_TRUE(FocusCar()) << Car.Stderr();
    Sleep(SettleMs);
    for (const TKeyStep& Step : Route) {
      ASSERT_TRUE(Xdotool({Step.Action, Step.Key})) << Step.Action << " " << Step.Key;
      Sleep(Step.ThenMs);
    }
    EXPECT_EQ(Car.WaitExit(20), std::optional<int>(0)) << Car.Stderr();
    Err = Car.Stderr();
  }

  // Starts car recording to File on the server, holds Up and changes the
  // skin, then ends it with End; false when the window did not come.
  bool DriveAndEnd(const std::string& File, const std::function<void(TChild&)>& End) {
    TChild Car({kCar, "--record", File}, CAR_SOURCE_DIR, CarEnv(Display), Temp / "car");
    if (!FocusCar()) return false;
    Sleep(1000);
    Xdotool({"keydown", "Up"});
    Sleep(1200);
    Xdotool({"key", "3"});
    Sleep(300);
    End(Car);
    Err = Car.Stderr();
    return true;
  }

  const TScratch Scratch{"car-record"};
  const fs::path Temp = Scratch.Path;
  std::unique_ptr<TXServer> Server;
  std::string Display, Out, Err;
};

// Up, a left turn, the brake into reverse, a new skin, Tab, a right turn:
// the recording of it replays to the very same pose.
TEST_F(RecordTest, ADriveRecordedAtTheKeyboardReplaysExactly) {
  StartServer();
  const std::string Drive = (Temp / "drive.rec").string();
  RecordRoute(Drive, 1500,
              {{"keydown", "Up", 1500}, {"keydown", "Left", 600}, {"keyup", "Left", 400},
               {"keyup", "Up", 100},    {"keydown", "Down", 1200}, {"keyup", "Down", 200},
               {"key", "3", 200},       {"keydown", "Tab", 300},   {"keyup", "Tab", 300},
               {"keydown", "Up", 300},  {"keydown", "Right", 700}, {"keyup", "Right", 100},
               {"keyup", "Up", 500},    {"key", "Escape", 0}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(Err, "");
  const std::string Text = ReadFile(Drive);
  ASSERT_EQ(Text.rfind("car-recording 4\n", 0), 0u) << Text;
  for (const char* Seen : {" keys up skin 4\n", " keys up+left skin 4\n", " keys down skin 4\n",
                           " keys none skin 3\n", " keys tab skin 3\n", " keys up+right skin 3\n",
                           "\nend "})
    EXPECT_NE(Text.find(Seen), std::string::npos) << Seen << " in\n" << Text;

  EXPECT_EQ(RunToEnd({kCarsim, "--every", "1000000", "--replay", Drive}, ""), 0) << Err;
  EXPECT_NE(Err.find("matches"), std::string::npos) << Err;

  // The program plays it back on screen at its own pace and ends by itself.
  const size_t Steps = Text.find("\nend ") + 5;
  EXPECT_EQ(RunToEnd({kCar, "--replay", Drive}, Display), 0) << Err;
  EXPECT_EQ(Err, "car: the replay of \"" + Drive + "\" matches: " +
                     Text.substr(Steps, Text.find(' ', Steps) - Steps) +
                     " steps, the same final pose\n");
}

// Checked before any window opens: no display is needed to be told.
TEST_F(RecordTest, BadCommandLinesAndRecordingsEndBeforeTheWindow) {
  const std::string Bad = (Temp / "bad.rec").string();
  std::ofstream(Bad) << "car-recording 1\nat 4 keys up skin 4\nat 2 keys none skin 4\n";
  const std::string Escapes = (Temp / "escapes.rec").string();
  std::ofstream(Escapes) << "car-recording 1\n\033]0;X\007\n";
  const std::string Fifo = (Temp / "fifo").string();
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0666), 0);
  const std::string Mesh = (Temp / "chassis.mesh").string();
  const std::string MeshText = ReadFile(fs::path(CAR_SOURCE_DIR) / "obj" / "chassis.mesh");
  WriteFile(Mesh, MeshText);
  const std::string Lap = (Temp / "lap.rec").string();
  WriteFile(Lap, ReadFile(fs::path(CAR_SOURCE_DIR) / "courses" / "circuit.author.rec"));
  // A recording names its scene by name, and reads it back without the
  // blanks around it: such names are refused before anything is written.
  const std::string Circuit = ReadFile(fs::path(CAR_SOURCE_DIR) / "courses" / "circuit.scene");
  const std::string Leading = (Temp / " lead.scene").string(), Trailing = (Temp / "trail.scene ").string();
  WriteFile(Leading, Circuit);
  WriteFile(Trailing, Circuit);
  const std::string Drive = (Temp / "blank.rec").string();
  const std::string Blank = "Unable to create file \"" + Drive + "\": its scene's name ";
  const std::string NotFound = " starts or ends with a blank, and could not be found by its replay\n";
  struct {
    std::vector<std::string> Args;
    int Status;
    std::string ErrStart;  // empty: no standard error at all
    std::string OutStart;
  } const Rows[] = {
      {{"--replay", Bad}, 1, Bad + ":3: step 2 does not come after step 4\n", ""},
      {{"--replay", Bad + ".none"}, 1, "Unable to open file \"" + Bad + ".none\": no such file\n", ""},
      {{"--replay", Temp.string()}, 1, "Unable to open file \"" + Temp.string() + "\": a folder\n", ""},
      {{"--replay", Fifo}, 1, "Unable to open file \"" + Fifo + "\": not a regular file\n", ""},
      {{"--replay", Escapes}, 1, Escapes + ":2: expected a line \"at ...\" or \"end ...\", not \"\\x1b]0;X\\x07\"\n", ""},
      // Where a drive cannot be recorded is said before the window opens
      // (no display here), and nothing is touched.
      {{"--record", (Temp / "no/such/drive.rec").string()},
       1,
       "Unable to create file \"" + (Temp / "no/such/drive.rec").string() + "\": no such folder\n",
       ""},
      {{"--record", Temp.string()}, 1, "Unable to create file \"" + Temp.string() + "\": a folder\n", ""},
      {{"--record", Fifo}, 1, "Unable to create file \"" + Fifo + "\": not a regular file\n", ""},
      {{"--record", "/dev/full"}, 1, "Unable to create file \"/dev/full\": not a regular file\n", ""},
      {{"--record", Mesh}, 1, "\"" + Mesh + "\" is not a recording; not overwritten\n", ""},
      {{"--scene", Leading, "--record", Drive}, 1, Blank + "\" lead.scene\"" + NotFound, ""},
      {{"--scene", Trailing, "--record", Drive}, 1, Blank + "\"trail.scene \"" + NotFound, ""},
      {{"--record", ""}, 2, "car: --record: the file name is empty\n", ""},
      {{"--replay", ""}, 2, "car: --replay: the file name is empty\n", ""},
      {{"--frob"}, 2, "car: The following argument was not expected: --frob\n", ""},
      {{"extra"}, 2, "car: The following argument was not expected: extra\n", ""},
      {{"--record"}, 2, "car: --record: 1 required FILE missing\n", ""},
      // A replay taken over is never written over itself.
      {{"--scene", "courses/circuit.scene", "--replay", Lap, "--record", Lap},
       1,
       "\"" + Lap + "\" is the drive replayed; record to another file\n",
       ""},
      {{"--ghost", "a", "--ghost", "b", "--ghost", "c", "--ghost", "d"},
       2,
       "car: --ghost: may be given at most 3 times\n",
       ""},
      {{"--scene", "circuit", "--ghost", "courses/sprint.author.rec"},
       1,
       "courses/sprint.author.rec: a drive on \"sprint.scene\" as it was then, not on",
       ""},
      {{"--ghost", Lap}, 1, Lap + ": a drive on \"circuit.scene\", not on the built-in scene", ""},
      // A list plays nothing.
      {{"--courses", "--scene", "circuit"}, 2, "car: --courses excludes --scene\n", ""},
      {{"--version"}, 0, "", "car 0.1.0\n"},
      {{"--help"}, 0, "", "A driving sandbox"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Args[0]);
    std::vector<std::string> Argv{kCar};
    Argv.insert(Argv.end(), Row.Args.begin(), Row.Args.end());
    EXPECT_EQ(RunToEnd(Argv, ""), Row.Status);
    EXPECT_EQ(Err.substr(0, Row.ErrStart.size()), Row.ErrStart);
    if (Row.ErrStart.empty()) {
      EXPECT_EQ(Err, "");
    }
    EXPECT_EQ(Out.substr(0, Row.OutStart.size()), Row.OutStart);
    // Usage errors come with the usage.
    if (Row.Status == 2) {
      EXPECT_NE(Err.find("usage: car [OPTIONS]"), std::string::npos) << Err;
    }
  }
  EXPECT_NE(Out.find("--record FILE"), std::string::npos) << Out;
  EXPECT_EQ(ReadFile(Mesh), MeshText);
  EXPECT_FALSE(fs::exists(Drive));
}

// However the program is made to close mid-drive, the recording ends with
// its end line and replays exactly.
TEST_F(RecordTest, AClosedDriveKeepsItsEnd) {
  struct {
    const char* How;
    std::function<void(TChild&)> End;
  } const Rows[] = {
      {"SIGTERM", [](TChild& Car) { EXPECT_EQ(Car.Quit(20), std::optional<int>(0)); }},
      {"SIGINT", [](TChild& Car) {
         kill(Car.Pid, SIGINT);
         EXPECT_EQ(Car.WaitExit(20), std::optional<int>(0));
       }},
      {"SIGHUP", [](TChild& Car) {
         kill(Car.Pid, SIGHUP);
         EXPECT_EQ(Car.WaitExit(20), std::optional<int>(0));
       }},
      // Xlib ends the process when its server goes.
      {"the X server lost", [this](TChild& Car) {
         Server.reset();
         EXPECT_TRUE(Car.WaitExit(20).has_value());
       }},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.How);
    StartServer();
    const std::string Drive = (Temp / "drive.rec").string();
    ASSERT_TRUE(DriveAndEnd(Drive, Row.End)) << Err;
    const std::string Text = ReadFile(Drive);
    EXPECT_NE(Text.find(" keys up skin 3\nend "), std::string::npos) << Text << Err;
    EXPECT_EQ(RunToEnd({kCarsim, "--every", "1000000", "--replay", Drive}, ""), 0) << Err;
    EXPECT_NE(Err.find("matches"), std::string::npos) << Err;
    Server.reset();
  }
}

// Killed outright, the program leaves every change but no end: the drive
// still replays, in carsim and in the program, and says it was cut short.
TEST_F(RecordTest, ADriveCutShortReplaysWhatItHolds) {
  StartServer();
  const std::string Drive = (Temp / "drive.rec").string();
  ASSERT_TRUE(DriveAndEnd(Drive, [](TChild& Car) {
    kill(Car.Pid, SIGKILL);
    Car.WaitExit(20);
  }));
  const std::string Text = ReadFile(Drive);
  ASSERT_EQ(Text.find("\nend "), std::string::npos) << Text;
  const size_t Last = Text.rfind("\nat ") + 4;
  const std::string Steps = Text.substr(Last, Text.find(' ', Last) - Last);
  const std::string Said = "the recording \"" + Drive +
                           "\" was cut short (no \"end\" line): replayed its " + Steps +
                           " steps, there is no final pose to compare\n";
  EXPECT_EQ(RunToEnd({kCarsim, "--every", "1000000", "--replay", Drive}, ""), 0) << Err;
  EXPECT_EQ(Err, "carsim: " + Said);
  EXPECT_EQ(Out.substr(Out.rfind('\n', Out.size() - 2) + 1, Steps.size() + 1), Steps + ",");
  EXPECT_EQ(RunToEnd({kCar, "--replay", Drive}, Display), 0) << Err;
  EXPECT_EQ(Err, "car: " + Said);
}

// The step of the first change in a recording's text that ends with Keys.
long StepOf(const std::string& Text, const std::string& Keys) {
  const size_t At = Text.find(Keys);
  if (At == std::string::npos) return -1;
  const size_t Line = Text.rfind("\nat ", At);
  return Line == std::string::npos ? -1 : std::stol(Text.substr(Line + 4));
}

// P at the keyboard in mid-drive: the steps stop for the pause and go on
// after it at the clock's rate, with no burst to make up for it; the
// recording knows nothing of it and replays to the same pose.
TEST_F(RecordTest, ADriveWithAPauseCountsNoStepsForItAndReplaysExactly) {
  using Clock = std::chrono::steady_clock;
  StartServer();
  const std::string Drive = (Temp / "paused.rec").string();
  double DrivenMs = 0;
  {
    TChild Car({kCar, "--record", Drive}, CAR_SOURCE_DIR, CarEnv(Display), Temp / "car");
    ASSERT_TRUE(FocusCar()) << Car.Stderr();
    Sleep(1500);
    const Clock::time_point Up = Clock::now();
    ASSERT_TRUE(Xdotool({"keydown", "Up"}));
    Sleep(500);
    const Clock::time_point Pause = Clock::now();
    ASSERT_TRUE(Xdotool({"key", "p"}));
    Sleep(800);
    ASSERT_TRUE(Xdotool({"key", "p"}));
    const Clock::time_point Resumed = Clock::now();
    ASSERT_TRUE(Xdotool({"keydown", "Left"}));
    const Clock::time_point Left = Clock::now();
    Sleep(300);
    ASSERT_TRUE(Xdotool({"keyup", "Left"}));
    ASSERT_TRUE(Xdotool({"keyup", "Up"}));
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    EXPECT_EQ(Car.WaitExit(20), std::optional<int>(0)) << Car.Stderr();
    auto Ms = [](Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); };
    // The time the car can have driven from Up to Left, at most: all but
    // the 800 ms slept between the two presses of P.
    DrivenMs = Ms(Left - Up) - 800;
    EXPECT_GE(Ms(Resumed - Pause), 800);
  }
  const std::string Text = ReadFile(Drive);
  const long UpStep = StepOf(Text, " keys up skin 4\n");
  const long LeftStep = StepOf(Text, " keys up+left skin 4\n");
  ASSERT_GT(UpStep, 0) << Text;
  ASSERT_GT(LeftStep, UpStep) << Text;
  // 7.5 ms a step, and a frame's worth of slack at each end; a pause that
  // ran steps, or a burst after it, would add some 107.
  EXPECT_LE(LeftStep - UpStep, long(DrivenMs / 7.5) + 10) << Text;
  EXPECT_GT(LeftStep - UpStep, 20) << Text;

  EXPECT_EQ(RunToEnd({kCarsim, "--every", "1000000", "--replay", Drive}, ""), 0) << Err;
  EXPECT_NE(Err.find("matches"), std::string::npos) << Err;
  EXPECT_EQ(RunToEnd({kCar, "--replay", Drive}, Display), 0) << Err;
  EXPECT_NE(Err.find("matches"), std::string::npos) << Err;
}


// The rows of carsim's CSV: step, then x, y, z and the rest.
std::vector<std::vector<double>> CsvRows(const std::string& Csv) {
  std::vector<std::vector<double>> Rows;
  std::istringstream In(Csv);
  std::string Line;
  std::getline(In, Line);  // the header
  while (std::getline(In, Line)) {
    std::vector<double> Row;
    std::istringstream Cells(Line);
    for (std::string Cell; std::getline(Cells, Cell, ',');) Row.push_back(std::stod(Cell));
    Rows.push_back(Row);
  }
  return Rows;
}

// R after a drive: the car goes back to its start and settles there as a
// car left alone from the start does; the recording says so and replays.
TEST_F(RecordTest, RPutsTheCarBackAtItsStartToSettleThere) {
  StartServer();
  const std::string Drive = (Temp / "reset.rec").string();
  RecordRoute(Drive, 1000,
              {{"keydown", "Up", 800}, {"keydown", "Left", 700}, {"keyup", "Left", 0},
               {"keyup", "Up", 400}, {"key", "r", 3000}, {"key", "Escape", 0}});
  if (HasFatalFailure()) return;
  const std::string Text = ReadFile(Drive);
  const size_t Reset = Text.find(" reset\n");
  ASSERT_NE(Reset, std::string::npos) << Text;
  const long ResetStep = std::stol(Text.substr(Text.rfind("\nat ", Reset) + 4));
  const long EndStep = std::stol(Text.substr(Text.find("\nend ") + 5));
  // Driven away first; the keys released before R; settled some 400 steps.
  EXPECT_GT(StepOf(Text, " keys none skin 4\n"), StepOf(Text, " keys up+left skin 4\n")) << Text;
  EXPECT_LT(StepOf(Text, " keys none skin 4\n"), ResetStep) << Text;
  ASSERT_GT(EndStep - ResetStep, 250) << Text;

  // A car left alone from the start for as many steps.
  EXPECT_EQ(RunToEnd({kCarsim, "--every", "1000000", "--steps",
                      std::to_string(EndStep - ResetStep + 1)},
                     ""),
            0)
      << Err;
  const std::vector<std::vector<double>> Rows = CsvRows(Out);
  ASSERT_FALSE(Rows.empty());
  const std::vector<double>& Settled = Rows.back();
  const size_t Position = Text.find(" position ", Text.find("\nend ")) + 10;
  std::istringstream End(Text.substr(Position));
  double X = 0, Y = 0, Z = 0;
  End >> X >> Y >> Z;
  EXPECT_NEAR(X, Settled[1], 0.01);
  EXPECT_NEAR(Y, Settled[2], 0.01);
  EXPECT_NEAR(Z, Settled[3], 0.01);

  EXPECT_EQ(RunToEnd({kCarsim, "--every", "1000000", "--replay", Drive}, ""), 0) << Err;
  EXPECT_NE(Err.find("matches"), std::string::npos) << Err;
}

// F2 then Up: from the jump's run-up the car flies off the first ramp, well
// above its top, and comes down beyond the gap; seen in carsim's replay.
TEST_F(RecordTest, F2ThenUpFliesTheJump) {
  StartServer();
  const std::string Drive = (Temp / "jump.rec").string();
  RecordRoute(Drive, 1000,
              {{"key", "F2", 600}, {"keydown", "Up", 5500}, {"keyup", "Up", 0},
               {"key", "Escape", 0}});
  if (HasFatalFailure()) return;
  const std::string Text = ReadFile(Drive);
  const size_t Place = Text.find(" place 2\n");
  ASSERT_NE(Place, std::string::npos) << Text;
  const long PlaceStep = std::stol(Text.substr(Text.rfind("\nat ", Place) + 4));

  EXPECT_EQ(RunToEnd({kCarsim, "--every", "1", "--replay", Drive}, ""), 0) << Err;
  EXPECT_NE(Err.find("matches"), std::string::npos) << Err;
  const std::vector<std::vector<double>> Rows = CsvRows(Out);
  // The ramps' high ends are at x 16.75 and 33.25, 6.26 up; a chassis
  // rests 1.87 above what it stands on.
  double Highest = 0, HighestX = 0, LandedX = 0;
  bool Started = false;
  for (const std::vector<double>& Row : Rows) {
    if (Row[0] < PlaceStep) continue;
    if (!Started) {
      EXPECT_NEAR(Row[1], -50, 0.5);
      EXPECT_NEAR(Row[3], 30, 0.5);
      Started = true;
    }
    EXPECT_FALSE(Row[1] > 17 && Row[1] < 33 && Row[2] < 4) << "in the gap at step " << Row[0];
    if (Row[2] > Highest) {
      Highest = Row[2];
      HighestX = Row[1];
    }
    if (Highest > 9 && LandedX == 0 && Row[2] < 4) LandedX = Row[1];
  }
  ASSERT_TRUE(Started) << Text;
  EXPECT_GT(Highest, 9);
  EXPECT_GT(HighestX, 16.75);
  EXPECT_GT(LandedX, 33.25);
}

// The lines at the start of a recording's text that come before Step: the
// header, then changes ("at STEP ...") and race events ("race ... STEP").
std::string LinesBefore(const std::string& Text, long Step) {
  std::istringstream In(Text);
  std::string Kept;
  for (std::string Line; std::getline(In, Line);) {
    const size_t At = Line.rfind(' ') + 1;
    const long Of = Line.rfind("at ", 0) == 0 ? std::stol(Line.substr(3))
                    : Line.rfind("race ", 0) == 0 ? std::stol(Line.substr(At))
                                                  : 0;
    if (Of >= Step) break;
    Kept += Line + "\n";
  }
  return Kept;
}

// The keys steer a replay: paused anywhere, Home and Page Down bring the
// author's lap to step 1333 and three single steps to 1336, where T hands
// the car to the keys, none held. The drive written is the lap up to there,
// then the keys' from step 1337 on, and it replays exactly.
TEST_F(RecordTest, AReplayStepsSeeksAndIsTakenOverIntoADriveThatReplays) {
  StartServer();
  const std::string Lap = "courses/circuit.author.rec";
  const std::string Drive = (Temp / "taken.rec").string();
  RecordRoute(Drive, 300,
              {{"key", "p", 200}, {"key", "Home", 300}, {"key", "Next", 300},
               {"key", "period", 150}, {"key", "period", 150}, {"key", "period", 150},
               {"key", "t", 200}, {"key", "p", 200}, {"keydown", "Up", 800},
               {"keyup", "Up", 200}, {"key", "Left", 200}, {"key", "Escape", 0}},
              {"--replay", Lap});
  if (HasFatalFailure()) return;
  EXPECT_EQ(Err, "car: took the replay of \"" + Lap + "\" over before step 1337; the drive is in \"" +
                     Drive + "\"\n");
  const std::string Text = ReadFile(Drive);
  const std::string Played = LinesBefore(Text, 1337);
  const std::string Author = ReadFile(fs::path(CAR_SOURCE_DIR) / Lap);
  // The scene named by its name, as the author's lap names it, whatever
  // path it was found by.
  EXPECT_EQ(Played, LinesBefore(Author, 1337));
  EXPECT_EQ(Text.substr(Played.size(), 25), "at 1337 keys none skin 4\n") << Text;
  EXPECT_GT(StepOf(Text.substr(Played.size()), " keys up skin 4\n"), 1337) << Text;

  EXPECT_EQ(RunToEnd({kCarsim, "--every", "1000000", "--replay", Drive}, ""), 0) << Err;
  EXPECT_NE(Err.find("matches"), std::string::npos) << Err;
}

}  // namespace
