// Ghosts raced beside the driven car, and a replay watched like a film:
// seeking, stepping, speeds, cameras and taking it over, each checked
// against a plain replay of the same drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "car/ghost.h"
#include "car/hud.h"
#include "car/sim.h"
#include "car/startup.h"
#include "tests/error_of.h"
#include "tests/support/keys.h"
#include "tests/support/ode_environment.h"
#include "tests/support/run.h"

namespace {

const char kCircuitDrive[] = "courses/circuit.author.rec";

// A race course as the program starts it from the source tree.
struct TCourse {
  explicit TCourse(const std::string& Name) : Start(ReadStart("courses/" + Name, "", stderr)) {
    SilenceOdeMessages();
  }
  std::unique_ptr<TSimulator> Sim() const {
    return std::make_unique<TSimulator>(Start.Scene, StartMedia(Start));
  }
  TGhostDrive Ghost(const std::string& File) const {
    return ReadGhost(File, Start.Scene, Start.SceneFile, Start.SceneSum);
  }
  TStart Start;
};

void AddGhost(TSimulator& Sim, TGhostDrive Drive) {
  const int Index = int(Sim.Prog.Ghosts.size());
  Sim.Prog.Ghosts.push_back(
      std::make_unique<TGhost>(std::move(Drive), Sim.Prog.Scene, *Sim.Prog.MediaManager, Index));
}

// The pose as a recording's end line gives it, to every digit.
std::string PoseText(const TPose& Pose) {
  const std::string Line = EndLine(0, Pose);
  return Line.substr(Line.find(" position") + 1, Line.size() - Line.find(" position") - 2);
}

// A drive played back alone up to step Step (its end at most).
TPose ReplayedAt(const TCourse& Course, const TRecording& Drive, int64_t Step) {
  const std::unique_ptr<TSimulator> Sim = Course.Sim();
  Sim->Prog.Playback = &Drive;
  while (Sim->Prog.World->StepCount < Step && !Sim->Prog.PlaybackDone()) Sim->PlaybackStep();
  return PoseOf(Sim->Prog.World->Car->ChassisBody);
}

TEST(Ghost, TheAuthorsGhostIsWhereCarsimSaysAtEachStepAndChangesNothingOfTheDrive) {
  const TCourse Circuit("circuit.scene");
  const std::unique_ptr<TSimulator> Raced = Circuit.Sim(), Alone = Circuit.Sim();
  AddGhost(*Raced, Circuit.Ghost(kCircuitDrive));
  const TGhost& Ghost = *Raced->Prog.Ghosts[0];
  EXPECT_EQ(Ghost.Label, "ghost cyan circuit.author");
  EXPECT_EQ(Ghost.Drive.Run.Steps, 3529);
  ASSERT_EQ(Ghost.Drive.Run.Splits.size(), 11u);
  EXPECT_EQ(Ghost.Drive.Run.Splits[0], 589);
  // The player's own drive, off the lap: the ghost goes its way.
  int64_t Step = 0;
  for (const int64_t At : {1, 589, 1800, 3529, 3700}) {
    for (; Step < At; ++Step) {
      const unsigned Keys = Step < 400 ? hkUp : Step < 700 ? hkUp | hkLeft : hkDown;
      Raced->Hold(Keys);
      Raced->Step();
      Alone->Hold(Keys);
      Alone->Step();
    }
    SCOPED_TRACE(At);
    EXPECT_EQ(Ghost.Steps(), std::min<int64_t>(At, 3529));
    const std::string Pose = PoseText(PoseOf(Ghost.Car().ChassisBody));
    if (At <= 3529) {
      const TRun Said = RunCarsim(
          "--replay " + std::string(kCircuitDrive) + " --until " + std::to_string(At), CAR_SOURCE_DIR);
      EXPECT_NE(Said.Err.find("stopped after step " + std::to_string(At) + " " + Pose), std::string::npos)
          << Said.Err << "\n" << Pose;
    } else {
      // Its drive over, the ghost stands where it ended.
      EXPECT_EQ(Pose, PoseText(Ghost.Drive.Drive.Final));
    }
    EXPECT_EQ(PoseOf(Raced->Prog.World->Car->ChassisBody), PoseOf(Alone->Prog.World->Car->ChassisBody));
  }
}

TEST(Ghost, ARunAfterPracticeIsPlayedFromItsRestart) {
  // Practice, R, then the author's drive of the sprint from the restart.
  const TCourse Sprint("sprint.scene");
  const TRecording Author = Sprint.Ghost("courses/sprint.author.rec").Drive;
  const std::unique_ptr<TSimulator> Sim = Sprint.Sim();
  TRecording Drive;
  Drive.SceneFile = Author.SceneFile;
  Drive.SceneSum = Author.SceneSum;
  Drive.Race = true;
  Sim->Prog.ControlsChanged = [&](const TControlChange& C) { Drive.Changes.push_back(C); };
  Sim->Prog.RaceChanged = [&](const TRaceEvent& E) { Drive.RaceEvents.push_back(E); };
  Sim->Hold(hkUp | hkRight);
  for (int I = 0; I < 300; ++I) Sim->Step();
  Sim->Prog.HandleKeyDown(KeyEvent(SDLK_r, true));
  size_t Next = 0;
  for (int64_t I = 1; I <= Author.Steps; ++I) {
    for (; Next < Author.Changes.size() && Author.Changes[Next].Step == I; ++Next)
      Sim->Hold(Author.Changes[Next].Controls.Keys);
    Sim->Step();
  }
  Drive.Steps = Sim->Prog.World->StepCount;
  Drive.Final = PoseOf(Sim->Prog.World->Car->ChassisBody);
  ASSERT_TRUE(Sim->Prog.Race->Finished()) << Sim->Prog.Race->Result();

  int64_t First = 0;
  const TRecording Part = GhostPart(Drive, Sprint.Start.Scene, First);
  EXPECT_EQ(First, 301);
  ASSERT_GE(Part.Changes.size(), 2u);
  EXPECT_EQ(Part.Changes[0].Controls.Keys, unsigned(hkUp | hkRight));
  EXPECT_EQ(Part.Changes[1].Kind, ckReset);

  TGhostDrive Ghost;
  Ghost.Name = "practice";
  Ghost.Drive = Drive;
  TGhost Played(Ghost, Sprint.Start.Scene, *Sim->Prog.MediaManager, 1);
  EXPECT_EQ(Played.Label, "ghost magenta practice");
  // Played up to its run's start, where it waits.
  EXPECT_EQ(Played.Steps(), 300);
  EXPECT_TRUE(Played.Waiting());
  Played.Step();
  EXPECT_EQ(Played.Steps(), 300);
  Played.Go();
  for (const int64_t At : {int64_t(301), int64_t(302), int64_t(900), Drive.Steps}) {
    while (Played.Steps() < At) Played.Step();
    EXPECT_EQ(PoseOf(Played.Car().ChassisBody), ReplayedAt(Sprint, Drive, At)) << At;
  }
  // Started again, it plays the same again.
  Played.Restart();
  Played.Go();
  while (Played.Steps() < 900) Played.Step();
  EXPECT_EQ(PoseOf(Played.Car().ChassisBody), ReplayedAt(Sprint, Drive, 900));
}

TEST(Ghost, AGhostWaitsAtItsStartUntilTheRaceStartsAndAgainAfterR) {
  const TCourse Circuit("circuit.scene");
  const std::unique_ptr<TSimulator> Sim = Circuit.Sim();
  AddGhost(*Sim, Circuit.Ghost(kCircuitDrive));
  const TGhost& Ghost = *Sim->Prog.Ghosts[0];
  for (int I = 0; I < 200; ++I) Sim->Step();
  EXPECT_TRUE(Ghost.Waiting());
  EXPECT_EQ(Ghost.Steps(), 0);
  // The step that starts the clock starts the ghost's run too.
  Sim->Hold(hkUp);
  for (int I = 0; I < 100; ++I) Sim->Step();
  ASSERT_TRUE(Sim->Prog.Race->Started());
  EXPECT_EQ(Ghost.Steps(), 100);
  EXPECT_EQ(PoseOf(Ghost.Car().ChassisBody), ReplayedAt(Circuit, Ghost.Drive.Drive, 100));
  Sim->Prog.HandleKeyDown(KeyEvent(SDLK_r, true));
  EXPECT_EQ(Sim->Prog.Ghosts[0]->Steps(), 0);
  EXPECT_TRUE(Sim->Prog.Ghosts[0]->Waiting());
}

TEST(Ghost, TheFinishedRunIsTakenFromWhatTheRaceDid) {
  const struct {
    std::vector<TRaceEvent> Events;
    int64_t Steps;
    std::vector<int64_t> Splits;
  } Rows[] = {
      {{{reStart, 1}, {reGate, 10, 1}, {reGate, 20, 2}, {reFinish, 20}}, 20, {10, 20}},
      // A run started again: the gates since its last start.
      {{{reStart, 1}, {reGate, 10, 1}, {reStart, 50}, {reGate, 60, 1}, {reGate, 70, 2}, {reFinish, 70}},
       21,
       {11, 21}},
      {{{reStart, 1}, {reGate, 10, 1}}, 0, {}},
      {{}, 0, {}},
  };
  for (const auto& Row : Rows) {
    const TBestRun Run = FinishedRun(Row.Events);
    EXPECT_EQ(Run.Steps, Row.Steps);
    EXPECT_EQ(Run.Splits, Row.Splits);
  }
}

TEST(Ghost, ADriveOfAnotherSceneIsRefused) {
  const TCourse Circuit("circuit.scene");
  EXPECT_EQ(ErrorOf([&] { Circuit.Ghost("courses/sprint.author.rec"); }),
            "courses/sprint.author.rec: a drive on \"sprint.scene\" as it was then, not on "
            "\"courses/circuit.scene\" as it is: it cannot be raced as a ghost here");
  const std::string BuiltIn = ErrorOf([&] {
    ReadGhost(kCircuitDrive, BuiltInScene(), "", 0);
  });
  EXPECT_EQ(BuiltIn, std::string(kCircuitDrive) +
                         ": a drive on \"circuit.scene\", not on the built-in scene as it is: it "
                         "cannot be raced as a ghost here");
  EXPECT_NE(ErrorOf([&] { Circuit.Ghost("courses/no-such.rec"); }).find("no-such.rec"), std::string::npos);
}

TEST(Ghost, TheDisplayNamesEachGhostAndTheDifferenceAtEachGate) {
  const TCourse Circuit("circuit.scene");
  const std::unique_ptr<TSimulator> Sim = Circuit.Sim();
  const TGhostDrive Author = Circuit.Ghost(kCircuitDrive);
  TGhostDrive Slower = Author;
  Slower.Name = "slower";
  for (int64_t& Split : Slower.Run.Splits) Split += 40;
  AddGhost(*Sim, Author);
  AddGhost(*Sim, Slower);
  // The player drives the author's drive: level with it, 0.3 s ahead of
  // the slower one.
  Sim->Prog.Playback = &Author.Drive;
  while (Sim->Prog.World->StepCount < 589) Sim->PlaybackStep();
  const std::vector<std::string> Lines = HudStateOf(Sim->Prog).RaceLines;
  const auto Has = [&](const std::string& Line) {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  };
  EXPECT_TRUE(Has("ghost cyan circuit.author 0:26.468"));
  EXPECT_TRUE(Has("ghost magenta slower 0:26.468"));
  EXPECT_TRUE(Has("+0.000 cyan"));
  EXPECT_TRUE(Has("-0.300 magenta"));
  // G hides them and their lines.
  Sim->Prog.HandleKeyDown(KeyEvent(SDLK_g, true));
  EXPECT_FALSE(Sim->Prog.GhostsShown);
  EXPECT_EQ(HudStateOf(Sim->Prog).RaceLines.size(), Lines.size() - 4);
}

// The replay viewer's keys on the circuit's author drive, with a ghost of
// it along.
class ReplayViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    Sim = Circuit.Sim();
    AddGhost(*Sim, Circuit.Ghost(kCircuitDrive));
    Sim->Prog.Playback = &Drive;
  }
  void Key(SDLKey Key) { Sim->Prog.HandleKeyDown(KeyEvent(Key, true)); }
  TPose Pose() const { return PoseOf(Sim->Prog.World->Car->ChassisBody); }
  int64_t Steps() const { return Sim->Prog.World->StepCount; }

  const TCourse Circuit{"circuit.scene"};
  const TRecording Drive = ReadRecording(kCircuitDrive);
  std::unique_ptr<TSimulator> Sim;
};

TEST_F(ReplayViewer, SeekingForwardAndBackShowsTheVeryStepOfThePlayback) {
  Key(SDLK_PAGEDOWN);
  EXPECT_EQ(Steps(), 1333);
  Key(SDLK_PAGEDOWN);
  EXPECT_EQ(Steps(), 2666);
  EXPECT_EQ(Pose(), ReplayedAt(Circuit, Drive, 2666));
  // Back by playing again from the start: the ghost too.
  Key(SDLK_PAGEUP);
  EXPECT_EQ(Steps(), 1333);
  EXPECT_EQ(Pose(), ReplayedAt(Circuit, Drive, 1333));
  EXPECT_EQ(Sim->Prog.Ghosts[0]->Steps(), 1333);
  EXPECT_EQ(PoseOf(Sim->Prog.Ghosts[0]->Car().ChassisBody), Pose());
  // The race is the replay's again: its gates passed once each.
  EXPECT_EQ(Sim->Prog.Race->Passed(), 3);
  Key(SDLK_PAGEUP);
  Key(SDLK_PAGEUP);
  EXPECT_EQ(Steps(), 0);
  Key(SDLK_PAGEDOWN);
  Key(SDLK_HOME);
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(Sim->Prog.DriveSoFar().Changes.size(), 0u);
  // Past its end, a seek stops there; the playback is done.
  for (int I = 0; I < 4; ++I) Key(SDLK_PAGEDOWN);
  EXPECT_EQ(Steps(), Drive.Steps);
  EXPECT_TRUE(Sim->Prog.PlaybackDone());
  EXPECT_EQ(Pose(), Drive.Final);
}

TEST_F(ReplayViewer, StepsSpeedsAndCameras) {
  // "." runs one step, only while paused.
  Key(SDLK_PERIOD);
  EXPECT_EQ(Steps(), 0);
  Key(SDLK_p);
  for (int I = 0; I < 3; ++I) Key(SDLK_PERIOD);
  EXPECT_EQ(Steps(), 3);
  EXPECT_EQ(Pose(), ReplayedAt(Circuit, Drive, 3));
  Key(SDLK_p);
  // Speeds from a quarter to eight times, each frame paying for its share.
  const auto StepsOfASecond = [&] {
    const int64_t Before = Steps();
    Sim->Prog.AdvanceClock(1);
    for (uint32_t Now = 21; Now <= 1001; Now += 20) Sim->Prog.AdvanceClock(Now);
    return Steps() - Before;
  };
  const struct {
    SDLKey Key;
    int Presses;
    int Rate;
    int64_t Steps;
  } Rows[] = {{SDLK_RIGHTBRACKET, 1, 1, 267}, {SDLK_RIGHTBRACKET, 5, 3, 1067},
              {SDLK_LEFTBRACKET, 4, -1, 67}, {SDLK_LEFTBRACKET, 3, -2, 33}};
  for (const auto& Row : Rows) {
    for (int I = 0; I < Row.Presses; ++I) Key(Row.Key);
    EXPECT_EQ(Sim->Prog.Clock.RateShift, Row.Rate);
    EXPECT_NEAR(double(StepsOfASecond()), double(Row.Steps), 2.0) << Row.Rate;
  }
  // The cameras in turn; the free one starts where the chase camera is.
  EXPECT_EQ(Sim->Prog.Viewer.Mode, cmChase);
  Key(SDLK_c);
  EXPECT_EQ(Sim->Prog.Viewer.Mode, cmAbove);
  EXPECT_EQ(HudStateOf(Sim->Prog).Camera, "above");
  Key(SDLK_c);
  EXPECT_EQ(Sim->Prog.Viewer.Mode, cmFree);
  EXPECT_EQ(Sim->Prog.Viewer.FreeEye.X, Sim->Prog.Camera.Position.X);
  Key(SDLK_PLUS);
  EXPECT_EQ(Sim->Prog.Viewer.Fov, 40);
  Key(SDLK_c);
  EXPECT_EQ(Sim->Prog.Viewer.Mode, cmChase);
  // None of it is the drive's: it replays to its end as recorded.
  while (!Sim->Prog.PlaybackDone()) Sim->PlaybackStep();
  EXPECT_EQ(Pose(), Drive.Final);
}

TEST_F(ReplayViewer, ADriveTakenOverReplaysToItsEnd) {
  Key(SDLK_PAGEDOWN);
  // Held while the replay drives, they drive once it is taken over.
  Key(SDLK_LEFT);
  Key(SDLK_t);
  EXPECT_EQ(Sim->Prog.Playback, nullptr);
  EXPECT_EQ(Sim->Prog.TakenOverAt, 1334);
  for (uint32_t Now = 1, I = 0; Now < 4000; Now += 9 + (I * 7919) % 33, ++I) {
    if (Now > 1500 && Now < 1530) Sim->Prog.HandleKeyUp(KeyEvent(SDLK_LEFT, false));
    if (Now > 2000 && Now < 2030) Key(SDLK_DOWN);
    Sim->Prog.AdvanceClock(Now);
  }
  TRecording Taken = Sim->Prog.DriveSoFar();
  Taken.SceneFile = Drive.SceneFile;
  Taken.SceneSum = Drive.SceneSum;
  Taken.Steps = Steps();
  Taken.Final = Pose();
  // The replay's changes up to the take-over, then the keys'.
  size_t Replayed = 0;
  while (Replayed < Drive.Changes.size() && Drive.Changes[Replayed].Step <= 1333) ++Replayed;
  ASSERT_GT(Taken.Changes.size(), Replayed);
  for (size_t I = 0; I < Replayed; ++I) EXPECT_EQ(Taken.Changes[I], Drive.Changes[I]) << I;
  EXPECT_EQ(Taken.Changes[Replayed].Step, 1334);
  EXPECT_EQ(Taken.Changes[Replayed].Controls.Keys, unsigned(hkLeft));

  const std::unique_ptr<TSimulator> Again = Circuit.Sim();
  EXPECT_EQ(Replay(*Again, Taken), Taken.Final);
  EXPECT_EQ(RaceDifference(Again->Prog.DriveSoFar().RaceEvents, Taken, Taken.Steps), "");
}

}  // namespace
