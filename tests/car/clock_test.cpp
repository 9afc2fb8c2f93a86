#include <gtest/gtest.h>

#include "tests/car/scene_fixture.h"

namespace {

TEST(StepsFor, PaysForTheGapInStepsOfSevenAndAHalfMilliseconds) {
  struct {
    float Before;
    uint32_t Elapsed;
    int Steps;
    float After;
  } const Rows[] = {
      {0, 1, 1, 6.5f},      // one step runs ahead of the clock
      {6.5f, 1, 0, 5.5f},   // and pays for the next six milliseconds
      {5.5f, 1, 0, 4.5f},  {4.5f, 1, 0, 3.5f},  {3.5f, 1, 0, 2.5f},
      {2.5f, 1, 0, 1.5f},  {1.5f, 1, 0, 0.5f},
      {0.5f, 1, 1, 7.0f},   // the seventh runs one
      {0, 15, 2, 0},        // exactly paid
      {0, 7, 1, 0.5f},     {7.0f, 7, 0, 0},       // equal is not behind
      {0, 1000, 134, 5},    {2.5f, 1000, 133, 0}, // the largest gap
      {0, 1001, 0, 0},     {3, 1001, 0, 3},       // dropped, accumulator kept
      {0, 0, 0, 0},        {4, 0, 0, 4},          // same millisecond
      {0, 0xFFFFFFFFu, 0, 0},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(testing::Message() << Row.Before << " + " << Row.Elapsed);
    float Accumulator = Row.Before;
    EXPECT_EQ(StepsFor(Row.Elapsed, Accumulator), Row.Steps);
    EXPECT_FLOAT_EQ(Accumulator, Row.After);
  }
}

class Clock : public ::testing::Test {
 protected:
  void SetUp() override { Prog = BoxScene(); }
  std::unique_ptr<TProg> Prog;
};

TEST_F(Clock, AdvancesByTheTicksSinceTheLastCall) {
  EXPECT_EQ(Prog->AdvanceClock(15), 2);
  EXPECT_EQ(Prog->Clock.LastTicks, 15u);
  EXPECT_EQ(Prog->Clock.StepAccumulator, 0);
  // One step, six calls without, then one again.
  for (int I = 1; I <= 8; ++I) EXPECT_EQ(Prog->AdvanceClock(15 + I), I == 1 || I == 8 ? 1 : 0) << I;
  // A wrap of the tick counter measures the true gap: 21 ms.
  Prog->Clock.LastTicks = 0xFFFFFFF0u;
  Prog->Clock.StepAccumulator = 0;
  EXPECT_EQ(Prog->AdvanceClock(5), 3);
}

TEST_F(Clock, DroppedCallsDoNothingButRememberTheTicks) {
  ASSERT_EQ(Prog->AdvanceClock(1), 1);
  const TVector Camera = Prog->Camera.Position;
  const dReal Y = dBodyGetPosition(Prog->World->Car->ChassisBody)[1];
  Prog->Controls.Keys = hkUp;
  for (uint32_t Now : {1u, 1002u, 1002u}) {
    SCOPED_TRACE(Now);
    EXPECT_EQ(Prog->AdvanceClock(Now), -1);
    EXPECT_EQ(Prog->Clock.LastTicks, Now);
    EXPECT_EQ(Prog->Clock.StepAccumulator, 6.5f);
    EXPECT_EQ(Prog->Camera.Position.Y, Camera.Y);
    EXPECT_EQ(dBodyGetPosition(Prog->World->Car->ChassisBody)[1], Y);
    // No controls applied either.
    EXPECT_EQ(dJointGetHinge2Param(dBodyGetJoint(Prog->World->Car->Wheel3, 0), dParamVel2), 0);
  }
  // A frame without a step applies the controls but leaves the camera.
  EXPECT_EQ(Prog->AdvanceClock(1003), 0);
  EXPECT_EQ(Prog->Camera.Position.Y, Camera.Y);
  EXPECT_EQ(dJointGetHinge2Param(dBodyGetJoint(Prog->World->Car->Wheel3, 0), dParamVel2), -6.0);
}

TEST_F(Clock, EveryStepMovesTheCameraAndLeavesNoContacts) {
  const float Y = Prog->Camera.Position.Y;
  ASSERT_EQ(Prog->AdvanceClock(1000), 134);
  EXPECT_LT(Prog->Camera.Position.Y, Y);
  // The car has fallen onto the ground by now, yet between steps the joint
  // group is empty: each wheel has only its hinge.
  EXPECT_LT(dBodyGetPosition(Prog->World->Car->ChassisBody)[1], 6);
  const TOdeCar& Driven = *Prog->World->Car;
  for (dBodyID Wheel : {Driven.Wheel1, Driven.Wheel2, Driven.Wheel3, Driven.Wheel4})
    EXPECT_EQ(dBodyGetNumJoints(Wheel), 1);
  EXPECT_EQ(ContactCount(Prog->World->Objects[0]->Body), 0);
}

}  // namespace

namespace {

// P freezes the world and the camera but not the clock's reading of the
// ticks: the frame after the pause pays only for its own gap.
TEST_F(Clock, APauseRunsNoStepAndResumesWithoutABurst) {
  ASSERT_EQ(Prog->AdvanceClock(15), 2);
  std::vector<TControlChange> Changes;
  Prog->ControlsChanged = [&](const TControlChange& C) { Changes.push_back(C); };
  Prog->HandleKeyDown(KeyEvent(SDLK_p, true));
  ASSERT_TRUE(Prog->Paused);
  const TVector Camera = Prog->Camera.Position;
  const TPose Before = PoseOf(Prog->World->Car->ChassisBody);
  // Keys held during the pause wait for its end.
  Prog->HandleKeyDown(KeyEvent(SDLK_UP, true));
  // Five seconds of frames of 10 ms: drawn (0, not -1), no step.
  for (uint32_t Now = 25; Now <= 5015; Now += 10) ASSERT_EQ(Prog->AdvanceClock(Now), 0) << Now;
  EXPECT_EQ(Prog->World->StepCount, 2);
  EXPECT_EQ(Prog->Clock.LastTicks, 5015u);
  EXPECT_EQ(Prog->Camera.Position.Y, Camera.Y);
  EXPECT_TRUE(PoseOf(Prog->World->Car->ChassisBody) == Before);
  EXPECT_TRUE(Changes.empty());
  EXPECT_EQ(dJointGetHinge2Param(dBodyGetJoint(Prog->World->Car->Wheel3, 0), dParamVel2), 0);

  Prog->HandleKeyDown(KeyEvent(SDLK_p, true));
  ASSERT_FALSE(Prog->Paused);
  EXPECT_EQ(Prog->AdvanceClock(5030), 2);
  EXPECT_EQ(Prog->World->StepCount, 4);
  // The controls of the pause act from the step after the frame's own.
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0].Step, 5);
  EXPECT_EQ(dJointGetHinge2Param(dBodyGetJoint(Prog->World->Car->Wheel3, 0), dParamVel2), -6.0);
  // The key-up of P does nothing.
  Prog->HandleKeyUp(KeyEvent(SDLK_p, false));
  EXPECT_FALSE(Prog->Paused);
}

// P and H also work while a drive plays back, which reads no other key
// but Escape: a pause of a playback changes nothing it replays.
TEST_F(Clock, PauseAndDisplayKeysWorkInAPlayback) {
  TRecording Drive;
  Drive.Steps = 100;
  Prog->Playback = &Drive;
  for (SDLKey Key : {SDLK_p, SDLK_h}) Prog->HandleKeyDown(KeyEvent(Key, true));
  Prog->HandleKeyDown(KeyEvent(SDLK_UP, true));
  EXPECT_TRUE(Prog->Paused);
  EXPECT_TRUE(Prog->Hud.Shown);
  EXPECT_EQ(Prog->Controls.Keys, 0u);
  EXPECT_EQ(Prog->AdvanceClock(100), 0);
  EXPECT_EQ(Prog->World->StepCount, 0);
}

}  // namespace
