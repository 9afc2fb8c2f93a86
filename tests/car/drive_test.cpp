// The real scene from obj/, driven headless for fixed numbers of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/car/resting_height.h"
#include "tests/support/ode_environment.h"
#include "car/clock.h"
#include "car/sim.h"

namespace {

struct TState {
  dReal X, Y, Z;     // chassis centre
  dReal VX, VY, VZ;  // chassis velocity
  dReal FX, FY, FZ;  // forward (local +Z) in world
  dReal UX, UY, UZ;  // up (local +Y) in world
  dReal Speed() const { return std::sqrt(VX * VX + VY * VY + VZ * VZ); }
};

TState StateOf(const TOdeCar& Car) {
  const dReal* P = dBodyGetPosition(Car.ChassisBody);
  const dReal* V = dBodyGetLinearVel(Car.ChassisBody);
  const dReal* R = dBodyGetRotation(Car.ChassisBody);
  return {P[0], P[1], P[2], V[0], V[1], V[2], R[2], R[6], R[10], R[1], R[5], R[9]};
}

class Driving : public ::testing::Test {
 protected:
  // Holds Keys for Steps steps and records the watched car after each.
  std::vector<TState> Drive(int Steps, unsigned Keys, int CarIndex = 0) {
    std::vector<TState> States;
    for (int I = 0; I < Steps; ++I) {
      Sim.Hold(Keys);
      Sim.Step();
      States.push_back(StateOf(Sim.CarAt(CarIndex)));
    }
    return States;
  }
  // Lets the driven car fall and come to rest where it was put.
  TState Settle() { return Drive(200, 0).back(); }
  void Place(dReal X, dReal Z, dReal Degrees) {
    PlaceCar(*Sim.Prog.World->Car, X, 6, Z, Degrees);
  }

  TSimulator Sim;
};

TEST_F(Driving, CarSettlesUprightOnFourWheels) {
  const TState S = Drive(300, 0).back();
  EXPECT_NEAR(S.X, 0, 1e-3);
  EXPECT_NEAR(S.Z, 0, 1e-3);
  EXPECT_NEAR(S.Y, resting::ChassisHeight, 0.005);
  EXPECT_LT(S.Speed(), 1e-3);
  EXPECT_GT(S.UY, 0.9999);
  const TOdeCar& Car = *Sim.Prog.World->Car;
  dSpaceCollide(Sim.Prog.World->Space, Sim.Prog.World.get(), &TWorld::NearCallback);
  for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4}) {
    EXPECT_NEAR(dBodyGetPosition(Wheel)[1], 1, 0.15);
    EXPECT_GT(dBodyGetNumJoints(Wheel), 1);  // hinge and ground contacts
  }
  EXPECT_EQ(dBodyGetNumJoints(Car.ChassisBody), 4);  // the chassis floats
  dJointGroupEmpty(Sim.Prog.World->ContactGroup);
}

TEST_F(Driving, UpDrivesAndDownReversesWhateverElseIsHeld) {
  struct {
    unsigned Keys;
    int Steps;
    dReal Speed, Tolerance;  // along Z, settled
  } const Rows[] = {
      {hkUp, 700, 6, 0.1},
      {hkDown, 500, -2, 0.05},
      {hkUp | hkDown, 500, -2, 0.05},  // Down wins
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Keys);
    TSimulator Fresh;
    for (int I = 0; I < 200; ++I) Fresh.Step();
    for (int I = 0; I < Row.Steps; ++I) {
      Fresh.Hold(Row.Keys);
      Fresh.Step();
    }
    const TState S = StateOf(*Fresh.Prog.World->Car);
    EXPECT_NEAR(S.VZ, Row.Speed, Row.Tolerance);
    EXPECT_NEAR(S.VX, 0, 0.05);
    EXPECT_NEAR(S.X, 0, 0.5);
    // Most of the way at that speed, still facing +Z and upright.
    EXPECT_GT(S.Z / (Row.Speed * 0.05 * Row.Steps), 0.6);
    EXPECT_GT(S.FZ, 0.999);
    EXPECT_GT(S.UY, 0.999);
    // Released, the car rolls on freely: no brake.
    for (int I = 0; I < 50; ++I) {
      Fresh.Hold(0);
      Fresh.Step();
    }
    EXPECT_GT(StateOf(*Fresh.Prog.World->Car).VZ / Row.Speed, 0.6);
  }
}

TEST_F(Driving, LeftTurnsTowardsPlusXAndRightTowardsMinusX) {
  for (unsigned Steer : {unsigned(hkLeft), unsigned(hkRight)}) {
    SCOPED_TRACE(Steer);
    TSimulator Fresh;
    for (int I = 0; I < 200; ++I) Fresh.Step();
    for (int I = 0; I < 200; ++I) {
      Fresh.Hold(hkUp);
      Fresh.Step();
    }
    for (int I = 0; I < 60; ++I) {
      Fresh.Hold(hkUp | Steer);
      Fresh.Step();
    }
    const TState S = StateOf(*Fresh.Prog.World->Car);
    const dReal Sign = Steer == hkLeft ? 1 : -1;
    EXPECT_GT(Sign * S.FX, 0.3);
    EXPECT_GT(Sign * S.VX, 0.5);
    EXPECT_GT(Sign * S.X, 0.5);
    EXPECT_GT(S.UY, 0.9);  // leaning out of the turn, not over
  }
}

// The torque is about world X: it pitches a car facing +Z, rolls one
// facing +X, and leaves the other motion alone.
TEST_F(Driving, TabTorqueTurnsTheCarAboutWorldX) {
  struct {
    dReal Heading;
    dReal TState::*Turned;  // grows under the torque
    dReal TState::*Kept;    // stays 0
  } const Rows[] = {{0, &TState::FY, &TState::UX}, {90, &TState::UZ, &TState::FY}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Heading);
    TSimulator Fresh;
    PlaceCar(*Fresh.Prog.World->Car, 0, 6, 0, Row.Heading);
    for (int I = 0; I < 200; ++I) Fresh.Step();
    dReal MostTurned = 0, MostKept = 0;
    for (int I = 0; I < 100; ++I) {
      Fresh.Hold(hkTab);
      Fresh.Step();
      const TState S = StateOf(*Fresh.Prog.World->Car);
      MostTurned = std::max(MostTurned, std::fabs(S.*Row.Turned));
      MostKept = std::max(MostKept, std::fabs(S.*Row.Kept));
    }
    EXPECT_GT(MostTurned, 0.3);
    EXPECT_LT(MostKept, 0.01);
  }
}

// On its roof, rolled either way, a short press puts the car back on its
// wheels, to stay there.
TEST_F(Driving, TabRightsACarOnItsRoof) {
  for (dReal Heading : {90, -90}) {
    for (int Press : {30, 40}) {
      SCOPED_TRACE(testing::Message() << Heading << " " << Press);
      TSimulator Fresh;
      PlaceCar(*Fresh.Prog.World->Car, 0, 6, 0, Heading, 180);
      for (int I = 0; I < 300; ++I) Fresh.Step();
      ASSERT_LT(StateOf(*Fresh.Prog.World->Car).UY, -0.999);
      for (int I = 0; I < 400; ++I) {
        Fresh.Hold(I < Press ? unsigned(hkTab) : 0u);
        Fresh.Step();
      }
      const TState S = StateOf(*Fresh.Prog.World->Car);
      EXPECT_GT(S.UY, 0.999);
      EXPECT_NEAR(S.Y, resting::ChassisHeight, 0.005);
      EXPECT_LT(S.Speed(), 0.01);
    }
  }
}

// The program's frames run one step or several between two looks at the
// keys; with Tab and Up held the car goes the same way, bit for bit, as in
// carsim's one step a frame.
TEST_F(Driving, ATrajectoryDoesNotDependOnTheFrameRate) {
  const int Steps = 400;
  std::vector<TState> Reference;
  for (int I = 0; I < Steps; ++I) {
    Sim.Hold(I < 200 ? 0 : hkUp | hkTab);
    Sim.Step();
    Reference.push_back(StateOf(*Sim.Prog.World->Car));
  }
  for (uint32_t FrameMs : {7u, 16u, 33u, 95u}) {
    SCOPED_TRACE(FrameMs);
    TSimulator Fresh;
    for (int I = 0; I < 200; ++I) Fresh.Step();
    Fresh.Hold(hkUp | hkTab);
    Fresh.Prog.ApplyControls();
    int Checked = 0;
    for (uint32_t Now = FrameMs; Fresh.Prog.World->StepCount < Steps - 20; Now += FrameMs) {
      Fresh.Prog.AdvanceClock(Now);
      const TState S = StateOf(*Fresh.Prog.World->Car),
                   &R = Reference[size_t(Fresh.Prog.World->StepCount - 1)];
      ASSERT_TRUE(S.X == R.X && S.Y == R.Y && S.Z == R.Z && S.UX == R.UX && S.UY == R.UY &&
                  S.UZ == R.UZ && S.FX == R.FX)
          << "step " << Fresh.Prog.World->StepCount;
      ++Checked;
    }
    EXPECT_GT(Checked, 1);
  }
  // And Tab did act: pitched, the car is no longer level.
  EXPECT_GT(std::fabs(Reference.back().FY), 0.1);
}

TEST_F(Driving, OtherCarsDriveInCirclesOnTheirOwn) {
  for (int Index = 1; Index <= 4; ++Index) {
    SCOPED_TRACE(Index);
    TSimulator Fresh;
    std::vector<TState> Run;
    for (int I = 0; I < 1500; ++I) {
      Fresh.Step();
      Run.push_back(StateOf(Fresh.CarAt(Index)));
    }
    // After the fall: a steady speed near 2, and a heading that goes round.
    dReal MinX = 1e9, MaxX = -1e9, MinZ = 1e9, MaxZ = -1e9;
    bool Quadrants[4] = {};
    for (size_t I = 300; I < Run.size(); ++I) {
      const TState& S = Run[I];
      EXPECT_NEAR(S.Speed(), 2, 0.5) << I;
      EXPECT_GT(S.UY, 0.95);
      MinX = std::min(MinX, S.X), MaxX = std::max(MaxX, S.X);
      MinZ = std::min(MinZ, S.Z), MaxZ = std::max(MaxZ, S.Z);
      Quadrants[(S.FX > 0 ? 1 : 0) + (S.FZ > 0 ? 2 : 0)] = true;
    }
    for (bool Q : Quadrants) EXPECT_TRUE(Q);
    // A circle of a few car lengths, not a drive away.
    EXPECT_LT(MaxX - MinX, 40);
    EXPECT_LT(MaxZ - MinZ, 40);
    EXPECT_GT(MaxX - MinX, 5);
  }
}

TEST_F(Driving, ALongRunUpFliesOverTheJump) {
  Place(-60, 30, 90);
  const std::vector<TState> Run = Drive(900, hkUp);
  // Over the gap between the ramps' high ends (x 16.75 to 33.25, y 6.26)
  // the car is in the air well above them.
  dReal LowestOverGap = 1e9;
  for (const TState& S : Run)
    if (S.X > 18 && S.X < 32) LowestOverGap = std::min(LowestOverGap, S.Y);
  EXPECT_GT(LowestOverGap, 8);
  const TState& End = Run.back();
  EXPECT_GT(End.X, 60);
  EXPECT_NEAR(End.Z, 30, 2);
  EXPECT_LT(End.Y, 2.5);
  EXPECT_GT(End.UY, 0.95);
  EXPECT_GT(End.FX, 0.95);
}

}  // namespace

// A course's handling on the real scene: each attribute alone against the
// handling every car has, on the flat ground north of the start.
class Handling : public ::testing::Test {
 protected:
  static TScene With(const THandling& Chosen) {
    TScene Scene = BuiltInScene();
    Scene.Handling = Chosen;
    return Scene;
  }
  // Up from the start until the car runs at its top speed.
  static void RunUp(TSimulator& Sim) {
    for (int I = 0; I < 200; ++I) Sim.Step();
    Sim.Hold(hkUp);
    for (int I = 0; I < 500; ++I) Sim.Step();
  }
  // Along the chassis's forward axis, in units a second of play.
  static dReal Ahead(const TSimulator& Sim) {
    const TState S = StateOf(*Sim.Prog.World->Car);
    return (S.VX * S.FX + S.VY * S.FY + S.VZ * S.FZ) * SimTimePerSecond;
  }
  static constexpr int StepsASecond = 133;  // of 7.5 ms
};

TEST_F(Handling, DragSlowsACarNotDrivenByItsRateUntilItStands) {
  TSimulator Rolls(BuiltInScene()), Slows(With({8.0, {}, {}}));
  for (TSimulator* Sim : {&Rolls, &Slows}) RunUp(*Sim);
  const dReal Top = Ahead(Slows);
  EXPECT_NEAR(Top, Ahead(Rolls), 0.1);  // driven, no drag
  EXPECT_GT(Top, 35);
  for (TSimulator* Sim : {&Rolls, &Slows}) {
    Sim->Hold(0);
    for (int I = 0; I < StepsASecond; ++I) Sim->Step();
  }
  // A little less than the drag: the wheels' spin pushes on.
  EXPECT_GT(Top - Ahead(Slows), 8 * 0.75);
  EXPECT_LT(Top - Ahead(Slows), 8);
  EXPECT_LT(Top - Ahead(Rolls), 1);
  for (int I = 0; I < 6 * StepsASecond; ++I) Slows.Step();
  EXPECT_LT(std::fabs(Ahead(Slows)), 0.05);
}

TEST_F(Handling, ASteerRateTurnsTheWheelsByItAndATapALittle) {
  dReal Turned[2];
  for (const bool Rated : {false, true}) {
    TSimulator Sim(Rated ? With({{}, 2.0, {}}) : BuiltInScene());
    RunUp(Sim);
    const TState Before = StateOf(*Sim.Prog.World->Car);
    // A tap of three steps, 22.5 ms.
    Sim.Hold(hkUp | hkLeft);
    for (int I = 0; I < 3; ++I) Sim.Step();
    const dJointID Hinge = dBodyGetJoint(Sim.Prog.World->Car->Wheel1, 0);
    if (Rated) {
      EXPECT_NEAR(dJointGetHinge2Param(Hinge, dParamLoStop), -3 * 2.0 * 0.0075, 1e-9);
    }
    Sim.Hold(hkUp);
    for (int I = 0; I < 2 * StepsASecond; ++I) Sim.Step();
    if (Rated) {
      EXPECT_EQ(dJointGetHinge2Param(Hinge, dParamLoStop), 0);
    }
    const TState After = StateOf(*Sim.Prog.World->Car);
    Turned[Rated] = std::fabs(std::atan2(After.FX, After.FZ) - std::atan2(Before.FX, Before.FZ)) * 180 / M_PI;
  }
  EXPECT_GT(Turned[0], 2);
  EXPECT_LT(Turned[1], Turned[0] / 3);
}

TEST_F(Handling, DownBrakesACarRollingForwardBeforeItReverses) {
  int Stopped[2] = {0, 0};
  for (const bool Braked : {false, true}) {
    TSimulator Sim(Braked ? With({{}, {}, 4.0}) : BuiltInScene());
    RunUp(Sim);
    Sim.Hold(hkDown);
    for (int I = 0; I < 20 * StepsASecond && Ahead(Sim) > 0; ++I, ++Stopped[Braked]) Sim.Step();
    for (int I = 0; I < 5 * StepsASecond; ++I) Sim.Step();
    EXPECT_NEAR(Ahead(Sim), -2 * SimTimePerSecond, 0.5);  // reversing at Down's speed
  }
  EXPECT_LT(Stopped[1], Stopped[0] * 0.6) << Stopped[0];
}
