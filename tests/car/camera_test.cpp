#include <gtest/gtest.h>

#include <cmath>

#include "tests/car/scene_fixture.h"

namespace {

float DistanceTo(const TVector& A, float X, float Y, float Z) {
  return std::sqrt((A.X - X) * (A.X - X) + (A.Y - Y) * (A.Y - Y) + (A.Z - Z) * (A.Z - Z));
}

TEST(Camera, GlidesFromHighUpToThePointBehindTheCar) {
  TProg Prog;
  Prog.Camera.Position = TVector{0, 2200, -25};
  const dReal Position[3] = {0, 6, 0};
  dMatrix3 R;
  dRSetIdentity(R);
  // The target is (0, 16, -25); each step closes 3 % of the distance.
  int Steps = 0;
  while (DistanceTo(Prog.Camera.Position, 0, 16, -25) > 1) {
    const float Before = DistanceTo(Prog.Camera.Position, 0, 16, -25);
    Prog.Camera.Follow(Position, R);
    EXPECT_NEAR(DistanceTo(Prog.Camera.Position, 0, 16, -25), Before * 0.97f,
                Before * 1e-5f + 1e-3f);
    ASSERT_LT(++Steps, 1000);
  }
  EXPECT_EQ(Steps, 253);
  // It then stays there.
  for (int I = 0; I < 2000; ++I) Prog.Camera.Follow(Position, R);
  EXPECT_NEAR(DistanceTo(Prog.Camera.Position, 0, 16, -25), 0, 1e-3);
}

TEST(Camera, TargetDependsOnTheHorizontalPartOfTheCarsZAxis) {
  struct {
    const char* Name;
    dReal AX, AY, AZ, Angle;
    float TX, TZ;  // target relative to the car, horizontally
  } const Rows[] = {
      {"straight", 1, 0, 0, 0, 0, -25},
      {"quarter turn left", 0, 1, 0, M_PI / 2, -25, 0},
      {"turned round", 0, 1, 0, M_PI, 0, 25},
      {"pitched 60 degrees", 1, 0, 0, M_PI / 3, 0, -12.5f},
      {"on its nose", 1, 0, 0, -M_PI / 2, 0, 0},
      {"on its tail", 1, 0, 0, M_PI / 2, 0, 0},
      {"rolled a quarter", 0, 0, 1, M_PI / 2, 0, -25},
      {"on its roof", 0, 0, 1, M_PI, 0, -25},
  };
  const dReal Position[3] = {5, 3, -7};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    dMatrix3 R;
    dRFromAxisAndAngle(R, Row.AX, Row.AY, Row.AZ, Row.Angle);
    TProg Prog;
    Prog.Camera.Position = TVector{100, 200, 300};
    for (int I = 0; I < 1500; ++I) Prog.Camera.Follow(Position, R);
    EXPECT_NEAR(Prog.Camera.Position.X, 5 + Row.TX, 1e-3);
    EXPECT_NEAR(Prog.Camera.Position.Y, 13, 1e-3);
    EXPECT_NEAR(Prog.Camera.Position.Z, -7 + Row.TZ, 1e-3);
  }
}

TEST(Camera, OneStepIsALerpOfThreePercentPerAxis) {
  TProg Prog;
  Prog.Camera.Position = TVector{10, 20, 30};
  const dReal Position[3] = {0, 0, 0};
  dMatrix3 R;
  dRSetIdentity(R);
  Prog.Camera.Follow(Position, R);
  EXPECT_FLOAT_EQ(Prog.Camera.Position.X, 10 + (0 - 10) * 0.03f);
  EXPECT_FLOAT_EQ(Prog.Camera.Position.Y, 20 + (10 - 20) * 0.03f);
  EXPECT_FLOAT_EQ(Prog.Camera.Position.Z, 30 + (-25 - 30) * 0.03f);
}

// In the running scene the camera follows the driven car, whatever the skin.
TEST(Camera, FollowsTheDrivenCarStepByStep) {
  const auto Prog = BoxScene();
  Prog->Controls.Skin = 2;
  for (int I = 0; I < 600; ++I) Prog->PhysicsStep();
  const dReal* P = dBodyGetPosition(Prog->World->Car->ChassisBody);
  EXPECT_NEAR(Prog->Camera.Position.X, P[0], 0.1);
  EXPECT_NEAR(Prog->Camera.Position.Y, P[1] + 10, 0.1);
  EXPECT_NEAR(Prog->Camera.Position.Z, P[2] - 25, 0.1);
}

// A replay's cameras: above the car, and a free one that starts at the
// chase camera looking at the car, moves the way it looks and turns.
TEST(Camera, TheReplaysCamerasLookWhereTheySay) {
  TViewer Viewer;
  const dReal Car[3] = {10, 2, 40};
  const TVector Chase{10, 12, 15};
  Viewer.Cycle(Chase, Car);
  TView View = Viewer.ViewOf(Chase, Car);
  EXPECT_EQ(Viewer.Mode, cmAbove);
  EXPECT_FLOAT_EQ(View.Eye.Y, 62);
  EXPECT_FLOAT_EQ(View.Eye.X, 10);
  EXPECT_FLOAT_EQ(View.Target.Y, 2);
  Viewer.Cycle(Chase, Car);
  View = Viewer.ViewOf(Chase, Car);
  EXPECT_EQ(Viewer.Mode, cmFree);
  EXPECT_FLOAT_EQ(View.Eye.Z, 15);
  // Looking down at the car along +Z: a second of Up goes 30 that way.
  EXPECT_NEAR(Viewer.Yaw, 0, 1e-9);
  EXPECT_NEAR(Viewer.Pitch, -std::atan2(10, 25) * 180 / M_PI, 1e-9);
  Viewer.Move(hkUp, 1.0);
  EXPECT_NEAR(Viewer.FreeEye.Z, 15 + 30 * 25 / std::hypot(10, 25), 1e-3);
  EXPECT_NEAR(Viewer.FreeEye.Y, 12 - 30 * 10 / std::hypot(10, 25), 1e-3);
  // Right goes to -X, looking along +Z; Shift turns instead.
  Viewer.Move(hkRight, 0.5);
  EXPECT_NEAR(Viewer.FreeEye.X, 10 - 15, 1e-3);
  Viewer.Move(hkRight | hkShift, 1.5);
  EXPECT_NEAR(Viewer.Yaw, -90, 1e-9);
  Viewer.Move(hkUp | hkShift, 10);
  EXPECT_EQ(Viewer.Pitch, 89);
  // Zoom within its bounds; the chase camera keeps the window's.
  for (int I = 0; I < 20; ++I) Viewer.Zoom(1);
  EXPECT_EQ(Viewer.ViewOf(Chase, Car).Fov, 10);
  Viewer.Cycle(Chase, Car);
  EXPECT_EQ(Viewer.ViewOf(Chase, Car).Fov, DefaultFov);
}

}  // namespace
