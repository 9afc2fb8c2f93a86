// Drives of the real scene recorded and replayed: the same recording gives
// the same final pose, bit for bit, in one process and in two.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/support/keys.h"
#include "tests/support/run.h"
#include "tests/support/ode_environment.h"
#include "car/sim.h"

namespace {

// A drive as the program makes one: key events between frames that each
// run as many steps as their irregular length pays for, the changes taken
// down as ApplyControls reports them.
TRecording DriveLikeTheProgram() {
  TSimulator Sim;
  TRecording Drive;
  Sim.Prog.ControlsChanged = [&](const TControlChange& C) { Drive.Changes.push_back(C); };
  struct {
    uint32_t AtMs;
    SDLKey Key;
    bool Down;
  } const Script[] = {
      {1500, SDLK_UP, true},    {4000, SDLK_LEFT, true},  {4700, SDLK_LEFT, false},
      {5200, SDLK_3, true},     {5210, SDLK_3, false},    {6000, SDLK_UP, false},
      {6000, SDLK_DOWN, true},  {7500, SDLK_DOWN, false}, {7600, SDLK_TAB, true},
      {7900, SDLK_TAB, false},  {8000, SDLK_RIGHT, true}, {8000, SDLK_UP, true},
      {9000, SDLK_UP, false},   {9100, SDLK_RIGHT, false},
  };
  size_t Next = 0;
  // Frame lengths of 9 to 41 ms in a fixed pattern, as a loaded machine gives.
  for (uint32_t Now = 1, I = 0; Now < 10000; Now += 9 + (I * 7919) % 33, ++I) {
    for (; Next < std::size(Script) && Script[Next].AtMs <= Now; ++Next) {
      const SDL_KeyboardEvent Event = KeyEvent(Script[Next].Key, Script[Next].Down);
      if (Script[Next].Down)
        Sim.Prog.HandleKeyDown(Event);
      else
        Sim.Prog.HandleKeyUp(Event);
    }
    Sim.Prog.AdvanceClock(Now);
  }
  Drive.Steps = Sim.Prog.World->StepCount;
  Drive.Final = PoseOf(Sim.Prog.World->Car->ChassisBody);
  return Drive;
}

TEST(Replay, TheProgramsFramesReplayExactlyStepByStep) {
  const TRecording Drive = DriveLikeTheProgram();
  ASSERT_GT(Drive.Steps, 1200);
  ASSERT_GE(Drive.Changes.size(), 8u);
  // The route went somewhere: forward, round and back.
  EXPECT_GT(std::fabs(Drive.Final.Position[0]) + std::fabs(Drive.Final.Position[2]), 10);
  for (int Run = 0; Run < 2; ++Run) {
    SCOPED_TRACE(Run);
    TSimulator Sim;
    const TPose Final = Replay(Sim, Drive);
    EXPECT_EQ(Sim.Prog.World->StepCount, Drive.Steps);
    EXPECT_EQ(PoseDifference(Final, Drive.Final), "");
  }
  // The same drive, recorded again, is the same recording.
  const TRecording Again = DriveLikeTheProgram();
  EXPECT_EQ(Again.Changes, Drive.Changes);
  EXPECT_TRUE(Again.Final == Drive.Final);
}

// A replay is no replay of something else: one step or one key fewer shows.
TEST(Replay, ADifferentDriveDoesNotMatch) {
  const TRecording Drive = DriveLikeTheProgram();
  TRecording Shorter = Drive;
  --Shorter.Steps;
  TSimulator A;
  EXPECT_NE(PoseDifference(Replay(A, Shorter), Drive.Final), "");
  TRecording Fewer = Drive;
  Fewer.Changes.erase(Fewer.Changes.begin() + 1);
  TSimulator B;
  EXPECT_NE(PoseDifference(Replay(B, Fewer), Drive.Final), "");
}

using TResult = TRun;

TEST(Replay, CarsimReplaysTheFileInProcessesOfItsOwn) {
  const TRecording Drive = DriveLikeTheProgram();
  const std::string File = ::testing::TempDir() + "drive_" + std::to_string(getpid()) + ".rec";
  std::ofstream(File) << RecordingText(Drive);
  for (int Run = 0; Run < 2; ++Run) {
    SCOPED_TRACE(Run);
    const TResult R = RunCarsim("--every 100 --replay '" + File + "'");
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "carsim: the replay of \"" + File + "\" matches: " +
                         std::to_string(Drive.Steps) + " steps, the same final pose\n");
    // The CSV as for any run: a row every 100 steps and the last.
    EXPECT_EQ(std::count(R.Out.begin(), R.Out.end(), '\n'), 1 + Drive.Steps / 100 + 1);
  }

  TRecording Moved = Drive;
  Moved.Final.Position[1] += 1e-9;
  std::ofstream(File) << RecordingText(Moved);
  const TResult Off = RunCarsim("--every 100000 --replay '" + File + "'");
  EXPECT_EQ(Off.Status, 1);
  EXPECT_NE(Off.Err.find("differs after " + std::to_string(Drive.Steps) + " steps"),
            std::string::npos)
      << Off.Err;
  EXPECT_NE(Off.Err.find("largest difference 1.0000"), std::string::npos) << Off.Err;

  std::ofstream(File) << "car-recording 1\nat 9 keys up skin 4\nat 3 keys none skin 4\n";
  const TResult Bad = RunCarsim("--replay '" + File + "'");
  EXPECT_EQ(Bad.Status, 1);
  EXPECT_EQ(Bad.Out, "");
  EXPECT_EQ(Bad.Err, "carsim: " + File + ":3: step 3 does not come after step 9\n");

  // A replay brings its own steps and keys.
  for (const char* Args : {"--steps 5", "--hold up:1:5", "--place 1,2,3"}) {
    const TResult Clash = RunCarsim(std::string(Args) + " --replay '" + File + "'");
    EXPECT_EQ(Clash.Status, 2) << Args;
    EXPECT_NE(Clash.Err.find("excludes"), std::string::npos) << Clash.Err;
  }
  std::remove(File.c_str());
}

}  // namespace
