#include <gtest/gtest.h>

#include "tests/car/scene_fixture.h"

namespace {

// Joint 0 is the wheel's hinge as long as no contact joint is attached to the wheel, which holds
// between steps.
dReal Param(dBodyID Wheel, int Which) {
  return dJointGetHinge2Param(dBodyGetJoint(Wheel, 0), Which);
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    Prog = BoxScene();
    // The loop does nothing when run; it is there so that Escape has a Terminated flag to set.
    Prog->Loop = std::make_unique<TOpenGlRealTimeLoop>([] {});
  }
  std::unique_ptr<TProg> Prog;
};

struct TFlags {
  bool Left, Shift, Right, Up, Down, Tab;
  bool operator==(const TFlags& O) const {
    return Left == O.Left && Shift == O.Shift && Right == O.Right && Up == O.Up &&
           Down == O.Down && Tab == O.Tab;
  }
};

TFlags FlagsOf(const TProg& P) {
  const unsigned K = P.Controls.Keys;
  return {(K & hkLeft) != 0, (K & hkShift) != 0, (K & hkRight) != 0,
          (K & hkUp) != 0,   (K & hkDown) != 0,  (K & hkTab) != 0};
}

TEST_F(Controls, KeyTable) {
  struct {
    SDLKey Key;
    TFlags Held;      // after key down, from nothing held
    int32_t Skin;     // the skin after key down, from 4
  } const Rows[] = {
      {SDLK_TAB, {0, 0, 0, 0, 0, 1}, 4},    {SDLK_UP, {0, 0, 0, 1, 0, 0}, 4},
      {SDLK_DOWN, {0, 0, 0, 0, 1, 0}, 4},   {SDLK_RIGHT, {0, 0, 1, 0, 0, 0}, 4},
      {SDLK_LEFT, {1, 0, 0, 0, 0, 0}, 4},   {SDLK_RSHIFT, {0, 1, 0, 0, 0, 0}, 4},
      {SDLK_LSHIFT, {0, 1, 0, 0, 0, 0}, 4}, {SDLK_0, {}, 0},
      {SDLK_3, {}, 3},                      {SDLK_7, {}, 7},
      {SDLK_8, {}, 4},                      {SDLK_9, {}, 4},
      {SDLK_a, {}, 4},                      {SDLK_SPACE, {}, 4},
      {SDLK_RCTRL, {}, 4},                  {SDLK_KP4, {}, 4},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(int(Row.Key));
    Prog->Controls.Skin = 4;
    Prog->HandleKeyDown(KeyEvent(Row.Key, true));
    EXPECT_TRUE(FlagsOf(*Prog) == Row.Held);
    EXPECT_EQ(Prog->Controls.Skin, Row.Skin);
    EXPECT_FALSE(Prog->Loop->Terminated);
    Prog->HandleKeyUp(KeyEvent(Row.Key, false));
    EXPECT_TRUE(FlagsOf(*Prog) == TFlags{});
    EXPECT_EQ(Prog->Controls.Skin, Row.Skin);  // key up keeps the skin
  }
}

TEST_F(Controls, OnlyTheKeySymbolCounts) {
  SDL_KeyboardEvent Event = KeyEvent(SDLK_UP, true);
  // The event claims a held Shift, yet ShiftPressed must stay false: that flag follows the Shift
  // keys' own events.
  Event.keysym.mod = KMOD_LSHIFT;
  Event.keysym.unicode = 'x';
  Event.keysym.scancode = 99;
  Prog->HandleKeyDown(Event);
  EXPECT_TRUE(FlagsOf(*Prog) == (TFlags{0, 0, 0, 1, 0, 0}));
}

TEST_F(Controls, EscapeEndsTheLoopAndSetsNothingElse) {
  Prog->Controls.Skin = 4;
  Prog->HandleKeyUp(KeyEvent(SDLK_ESCAPE, false));
  EXPECT_FALSE(Prog->Loop->Terminated);
  Prog->HandleKeyDown(KeyEvent(SDLK_ESCAPE, true));
  EXPECT_TRUE(Prog->Loop->Terminated);
  EXPECT_TRUE(FlagsOf(*Prog) == TFlags{});
  EXPECT_EQ(Prog->Controls.Skin, 4);
  // Without a loop Escape has nothing to end, and still sets nothing.
  Prog->Loop.reset();
  Prog->HandleKeyDown(KeyEvent(SDLK_ESCAPE, true));
  EXPECT_TRUE(FlagsOf(*Prog) == TFlags{});
  EXPECT_EQ(Prog->Controls.Skin, 4);
}

TEST_F(Controls, HeldKeysSetEveryMotorAndStopOnEveryCall) {
  struct {
    bool Up, Down, Left, Right, Shift;
    dReal Vel, FMax, Steer;
  } const Rows[] = {
      {0, 0, 0, 0, 0, 0, 0, 0},       {1, 0, 0, 0, 0, -6, 0.8, 0},
      {1, 0, 0, 0, 1, -6, 0.8, 0},    {0, 1, 0, 0, 0, 2, 0.8, 0},
      {1, 1, 0, 0, 0, 2, 0.8, 0},     {0, 0, 1, 0, 0, 0, 0, -0.5},
      {0, 0, 0, 1, 0, 0, 0, 0.5},     {0, 0, 1, 1, 0, 0, 0, 0.5},
      {1, 0, 1, 0, 0, -6, 0.8, -0.5},
  };
  const TOdeCar& Car = *Prog->World->Car;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(testing::Message() << Row.Up << Row.Down << Row.Left << Row.Right << Row.Shift);
    // Scribble over every parameter the controls own.
    for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4}) {
      dJointSetHinge2Param(dBodyGetJoint(Wheel, 0), dParamHiStop, 0.9);
      dJointSetHinge2Param(dBodyGetJoint(Wheel, 0), dParamLoStop, 0.7);
      dJointSetHinge2Param(dBodyGetJoint(Wheel, 0), dParamVel2, 9);
      dJointSetHinge2Param(dBodyGetJoint(Wheel, 0), dParamFMax2, 9);
    }
    Prog->Controls.Keys = (Row.Up ? unsigned(hkUp) : 0u) | (Row.Down ? unsigned(hkDown) : 0u) |
                          (Row.Left ? unsigned(hkLeft) : 0u) | (Row.Right ? unsigned(hkRight) : 0u) |
                          (Row.Shift ? unsigned(hkShift) : 0u);
    Prog->ApplyControls();
    for (dBodyID Wheel : {Car.Wheel3, Car.Wheel4}) {
      EXPECT_DOUBLE_EQ(Param(Wheel, dParamVel2), Row.Vel);
      EXPECT_DOUBLE_EQ(Param(Wheel, dParamFMax2), Row.FMax);
    }
    for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2}) {
      EXPECT_DOUBLE_EQ(Param(Wheel, dParamHiStop), Row.Steer);
      EXPECT_DOUBLE_EQ(Param(Wheel, dParamLoStop), Row.Steer);
    }
    EXPECT_EQ(dBodyGetTorque(Car.ChassisBody)[0], 0);
  }
}

TEST_F(Controls, OtherCarsAreNeverTouched) {
  Prog->Controls.Keys = hkUp | hkLeft | hkTab;
  Prog->ApplyControls();
  for (const auto& Car : Prog->World->OtherCars) {
    EXPECT_DOUBLE_EQ(Param(Car->Wheel3, dParamVel2), -2);
    EXPECT_DOUBLE_EQ(Param(Car->Wheel1, dParamHiStop), 0.3);
    EXPECT_EQ(dBodyGetTorque(Car->ChassisBody)[0], 0);
  }
}

// Tab's torque belongs to the steps, not to the frames: frames that run no
// step add nothing, and each step gets the same push.
TEST_F(Controls, TabTorqueActsOnEveryStepWhateverTheFrames) {
  std::unique_ptr<TProg> Steady = BoxScene();
  auto Run = [](TProg& P, const std::vector<uint32_t>& Ticks) {
    P.HandleKeyDown(KeyEvent(SDLK_TAB, true));
    P.ApplyControls();
    for (uint32_t Now : Ticks) P.AdvanceClock(Now);
    EXPECT_EQ(dBodyGetTorque(P.World->Car->ChassisBody)[0], 0);  // nothing piles up between steps
    return P.World->StepCount;
  };
  // 1, 0, 0, 0, 1, 2 steps, against one step a frame.
  ASSERT_EQ(Run(*Prog, {1, 2, 3, 4, 10, 25}), 4);
  ASSERT_EQ(Run(*Steady, {1, 9, 17, 24}), 4);
  const dReal* Spin = dBodyGetAngularVel(Prog->World->Car->ChassisBody);
  const dReal* SteadySpin = dBodyGetAngularVel(Steady->World->Car->ChassisBody);
  EXPECT_GT(Spin[0], 0);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Spin[I], SteadySpin[I]) << I;
  // Released, the next steps run without it: a step gives less spin than
  // the same step of the twin that still holds Tab.
  Prog->HandleKeyUp(KeyEvent(SDLK_TAB, false));
  Prog->ApplyControls();
  Prog->PhysicsStep();
  Steady->PhysicsStep();
  EXPECT_LT(Spin[0], SteadySpin[0]);
}

}  // namespace
