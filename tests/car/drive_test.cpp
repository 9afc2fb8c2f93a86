// The real scene from obj/, driven headless for fixed numbers of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/ode_environment.h"
#include "tools/carsim/sim.h"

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
    PlaceCar(*Sim.Prog.Car, X, 6, Z, Degrees);
  }

  TSimulator Sim;
};

TEST_F(Driving, CarSettlesUprightOnFourWheels) {
  const TState S = Drive(300, 0).back();
  EXPECT_NEAR(S.X, 0, 1e-3);
  EXPECT_NEAR(S.Z, 0, 1e-3);
  EXPECT_NEAR(S.Y, 1.87, 0.05);
  EXPECT_LT(S.Speed(), 1e-3);
  EXPECT_GT(S.UY, 0.9999);
  const TOdeCar& Car = *Sim.Prog.Car;
  dSpaceCollide(Sim.Prog.Space, &Sim.Prog, &TProg::NearCallback);
  for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4}) {
    EXPECT_NEAR(dBodyGetPosition(Wheel)[1], 1, 0.15);
    EXPECT_GT(dBodyGetNumJoints(Wheel), 1);  // hinge and ground contacts
  }
  EXPECT_EQ(dBodyGetNumJoints(Car.ChassisBody), 4);  // the chassis floats
  dJointGroupEmpty(Sim.Prog.ContactGroup);
}

TEST_F(Driving, UpDrivesTowardsPlusZAtSpeedSix) {
  Settle();
  const std::vector<TState> Run = Drive(700, hkUp);
  const TState& S = Run.back();
  EXPECT_NEAR(S.VZ, 6, 0.1);
  EXPECT_NEAR(S.VX, 0, 0.05);
  EXPECT_NEAR(S.X, 0, 0.5);
  EXPECT_GT(S.Z, 100);
  EXPECT_GT(S.FZ, 0.999);
  EXPECT_GT(S.UY, 0.999);
  // Releasing Up lets it roll on freely: no brake.
  const TState Coast = Drive(50, 0).back();
  EXPECT_GT(Coast.VZ, 4);
}

TEST_F(Driving, DownAndUpWithDownReverseAtSpeedTwo) {
  for (unsigned Keys : {unsigned(hkDown), unsigned(hkUp | hkDown)}) {
    SCOPED_TRACE(Keys);
    TSimulator Fresh;
    for (int I = 0; I < 200; ++I) Fresh.Step();
    for (int I = 0; I < 500; ++I) {
      Fresh.Hold(Keys);
      Fresh.Step();
    }
    const TState S = StateOf(*Fresh.Prog.Car);
    EXPECT_NEAR(S.VZ, -2, 0.05);
    EXPECT_NEAR(S.VX, 0, 0.05);
    EXPECT_LT(S.Z, -20);
    EXPECT_GT(S.FZ, 0.999);  // still facing +Z: it backs up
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
    const TState S = StateOf(*Fresh.Prog.Car);
    const dReal Sign = Steer == hkLeft ? 1 : -1;
    EXPECT_GT(Sign * S.FX, 0.3);
    EXPECT_GT(Sign * S.VX, 0.5);
    EXPECT_GT(Sign * S.X, 0.5);
    EXPECT_GT(S.UY, 0.9);  // leaning out of the turn, not over
  }
}

TEST_F(Driving, TabTorquePitchesAndRollsTheCar) {
  // Facing +Z the torque about world X pitches the car...
  Settle();
  dReal MostPitch = 0, MostRoll = 0;
  for (const TState& S : Drive(100, hkTab)) {
    MostPitch = std::max(MostPitch, std::fabs(S.FY));
    MostRoll = std::max(MostRoll, std::fabs(S.UX));
  }
  EXPECT_GT(MostPitch, 0.3);
  EXPECT_LT(MostRoll, 0.01);
}

TEST_F(Driving, TabTorqueRollsACarFacingPlusX) {
  Place(0, 0, 90);
  Settle();
  dReal MostRoll = 0, MostPitch = 0;
  for (const TState& S : Drive(100, hkTab)) {
    MostRoll = std::max(MostRoll, std::fabs(S.UZ));
    MostPitch = std::max(MostPitch, std::fabs(S.FY));
  }
  EXPECT_GT(MostRoll, 0.3);
  EXPECT_LT(MostPitch, 0.01);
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
