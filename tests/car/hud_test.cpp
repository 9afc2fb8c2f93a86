// What the head-up display says, and its frame count.
#include <gtest/gtest.h>

#include "car/hud.h"
#include "tests/car/scene_fixture.h"

namespace {

using TLines = std::vector<std::string>;

TEST(Hud, LinesSayTheSpeedTheFramesTheStepsAndTheState) {
  auto State = [](double Speed, int Fps, int64_t Steps, bool Paused, bool Recording,
                  int64_t Replay, int Rate = 0, const char* Camera = "") {
    THudState S;
    S.PlayRate = Rate;
    S.Camera = Camera;
    S.Speed = Speed;
    S.Fps = Fps;
    S.Steps = Steps;
    S.Paused = Paused;
    S.Recording = Recording;
    S.ReplaySteps = Replay;
    return S;
  };
  struct {
    THudState State;
    TLines Lines;
  } const Rows[] = {
      {State(0, -1, 0, false, false, 0), {"speed 0.0 units/s", "fps --", "steps 0"}},
      // Rounded to tenths, never "-0.0".
      {State(19.96, 98, 1234, false, false, 0), {"speed 20.0 units/s", "fps 98", "steps 1234"}},
      {State(-0.04, 0, 7, true, false, 0), {"speed 0.0 units/s", "fps 0", "steps 7", "paused"}},
      {State(3.25, 60, 40, true, true, 0),
       {"speed 3.3 units/s", "fps 60", "steps 40", "paused", "recording"}},
      {State(123.44, 100, 40, false, false, 3001),
       {"speed 123.4 units/s", "fps 100", "steps 40", "replay 40 of 3001", "play 1x"}},
      // A replay's speed of play and its camera.
      {State(0, 60, 5, true, false, 90, 3, "free"),
       {"speed 0.0 units/s", "fps 60", "steps 5", "paused", "replay 5 of 90", "play 8x", "camera free"}},
      {State(0, 60, 5, false, false, 90, -2), {"speed 0.0 units/s", "fps 60", "steps 5", "replay 5 of 90", "play 1/4x"}},
  };
  for (const auto& Row : Rows) EXPECT_EQ(HudLines(Row.State), Row.Lines);
}

TEST(Hud, AFailedReloadIsSaidInLinesThatFitTheWindow) {
  EXPECT_EQ(WrapText("course.scene:3:5: unknown attribute \"textur\"", 20),
            (TLines{"course.scene:3:5:", "unknown attribute", "\"textur\""}));
  // A word longer than a line is cut.
  EXPECT_EQ(WrapText("abcdefghij", 4), (TLines{"abcd", "efgh", "ij"}));
  EXPECT_EQ(WrapText("", 10), TLines{});
  // 800 pixels at scale 2: 64 columns; 600 high: at most 9 lines of 11
  // font pixels in a third of it, control bytes shown escaped.
  const TLines Lines = ReloadErrorLines(std::string(2000, 'x') + "\x1b", 800, 600, 2);
  ASSERT_EQ(Lines.size(), 9u);
  EXPECT_EQ(Lines[0], "not read again, the course as it was goes on:");
  EXPECT_EQ(Lines[1], std::string(64, 'x'));
  EXPECT_EQ(ReloadErrorLines("bad\x1b", 800, 600, 2)[1], "bad\\x1b");
}

TEST(Hud, CountsTheFramesOfEachSecond) {
  THud Hud;
  EXPECT_EQ(Hud.Fps(), -1);
  // 50 frames 20 ms apart: the rate appears when the second is full.
  for (uint32_t Now = 500; Now < 1500; Now += 20) Hud.CountFrame(Now);
  EXPECT_EQ(Hud.Fps(), -1);
  Hud.CountFrame(1500);
  EXPECT_EQ(Hud.Fps(), 51);
  // A slower second, ending across a wrap of the tick counter.
  THud Wrap;
  for (uint32_t I = 0; I <= 10; ++I) Wrap.CountFrame(0xFFFFFF00u + I * 100);
  EXPECT_EQ(Wrap.Fps(), 11);
}

TEST(Hud, TheSpeedIsPerSecondOfTheClockAndTheStateIsTheProgramsOwn) {
  const std::unique_ptr<TProg> Prog = BoxScene();
  dBodySetLinearVel(Prog->World->Car->ChassisBody, 3, 0, 4);
  Prog->World->StepCount = 12;
  Prog->Paused = true;
  THudState State = HudStateOf(*Prog);
  // 5 units per unit of simulated time, 0.05 of which pass every 7.5 ms.
  EXPECT_NEAR(State.Speed, 5 * 0.05 / 0.0075, 1e-9);
  EXPECT_EQ(State.Steps, 12);
  EXPECT_TRUE(State.Paused);
  EXPECT_FALSE(State.Recording);
  EXPECT_EQ(State.ReplaySteps, 0);
  TRecording Drive;
  Drive.Steps = 900;
  Prog->Playback = &Drive;
  Prog->Hud.Recording = true;
  State = HudStateOf(*Prog);
  EXPECT_EQ(State.ReplaySteps, 900);
  EXPECT_TRUE(State.Recording);
}

TEST(Hud, ThePanelKeepsToTheTopLeftCornerAndGrowsWithTheWindow) {
  const TLines Three{"speed 0.0 units/s", "fps --", "steps 0"};
  const THudBox Small = HudBox(Three, 240);
  EXPECT_EQ(Small.Scale, 1);
  EXPECT_EQ(Small.X, 4);
  EXPECT_EQ(Small.Y, 4);
  EXPECT_EQ(Small.Width, 6 + 6 * 20);
  // Three lines 11 apart, the last one's 10 of glyph.
  EXPECT_EQ(Small.Height, 6 + 3 * 11 - 1);
  const THudBox Big = HudBox(Three, 600);
  EXPECT_EQ(Big.Scale, 2);
  EXPECT_EQ(Big.Width, 2 * Small.Width);
  // A long line widens it; a fourth line lengthens it.
  EXPECT_EQ(HudBox({"replay 1234567 of 12345678"}, 240).Width, 6 + 6 * 26);
  EXPECT_EQ(HudBox({"a", "b", "c", "paused"}, 240).Height, Small.Height + 11);
}

}  // namespace
