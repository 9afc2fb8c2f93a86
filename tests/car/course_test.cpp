// The loop and the road of the real scene from obj/, driven headless with Up
// held and no steering, as a player would take them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/car/resting_height.h"
#include "tests/support/ode_environment.h"
#include "car/sim.h"

namespace {

const dReal Pi = 3.14159265358979;

struct TState {
  dReal X, Y, Z;     // chassis centre
  dReal VY, VZ;      // vertical speed, speed along Z
  dReal FX, FZ;      // forward (local +Z) in world, across the ground
  dReal UY;          // up (local +Y) in world, vertical part
};

TState StateOf(const TOdeCar& Car) {
  const dReal* P = dBodyGetPosition(Car.ChassisBody);
  const dReal* V = dBodyGetLinearVel(Car.ChassisBody);
  const dReal* R = dBodyGetRotation(Car.ChassisBody);
  return {P[0], P[1], P[2], V[1], V[2], R[2], R[10], R[5]};
}

// The loop's entry lane runs along +Z on x -74; its funnel opens at z -38
// and the loop itself stands at z 20 to 60. Its exit comes down beside the
// entry, shifted towards +X.
const dReal LoopLaneX = -74, LoopMouthZ = 20;

// A standing start at z -40: off the lane's centre line, and the heading
// from +Z towards +X.
struct TLine {
  dReal Offset, Degrees;
};

// Settles the car at (X, -40) facing Degrees from +Z towards +X, then holds
// Up: it goes round upside down and comes out upright.
void ExpectGoesRound(dReal X, dReal Degrees) {
  TSimulator Sim;
  PlaceCar(*Sim.Prog.Car, X, 6, -40, Degrees);
  for (int I = 0; I < 200; ++I) Sim.Step();
  const TState Start = StateOf(*Sim.Prog.Car);
  ASSERT_NEAR(Start.FX, std::sin(Degrees * Pi / 180), 0.01) << "not standing on its line";

  dReal Highest = 0, UpAtTop = 1;
  TState S = Start;
  for (int I = 0; I < 1500 && S.Z < LoopMouthZ + 55; ++I) {
    Sim.Hold(hkUp);
    Sim.Step();
    S = StateOf(*Sim.Prog.Car);
    if (S.Y > Highest) Highest = S.Y, UpAtTop = S.UY;
  }
  // Upside down at the top of the loop...
  EXPECT_GT(Highest, 10);
  EXPECT_LT(UpAtTop, -0.9);
  // ...and out beyond its far end, upright on the ground, on towards +Z
  // beside the entry lane.
  EXPECT_GT(S.Z, LoopMouthZ + 55);
  EXPECT_LT(S.Y, 2.5);
  EXPECT_GT(S.UY, 0.99);
  EXPECT_GT(S.FZ, 0.85);  // within 30 degrees of +Z
  EXPECT_GT(S.X, LoopLaneX + 5);
}

TEST(Course, FromEveryStartBeforeTheFunnelTheCarGoesRoundTheLoopAndComesOutUpright) {
  for (dReal Offset : {0.0, -1.5, 1.5, -3.0, 3.0})
    for (dReal Degrees : {0.0, -3.0, 3.0, -5.0, 5.0}) {
      SCOPED_TRACE("offset " + std::to_string(Offset) + " heading " + std::to_string(Degrees));
      ExpectGoesRound(LoopLaneX + Offset, Degrees);
    }
}

// Lines that would cross z 20 4 or 5 off the lane, started at z -40 on
// them. Those not here do not go round: the -X ones that start beyond the
// drawn floor meet the channel's -X edge from outside and stop on it, and
// the +X ones heading in from the banks' outer slopes reach the loop's
// walls still outside the channel.
TEST(Course, LinesCrossingFarOffTheLaneThatTheFunnelTurnsIn) {
  const TLine Lines[] = {{-5, -3}, {-5, -5}, {-4, 0}, {-4, -3}, {-4, -5}, {4, 0},
                         {4, 3},   {4, 5},   {5, 0},  {5, 3},   {5, 5}};
  for (const TLine& L : Lines) {
    SCOPED_TRACE("offset " + std::to_string(L.Offset) + " heading " + std::to_string(L.Degrees));
    const dReal X = LoopLaneX + L.Offset - std::tan(L.Degrees * Pi / 180) * (LoopMouthZ + 40);
    ExpectGoesRound(X, L.Degrees);
  }
}

// A car that comes at the loop from the +X bank's outer slope, 5 degrees
// towards the lane, ends up stopped against the loop's outer wall; held
// Down, it backs away from it, upright.
TEST(Course, ACarStoppedAgainstTheLoopBacksOutWithDownHeld) {
  TSimulator Sim;
  PlaceCar(*Sim.Prog.Car, LoopLaneX + 5 + std::tan(5 * Pi / 180) * (LoopMouthZ + 40), 6, -40, -5);
  for (int I = 0; I < 200; ++I) Sim.Step();
  for (int I = 0; I < 900; ++I) {
    Sim.Hold(hkUp);
    Sim.Step();
  }
  const TState Stuck = StateOf(*Sim.Prog.Car);
  ASSERT_LT(std::hypot(dBodyGetLinearVel(Sim.Prog.Car->ChassisBody)[0], Stuck.VZ), 0.2)
      << "not stopped";
  ASSERT_GT(Stuck.Z, LoopMouthZ) << "stopped short of the loop";
  TState S = Stuck;
  for (int I = 0; I < 400; ++I) {
    Sim.Hold(hkDown);
    Sim.Step();
    S = StateOf(*Sim.Prog.Car);
    EXPECT_GT(S.UY, 0.95);
  }
  EXPECT_LT(S.Z, Stuck.Z - 10);
}

// The road: eleven pieces centred on x 50, from z -60 to -500, a channel
// whose deck is 8 wide between banks 3 wide. From a standing start at
// z -40, up to 2 off its centre line and 2 degrees off -Z, the car climbs a
// bank and is turned back, and never goes over one.
TEST(Course, FromEveryStartOnItsEntryTheCarStaysOnTheRoadToItsFarEnd) {
  std::vector<TLine> Lines;
  for (dReal Offset : {0.0, -2.0, 2.0})
    for (dReal Degrees : {0.0, -2.0, 2.0}) Lines.push_back({Offset, Degrees});
  for (const TLine& L : Lines) {
    SCOPED_TRACE("offset " + std::to_string(L.Offset) + " heading " + std::to_string(L.Degrees));
    TSimulator Sim;
    PlaceCar(*Sim.Prog.Car, 50 + L.Offset, 6, -40, 180 + L.Degrees);
    for (int I = 0; I < 200; ++I) Sim.Step();
    dReal Lowest = 1e9, Highest = -1e9, FastestUpOrDown = 0, Widest = 0;
    TState S = StateOf(*Sim.Prog.Car);
    for (int I = 0; I < 2000 && S.Z > -500; ++I) {
      Sim.Hold(hkUp);
      Sim.Step();
      S = StateOf(*Sim.Prog.Car);
      if (S.Z > -62) continue;  // still on the ground or on the lead-in
      Widest = std::max(Widest, std::fabs(S.X - 50));
      EXPECT_GT(S.UY, 0.9) << S.Z;
      EXPECT_LT(S.FZ, -0.99) << S.Z;
      EXPECT_LT(S.VZ, -3.5) << S.Z;  // keeps going
      Lowest = std::min(Lowest, S.Y);
      Highest = std::max(Highest, S.Y);
      FastestUpOrDown = std::max(FastestUpOrDown, std::fabs(S.VY));
    }
    EXPECT_LT(S.Z, -500);
    // Its outer wheels' centres (1.6 out from the chassis') stay inside the
    // banks' tops, 7 out.
    EXPECT_LT(Widest, 7 - 1.6);
    EXPECT_GT(Lowest, resting::ChassisHeight + 0.2);  // up on the deck all the way
    if (L.Degrees == 0 && L.Offset == 0) {
      // Straight down the middle the deck swells gently and never throws
      // the car about.
      EXPECT_LT(Widest, 1);
      EXPECT_LT(Highest - Lowest, 0.6);
      EXPECT_LT(FastestUpOrDown, 0.4);
    }
  }
}

}  // namespace
