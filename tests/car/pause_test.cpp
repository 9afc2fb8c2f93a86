// Drives of the real scene with pauses in them, through the program's frame
// code: a pause leaves no trace in the recording, and the recording replays
// to the very same pose.
#include <gtest/gtest.h>

#include "tests/car/frame_drive.h"
#include "tests/support/ode_environment.h"

namespace {

TEST(Pause, ADriveWithPausesReplaysExactly) {
  // Paused in mid-turn, in reverse and twice in a row, keys changing
  // during the pauses; two pauses of 10 ms may fall within one frame.
  const std::vector<TKey> Script{
      {1000, SDLK_UP, true},   {2500, SDLK_LEFT, true}, {2800, SDLK_p, true},
      {2810, SDLK_p, true},   {3500, SDLK_LEFT, false}, {3600, SDLK_UP, false},
      {3700, SDLK_DOWN, true}, {4000, SDLK_p, true},     {4900, SDLK_p, true},
      {5000, SDLK_DOWN, false}, {5000, SDLK_p, true},    {5200, SDLK_TAB, true},
      {5300, SDLK_p, true},    {5700, SDLK_TAB, false},  {5800, SDLK_UP, true},
      {5800, SDLK_RIGHT, true}, {6400, SDLK_p, true},    {6410, SDLK_p, true},
      {7000, SDLK_RIGHT, false}, {7500, SDLK_UP, false},
  };
  TSimulator Sim;
  int64_t PausedFrames = 0;
  const TRecording Recording = Drive(Sim, Script, PausedFrames);
  // Paused for 1.22 s of the 9, in frames of 25 ms on average; the steps
  // pay for the rest, within a frame's worth at each end of a pause.
  EXPECT_GT(PausedFrames, 35);
  const int64_t Expected = (9000 - 1220) * 2 / 15;
  EXPECT_LT(Recording.Steps, Expected + 25);
  EXPECT_GT(Recording.Steps, Expected - 25);
  // Changes made during a pause are taken down at its end, once each, in
  // rising steps.
  ASSERT_GE(Recording.Changes.size(), 8u);
  for (size_t I = 1; I < Recording.Changes.size(); ++I)
    EXPECT_GT(Recording.Changes[I].Step, Recording.Changes[I - 1].Step) << I;
  EXPECT_GT(std::fabs(Recording.Final.Position[0]) + std::fabs(Recording.Final.Position[2]), 10);

  TSimulator Again;
  const TPose Final = Replay(Again, Recording);
  EXPECT_EQ(Again.Prog.World->StepCount, Recording.Steps);
  EXPECT_EQ(PoseDifference(Final, Recording.Final), "");
}

}  // namespace
