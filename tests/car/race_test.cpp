// Races: gates crossed in one step, the clock in steps of play, medals,
// gates passed in order lap after lap, and race courses in scene files.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "car/race.h"
#include "car/recording.h"
#include "car/records.h"
#include "car/scenefile.h"
#include "car/sim.h"
#include "tests/error_of.h"
#include "tests/support/files.h"
#include "tests/support/ode_environment.h"
#include "tests/support/run.h"

namespace {

TThing Gate(dReal X, dReal Z, dReal Heading, dReal Width = 10, dReal Height = 6) {
  TThing T;
  T.Kind = tkCheckpoint;
  T.Name = "gate";
  T.Place[0] = X;
  T.Place[2] = Z;
  T.Sizes[0] = Width;
  T.Sizes[1] = Height;
  T.Heading = Heading;
  T.Texture = "gate";
  return T;
}

TEST(Race, AGateIsPassedThroughItsOpeningTheWayItFaces) {
  const TGate Ahead = GateOf(Gate(0, 10, 0));   // passed towards +Z
  const TGate Right = GateOf(Gate(10, 0, 90));  // towards +X
  const struct {
    const TGate& Gate;
    dReal From[3], To[3];
    bool Passes;
  } Rows[] = {
      {Ahead, {0, 1, 9}, {0, 1, 11}, true},
      {Ahead, {4.9, 1, 9.5}, {4.9, 1, 10}, true},  // onto its plane, at the edge
      {Ahead, {0, 1, 11}, {0, 1, 9}, false},       // the wrong way
      {Ahead, {5.1, 1, 9}, {5.1, 1, 11}, false},   // beside it
      {Ahead, {0, 6.5, 9}, {0, 6.5, 11}, false},   // over it
      {Ahead, {0, -0.5, 9}, {0, -0.5, 11}, false}, // under it
      {Ahead, {0, 1, 10}, {0, 1, 12}, false},      // from its plane on: passed before
      {Ahead, {0, 1, 8}, {0, 1, 9.9}, false},      // short of it
      {Ahead, {-20, 1, 5}, {20, 1, 15}, true},     // slanting through the middle
      {Right, {9, 1, 3}, {11, 1, 3}, true},
      {Right, {9, 1, 0}, {9, 1, 20}, false},       // along it
  };
  for (const auto& R : Rows)
    EXPECT_EQ(Passes(R.Gate, R.From, R.To), R.Passes)
        << R.From[0] << "," << R.From[1] << "," << R.From[2] << " to " << R.To[0] << "," << R.To[1]
        << "," << R.To[2];
}

TEST(Race, TimesAreStepsOfPlayShownToTheMillisecond) {
  const struct {
    int64_t Steps;
    const char* Text;
  } Times[] = {{0, "0:00.000"}, {1, "0:00.008"}, {2, "0:00.015"}, {600, "0:04.500"},
               {8313, "1:02.348"}, {8000, "1:00.000"}, {479999, "59:59.993"}};
  for (const auto& T : Times) EXPECT_EQ(RaceTimeText(T.Steps), T.Text) << T.Steps;

  const struct {
    const char* Text;
    int64_t Ms;  // -1: refused
  } Read[] = {{"1:02.350", 62350}, {"0:05.000", 5000}, {"5", 5000},      {"59.9", 59900},
              {"12.34", 12340},    {"59:59.999", 3599999}, {"", -1},     {"0", -1},
              {"60", -1},          {"1:2", -1},        {"1:60.000", -1}, {"1:02.3456", -1},
              {"-5", -1},          {"5.", -1},         {"60:00.000", -1}, {"1:02.35 ", -1},
              {"abc", -1}};
  for (const auto& R : Read) {
    int64_t Ms = 0;
    EXPECT_EQ(ParseRaceTime(R.Text, Ms) ? Ms : -1, R.Ms) << R.Text;
  }
}

TEST(Race, MedalsFollowFromTheAuthorTimeUnlessGiven) {
  TRaceRules Rules;
  EXPECT_EQ(MedalFor(MedalsOf(Rules), 1), "");  // no author, no medals
  Rules.AuthorMs = 5000;                        // 666.7 steps: 667
  TMedals M = MedalsOf(Rules);
  EXPECT_EQ(M.Author, 667);
  EXPECT_EQ(M.Gold, 701);    // 700.35 up
  EXPECT_EQ(M.Silver, 801);  // 800.4 up
  EXPECT_EQ(M.Bronze, 1001); // 1000.5 up
  // Shown before the clock runs.
  TScene Scene;
  Scene.Things = {Gate(0, 10, 0)};
  Scene.Race = Rules;
  EXPECT_EQ(TRaceRun(Scene).HudLines(1, TBestRun{690, {690}}),
            (std::vector<std::string>{"race 0:00.000", "gate 1 of 1", "author 0:05.003", "gold 0:05.258",
                                      "silver 0:06.008", "bronze 0:07.508", "best 0:05.175"}));
  for (const auto& [Steps, Medal] : std::vector<std::pair<int64_t, std::string>>{
           {500, "gold"}, {701, "gold"}, {702, "silver"}, {1001, "bronze"}, {1002, ""}})
    EXPECT_EQ(MedalFor(M, Steps), Medal) << Steps;
  Rules.SilverMs = 6000;  // given: 800 steps
  EXPECT_EQ(MedalsOf(Rules).Silver, 800);
}

// A course of two gates round a lap: through the first towards +Z at
// z 10, back through the second towards -Z at z -10.
TEST(Race, GatesCountInTheirTurnLapAfterLap) {
  TScene Scene;
  Scene.Things = {Gate(0, 10, 0), Gate(0, -10, 180)};
  Scene.Race = TRaceRules();
  Scene.Race->Laps = 2;
  TRaceRun Run(Scene);
  const dReal South[3] = {0, 1, 9}, North[3] = {0, 1, 11};
  const dReal NorthBack[3] = {0, 1, -9}, SouthBack[3] = {0, 1, -11};
  int64_t Step = 0;
  // Through the first gate before any drive key: the clock has not started.
  Run.Step(++Step, South, North, false);
  EXPECT_FALSE(Run.Started());
  EXPECT_EQ(Run.Passed(), 0);
  Run.Step(++Step, North, North, true);  // started at step 2
  EXPECT_EQ(Run.HudLines(Step), (std::vector<std::string>{"race 0:00.008", "gate 1 of 2", "lap 1 of 2"}));
  // The second gate first does not count, nor the first the wrong way.
  Run.Step(++Step, NorthBack, SouthBack, true);
  Run.Step(++Step, North, South, true);
  EXPECT_EQ(Run.Passed(), 0);
  Run.Step(++Step, South, North, true);
  Run.Step(++Step, NorthBack, SouthBack, true);
  EXPECT_EQ(Run.Lap(), 2);
  EXPECT_EQ(Run.NextGate(), 1);
  Run.Step(++Step, South, North, false);  // letting go stops nothing
  EXPECT_EQ(Run.Result(), "not finished: passed 3 of 4 gates");
  Run.Step(++Step, NorthBack, SouthBack, true);
  ASSERT_TRUE(Run.Finished());
  EXPECT_EQ(Run.SplitSteps(), (std::vector<int64_t>{4, 5, 6, 7}));
  EXPECT_EQ(Run.Steps(100), 7);
  EXPECT_EQ(Run.Result(), "finished in 0:00.053 (7 steps)");
  EXPECT_EQ(Run.HudLines(100), std::vector<std::string>{"finished 0:00.053"});
  Run.Step(++Step, South, North, true);  // after the finish nothing counts
  EXPECT_EQ(Run.Passed(), 4);
}

const std::string Sprint =
    "<scene version=\"1\">\n"
    "  <place name=\"start\" x=\"0\" y=\"6\" z=\"0\"/>\n"
    "  <race laps=\"1\" start=\"start\" author=\"0:02.850\"/>\n"
    "  <ground texture=\"marmoblu\"/>\n"
    "  <car driven=\"true\" x=\"0\" y=\"6\" z=\"0\"/>\n"
    "  <checkpoint x=\"0\" y=\"0\" z=\"20\" width=\"10\" height=\"6\" texture=\"gate\"/>\n"
    "  <checkpoint x=\"0\" y=\"0\" z=\"40\" width=\"10\" height=\"6\" texture=\"gate\"/>\n"
    "  <checkpoint x=\"0\" y=\"0\" z=\"60\" width=\"10\" height=\"6\" texture=\"gate\"/>\n"
    "</scene>\n";

TEST(Race, ADriveThroughTheGatesFinishesTheSameInTheFrameOfCarsim) {
  const TScene Scene = ParseScene(Sprint, "sprint.scene");
  ASSERT_TRUE(Scene.Race.has_value());
  EXPECT_EQ(ParseScene(SceneText(Scene), "again.scene").Race->AuthorMs, 2850);
  TSimulator Sim(Scene);
  // Settled first: the clock waits for Up.
  for (int Step = 1; Step <= 700; ++Step) {
    Sim.Hold(Step > 200 ? unsigned(hkUp) : 0u);
    Sim.Step();
  }
  ASSERT_TRUE(Sim.Prog.Race->Finished()) << Sim.Prog.Race->Result();
  EXPECT_EQ(Sim.Prog.Race->Result(), "finished in 0:02.850 (380 steps), gold");
  // Steered off past the first gate, the run goes wide of the last.
  TSimulator Off(Scene);
  for (int Step = 1; Step <= 700; ++Step) {
    Off.Hold(Step > 200 ? hkUp | (Step > 440 ? hkLeft : 0u) : 0u);
    Off.Step();
  }
  EXPECT_EQ(Off.Prog.Race->Result(), "not finished: passed 2 of 3 gates");
}

// R on a race starts it again: the world as built, the clock at 0, the car
// at the start; an F key makes the run practice. A drive that does both
// replays to the same pose and result.
TEST(Race, RStartsTheRaceAgainAndAnFKeyMakesItPractice) {
  std::string Text = Sprint;
  Text.replace(Text.find("</scene>"),
               0, "  <sphere x=\"0\" y=\"1\" z=\"12\" radius=\"1\" mass=\"0.1\" texture=\"cassa\"/>\n");
  const TScene Scene = ParseScene(Text, "ball.scene");
  TSimulator Sim(Scene);
  TRecording Drive;
  Sim.Prog.ControlsChanged = [&](const TControlChange& C) { Drive.Changes.push_back(C); };
  const auto Run = [&](int Steps, unsigned Keys) {
    for (int I = 0; I < Steps; ++I) {
      Sim.Hold(Keys);
      Sim.Step();
    }
  };
  const auto Key = [&](SDLKey K) {
    SDL_KeyboardEvent Event{};
    Event.type = SDL_KEYDOWN;
    Event.keysym.sym = K;
    Sim.Prog.HandleKeyDown(Event);
  };
  Run(200, 0);
  Run(300, hkUp);  // through the first gate, the ball pushed on
  ASSERT_EQ(Sim.Prog.Race->Passed(), 1);
  const dReal* Ball = dBodyGetPosition(Sim.Prog.World->Objects[0]->Body);
  ASSERT_GT(Ball[2], 14);
  Key(SDLK_r);
  EXPECT_EQ(Sim.Prog.World->StepCount, 500);
  EXPECT_EQ(Sim.Prog.Race->Passed(), 0);
  EXPECT_FALSE(Sim.Prog.Race->Started());
  Ball = dBodyGetPosition(Sim.Prog.World->Objects[0]->Body);
  EXPECT_EQ(Ball[2], 12);
  Run(500, hkUp);
  // From the start place the car drops onto its wheels under way.
  EXPECT_EQ(Sim.Prog.Race->Result(), "finished in 0:03.743 (499 steps), bronze");
  Key(SDLK_r);
  Run(100, hkUp);
  Key(SDLK_F1);
  EXPECT_EQ(Sim.Prog.Race->HudLines(Sim.Prog.World->StepCount), std::vector<std::string>{"practice (R races)"});
  Run(500, hkUp);
  EXPECT_EQ(Sim.Prog.Race->Result(), "not finished: practice, the car was moved");
  Drive.Steps = Sim.Prog.World->StepCount;
  Drive.Final = PoseOf(Sim.Prog.World->Car->ChassisBody);

  TSimulator Again(Scene);
  EXPECT_EQ(Replay(Again, Drive), Drive.Final);
  EXPECT_EQ(Again.Prog.Race->Result(), Sim.Prog.Race->Result());
}

// Waiting at a race's start after R the car is held, on the circuit's
// sloping road too, until Up or Down is pressed.
TEST(Race, ACarWaitingToRaceIsHeld) {
  TSimulator Sim(ReadSceneFile("courses/circuit.scene"));
  SDL_KeyboardEvent R{};
  R.type = SDL_KEYDOWN;
  R.keysym.sym = SDLK_r;
  Sim.Prog.HandleKeyDown(R);
  for (int Step = 0; Step < 2000; ++Step) Sim.Step();
  const dReal* P = dBodyGetPosition(Sim.Prog.World->Car->ChassisBody);
  const dReal* V = dBodyGetLinearVel(Sim.Prog.World->Car->ChassisBody);
  EXPECT_NEAR(P[2], -96, 0.5);
  EXPECT_LT(std::fabs(V[2]), 0.01);
  EXPECT_FALSE(Sim.Prog.Race->Started());
  // The hold is let go with the first drive key.
  for (int Step = 0; Step < 100; ++Step) {
    Sim.Hold(hkUp);
    Sim.Step();
  }
  EXPECT_GT(dBodyGetLinearVel(Sim.Prog.World->Car->ChassisBody)[2], 1);
}

// A drive on the sprint, Up held from step 201 and Left from LeftFrom,
// written down as the program records it.
std::string SprintDrive(const std::string& SceneFile, int LeftFrom) {
  TSimulator Sim(ParseScene(Sprint, SceneFile));
  TRecording Drive;
  Drive.SceneFile = RecordedSceneName(SceneFile);
  Drive.SceneSum = SceneChecksum(Sprint);
  Sim.Prog.ControlsChanged = [&](const TControlChange& C) { Drive.Changes.push_back(C); };
  Drive.Race = true;
  Sim.Prog.RaceChanged = [&](const TRaceEvent& E) { Drive.RaceEvents.push_back(E); };
  for (int Step = 1; Step <= 700; ++Step) {
    Sim.Hold(Step > 200 ? hkUp | (Step >= LeftFrom ? hkLeft : 0u) : 0u);
    Sim.Step();
  }
  Drive.Steps = Sim.Prog.World->StepCount;
  Drive.Final = PoseOf(Sim.Prog.World->Car->ChassisBody);
  return RecordingText(Drive);
}

TEST(Race, CarsimVerifiesADriveAndGivesEveryRunsResult) {
  const TScratch Dir;
  const std::string Scene = (Dir.Path / "sprint.scene").string();
  WriteFile(Scene, Sprint);
  WriteFile(Dir.Path / "fast.rec", SprintDrive(Scene, 1000));
  WriteFile(Dir.Path / "wide.rec", SprintDrive(Scene, 441));
  const TRun Fast = RunCarsim("--verify " + Quoted(Dir.Path / "fast.rec"));
  EXPECT_EQ(Fast.Status, 0) << Fast.Err;
  EXPECT_EQ(Fast.Out, "finished in 0:02.850 (380 steps), gold; end pose matches\n");
  const TRun Wide = RunCarsim("--verify " + Quoted(Dir.Path / "wide.rec"));
  EXPECT_EQ(Wide.Status, 1);
  EXPECT_EQ(Wide.Out, "not finished: passed 2 of 3 gates; end pose matches\n");
  // A drive whose end was changed no longer matches, finished or not.
  std::string Changed = ReadFile(Dir.Path / "fast.rec");
  Changed.replace(Changed.find("position ") + 9, 1, "7");
  WriteFile(Dir.Path / "changed.rec", Changed);
  const TRun Off = RunCarsim("--verify " + Quoted(Dir.Path / "changed.rec"));
  EXPECT_EQ(Off.Status, 1);
  EXPECT_EQ(Off.Out, "finished in 0:02.850 (380 steps), gold; end pose differs\n");
  // The drive says what its race did; one that says otherwise is refused.
  const std::string FastText = ReadFile(Dir.Path / "fast.rec");
  EXPECT_EQ(FastText.substr(0, 21), "car-recording 4 race\n");
  EXPECT_NE(FastText.find("\nrace start 201\n"), std::string::npos) << FastText;
  EXPECT_NE(FastText.find("\nrace finish 580\n"), std::string::npos) << FastText;
  std::string Claimed = FastText;
  Claimed.replace(Claimed.find("race start 201"), 14, "race start 202");
  WriteFile(Dir.Path / "claimed.rec", Claimed);
  const TRun Claim = RunCarsim("--verify " + Quoted(Dir.Path / "claimed.rec"));
  EXPECT_EQ(Claim.Status, 1);
  EXPECT_EQ(Claim.Out, "finished in 0:02.850 (380 steps), gold; end pose matches; its race went "
                       "otherwise: recorded \"race start 202\", replayed \"race start 201\"\n");
  const TRun ClaimReplayed = RunCarsim("--replay " + Quoted(Dir.Path / "claimed.rec") + " --every 700");
  EXPECT_EQ(ClaimReplayed.Status, 1);
  EXPECT_NE(ClaimReplayed.Err.find("went otherwise: recorded \"race start 202\""), std::string::npos)
      << ClaimReplayed.Err;
  // Any other run on a race says how the race went, last.
  const TRun Run = RunCarsim("--scene " + Quoted(Scene) + " --steps 700 --every 700 --hold up:201:701");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Err, "race: finished in 0:02.850 (380 steps), gold\n");
  const TRun Replayed = RunCarsim("--replay " + Quoted(Dir.Path / "wide.rec") + " --every 700");
  EXPECT_EQ(Replayed.Status, 0) << Replayed.Err;
  EXPECT_NE(Replayed.Err.find("matches"), std::string::npos) << Replayed.Err;
  EXPECT_NE(Replayed.Err.find("\nrace: not finished: passed 2 of 3 gates\n"), std::string::npos);
  const TRun Checked = RunCarsim("--scene " + Quoted(Scene) + " --steps 0");
  EXPECT_EQ(Checked.Out.substr(Checked.Out.find('\n') + 1), "race: 1 lap, 3 gates, author 0:02.850\n");
  // Verifying needs a race.
  const TRun NoRace = RunCarsim("--verify tests/drives/jump-and-boxes.rec");
  EXPECT_EQ(NoRace.Status, 1);
  EXPECT_EQ(NoRace.Err, "carsim: tests/drives/jump-and-boxes.rec: its scene holds no race\n");
}

// A run that beats the best is kept as its drive, which plays again to the
// same splits; a slower one leaves it; a kept drive that no longer replays
// to its end is passed over with a warning.
TEST(Race, TheBestRunIsKeptAsItsDrive) {
  const TScratch Dir;
  const std::string Folder = (Dir.Path / "records").string() + "/";
  const TScene Scene = ParseScene(Sprint, "sprint.scene");
  const uint64_t Sum = SceneChecksum(Sprint);
  const std::string Kept = RecordFileOf(Folder, Sum);
  const auto Drive = [&](const TBestRun& Best, int LeftFrom) {
    auto Sim = std::make_unique<TSimulator>(Scene);
    Sim->Prog.RecordsFolder = Folder;
    Sim->Prog.SceneFile = "sprint.scene";
    Sim->Prog.SceneSum = Sum;
    Sim->Prog.Best = Best;
    for (int Step = 1; Step <= 700; ++Step) {
      Sim->Hold(Step > 200 ? hkUp | (Step >= LeftFrom && Step < LeftFrom + 4 ? hkLeft : 0u) : 0u);
      Sim->Step();
    }
    return Sim;
  };
  const auto First = Drive({}, 10000);
  ASSERT_TRUE(First->Prog.NewBest);
  EXPECT_EQ(First->Prog.Best.Steps, 380);
  TFileMediaManager Media;
  const TBestRun Best = LoadBestRun(Kept, Scene, Sum, Media, stderr);
  EXPECT_EQ(Best.Steps, 380);
  EXPECT_EQ(Best.Splits, First->Prog.Race->SplitSteps());

  // A tap of Left costs time: at each gate the display says how much.
  const std::string Before = ReadFile(Kept);
  const auto Second = Drive(Best, 300);
  ASSERT_TRUE(Second->Prog.Race->Finished()) << Second->Prog.Race->Result();
  EXPECT_FALSE(Second->Prog.NewBest);
  EXPECT_EQ(ReadFile(Kept), Before);
  const int64_t Finish = Second->Prog.Race->SplitSteps().back();
  EXPECT_GT(Finish, 380);
  EXPECT_EQ(Second->Prog.Race->HudLines(700, Second->Prog.Best, false).back(), "best 0:02.850");
  // Just after the last gate but one: its split and the difference.
  TSimulator Third(Scene);
  Third.Prog.Best = Best;
  std::vector<std::string> AtGate;
  for (int Step = 1; Step <= 700 && AtGate.empty(); ++Step) {
    Third.Hold(Step > 200 ? hkUp | (Step >= 300 && Step < 304 ? hkLeft : 0u) : 0u);
    Third.Step();
    if (Third.Prog.Race->Passed() == 2) AtGate = Third.Prog.Race->HudLines(Third.Prog.World->StepCount, Best);
  }
  ASSERT_EQ(AtGate.size(), 4u);
  EXPECT_EQ(AtGate[2].substr(0, 6), "split ");
  EXPECT_EQ(AtGate[3][0], '+');

  // Spoilt, the kept drive is passed over.
  std::string Spoilt = Before;
  Spoilt.replace(Spoilt.find("position ") + 9, 1, "7");
  WriteFile(Kept, Spoilt);
  std::FILE* Err = std::tmpfile();
  EXPECT_EQ(LoadBestRun(Kept, Scene, Sum, Media, Err).Steps, 0);
  std::rewind(Err);
  char Said[300] = {};
  std::fgets(Said, sizeof Said, Err);
  std::fclose(Err);
  EXPECT_EQ(std::string(Said), "Warning: the best run kept in \"" + Kept +
                                   "\" is passed over: it does not replay to its recorded end\n");
  EXPECT_EQ(LoadBestRun(Folder + "none.rec", Scene, Sum, Media, stderr).Steps, 0);
}

TEST(Race, DifferencesAreSecondsOfPlay) {
  EXPECT_EQ(StepsDifferenceText(0), "+0.000");
  EXPECT_EQ(StepsDifferenceText(1), "+0.008");
  EXPECT_EQ(StepsDifferenceText(-1), "-0.008");
  EXPECT_EQ(StepsDifferenceText(-55), "-0.413");
  EXPECT_EQ(StepsDifferenceText(400), "+3.000");
}

TEST(Race, BadRacesAreRefusedWithOneLine) {
  const std::string Place = "<place name=\"start\"/>";
  const std::string Gate = "<checkpoint width=\"4\" height=\"3\" texture=\"gate\"/>";
  const struct {
    std::string Things, Said;
  } Rows[] = {
      {Place + "<race laps=\"0\" start=\"start\"/>" + Gate, "<race>: laps must be from 1 to 100"},
      {Place + "<race start=\"finish\"/>" + Gate, "<race>: start \"finish\" names no place of the scene"},
      {Place + "<race start=\"start\"/>", "<race>: a race needs a checkpoint to pass"},
      {Place + "<race/>" + Gate, "<race>: needs the attribute \"start\""},
      {Place + "<race start=\"start\" gold=\"0:10\"/>" + Gate, "<race>: gold needs an author time"},
      {Place + "<race start=\"start\" author=\"0:10\" gold=\"0:09\"/>" + Gate,
       "<race>: the medal times must not fall from author to gold, silver and bronze"},
      {Place + "<race start=\"start\" author=\"1:5\"/>" + Gate,
       "<race>: author \"1:5\" is not a time of play under an hour, M:SS.sss or SS.sss"},
      {Place + "<race start=\"start\"/><race start=\"start\"/>" + Gate, "<race> is given twice"},
      {"<checkpoint height=\"3\" texture=\"gate\"/>", "thing 2 (checkpoint): needs the attribute \"width\""},
      {"<checkpoint width=\"4\" height=\"0\" texture=\"gate\"/>", "thing 2 (checkpoint): height must be above 0"},
      {"<checkpoint width=\"4\" height=\"3\" heading=\"400\" texture=\"gate\"/>",
       "thing 2 (checkpoint): heading must be within -360 and 360 degrees"},
      {"<checkpoint width=\"4\" height=\"3\" texture=\"gate\" turn=\"5\"/>",
       "thing 2 (checkpoint): unknown attribute \"turn\""},
  };
  for (const auto& R : Rows) {
    const std::string Text = "<scene version=\"1\"><car driven=\"true\"/>" + R.Things + "</scene>";
    EXPECT_EQ(ErrorOf([&] { ParseScene(Text, "r.scene"); }), "r.scene: " + R.Said) << R.Things;
  }
}

}  // namespace
