// The loop and the road of the real scene from obj/, and the circuit (a
// second course), driven headless as a player would take them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "tests/car/resting_height.h"
#include "tests/support/ode_environment.h"
#include "car/scenefile.h"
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

// Settles the car at (X, StartZ) facing Degrees from +Z towards +X, then
// holds Up: it goes round upside down and comes out upright.
void ExpectGoesRound(dReal X, dReal Degrees, dReal StartZ = -40) {
  TSimulator Sim;
  PlaceCar(*Sim.Prog.World->Car, X, 6, StartZ, Degrees);
  for (int I = 0; I < 200; ++I) Sim.Step();
  const TState Start = StateOf(*Sim.Prog.World->Car);
  ASSERT_NEAR(Start.FX, std::sin(Degrees * Pi / 180), 0.01) << "not standing on its line";

  dReal Highest = 0, UpAtTop = 1;
  TState S = Start;
  for (int I = 0; I < 1500 && S.Z < LoopMouthZ + 55; ++I) {
    Sim.Hold(hkUp);
    Sim.Step();
    S = StateOf(*Sim.Prog.World->Car);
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

// Every line 4 or 5 off the lane, to either side, where it crosses the
// funnel's mouth (z -38) or the line z 20 where the loop begins, heading
// straight or up to 5 degrees either way, started at z -40 on it. On the
// -X side the channel reaches out beyond the drawn floor's edge (x -80):
// lines starting out there, up to 10 off the lane, or heading out
// astride that edge, meet the -X bank's inner face, which turns them in.
TEST(Course, LinesCrossingFarOffTheLaneThatTheFunnelTurnsIn) {
  for (dReal Z : {-38.0, 20.0})
    for (dReal Offset : {-5.0, -4.0, 4.0, 5.0})
      for (dReal Degrees : {0.0, -3.0, 3.0, -5.0, 5.0}) {
        SCOPED_TRACE("crossing z " + std::to_string(Z) + " offset " + std::to_string(Offset) +
                     " heading " + std::to_string(Degrees));
        const dReal X = LoopLaneX + Offset - std::tan(Degrees * Pi / 180) * (Z + 40);
        ExpectGoesRound(X, Degrees);
      }
}

// From further back, at z -80 on the plain ground 42 before the mouth, up
// to 3 off the lane towards -X and 2 degrees either way: the car reaches
// the funnel already off its line and still goes round.
TEST(Course, FromFurtherBackOffTowardsMinusXTheCarGoesRound) {
  for (dReal Offset : {0.0, -1.5, -3.0})
    for (dReal Degrees : {0.0, -2.0, 2.0}) {
      SCOPED_TRACE("offset " + std::to_string(Offset) + " heading " + std::to_string(Degrees));
      ExpectGoesRound(LoopLaneX + Offset, Degrees, -80);
    }
}

// Settles the car at (X, Z) facing Degrees from +Z towards +X, holds Up
// for Steps steps and says where it has got to.
TState UpHeldFrom(TSimulator& Sim, dReal X, dReal Z, dReal Degrees, int Steps) {
  PlaceCar(*Sim.Prog.World->Car, X, 6, Z, Degrees);
  for (int I = 0; I < 200; ++I) Sim.Step();
  for (int I = 0; I < Steps; ++I) {
    Sim.Hold(hkUp);
    Sim.Step();
  }
  return StateOf(*Sim.Prog.World->Car);
}

dReal SpeedAcross(const TSimulator& Sim) {
  const dReal* V = dBodyGetLinearVel(Sim.Prog.World->Car->ChassisBody);
  return std::hypot(V[0], V[2]);
}

// Holds Down for 400 steps, the car upright all the way; where it ends.
TState BackedOut(TSimulator& Sim) {
  TState S{};
  for (int I = 0; I < 400; ++I) {
    Sim.Hold(hkDown);
    Sim.Step();
    S = StateOf(*Sim.Prog.World->Car);
    EXPECT_GT(S.UY, 0.95);
  }
  return S;
}

// A car that comes at the loop from the +X bank's outer slope, 7 off the
// lane and 5 degrees towards it, ends up stopped against the loop's outer
// wall; held Down, it backs away from it, upright.
TEST(Course, ACarStoppedAgainstTheLoopBacksOutWithDownHeld) {
  TSimulator Sim;
  const TState Stuck =
      UpHeldFrom(Sim, LoopLaneX + 7 + std::tan(5 * Pi / 180) * (LoopMouthZ + 40), -40, -5, 900);
  ASSERT_LT(SpeedAcross(Sim), 0.2) << "not stopped";
  ASSERT_GT(Stuck.Z, LoopMouthZ) << "stopped short of the loop";
  EXPECT_LT(BackedOut(Sim).Z, Stuck.Z - 10);
}

// A car coming at the loop's -X side over the plain ground beyond the
// channel, from (-90, 32) heading 50 degrees towards +X, ends up stopped
// against the loop's -X wall where it starts to climb; held Down, it backs
// away from it, upright.
TEST(Course, ACarStoppedAgainstTheLoopsMinusXSideBacksOutWithDownHeld) {
  TSimulator Sim;
  const TState Stuck = UpHeldFrom(Sim, -90, 32, 50, 700);
  ASSERT_LT(SpeedAcross(Sim), 0.2) << "not stopped";
  ASSERT_LT(Stuck.X, LoopLaneX - 5.5) << "not outside the loop's -X wall";
  ASSERT_GT(Stuck.Z, LoopMouthZ) << "stopped short of the loop";
  ASSERT_GT(Stuck.UY, 0.99) << "not upright";
  const TState S = BackedOut(Sim);
  EXPECT_GT(std::hypot(S.X - Stuck.X, S.Z - Stuck.Z), 10);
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
    PlaceCar(*Sim.Prog.World->Car, 50 + L.Offset, 6, -40, 180 + L.Degrees);
    for (int I = 0; I < 200; ++I) Sim.Step();
    dReal Lowest = 1e9, Highest = -1e9, FastestUpOrDown = 0, Widest = 0;
    TState S = StateOf(*Sim.Prog.World->Car);
    for (int I = 0; I < 2000 && S.Z > -500; ++I) {
      Sim.Hold(hkUp);
      Sim.Step();
      S = StateOf(*Sim.Prog.World->Car);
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

// At full speed a steering key turns the car on for a while after it is
// let go, so a player swerving off the line must steer back: left alone
// after such a swerve, the car goes over a bank and rolls. The driver here
// swerves once (Left or Right for 20 steps, a player's brief tap) and
// otherwise looks every 10 steps (75 ms of play) at how far off the centre
// line the car is and where it heads, and holds Left or Right for the next
// 10 to head back towards the line: it stays on the deck to the far end.
TEST(Course, AtFullSpeedADriverCorrectingWithTheArrowsStaysOnTheRoad) {
  for (const dReal Swerve : {-150.0, -300.0}) {
    for (const unsigned Tap : {unsigned(hkLeft), unsigned(hkRight)}) {
      SCOPED_TRACE("swerve at z " + std::to_string(Swerve) + (Tap == hkLeft ? " left" : " right"));
      TSimulator Sim;
      PlaceCar(*Sim.Prog.World->Car, 50, 6, -40, 180);
      for (int I = 0; I < 200; ++I) Sim.Step();
      TState S = StateOf(*Sim.Prog.World->Car);
      dReal Widest = 0, LeastUp = 1;
      int TapLeft = -1;  // -1 before the swerve, -2 after it
      unsigned Steer = 0;
      for (int I = 0; I < 2000 && S.Z > -500; ++I) {
        if (TapLeft == -1 && S.Z < Swerve) TapLeft = 20;
        if (TapLeft > 0) {
          Steer = Tap, --TapLeft;
        } else if (TapLeft == 0) {
          Steer = 0, TapLeft = -2;  // let go; the next look steers back
        } else if (I % 10 == 0) {
          // Facing -Z, Left turns towards -X. Aim back at the line, at most
          // 5 degrees across it.
          const dReal Wanted = std::clamp((50 - S.X) * 0.05, -0.09, 0.09);
          Steer = S.FX > Wanted + 0.02   ? unsigned(hkLeft)
                  : S.FX < Wanted - 0.02 ? unsigned(hkRight)
                                         : 0;
        }
        Sim.Hold(hkUp | Steer);
        Sim.Step();
        S = StateOf(*Sim.Prog.World->Car);
        if (S.Z > -62) continue;
        Widest = std::max(Widest, std::fabs(S.X - 50));
        LeastUp = std::min(LeastUp, S.UY);
      }
      EXPECT_LT(S.Z, -500);
      EXPECT_LT(Widest, 7 - 1.6);  // the outer wheels inside the banks' tops
      EXPECT_GT(LeastUp, 0.9);
    }
  }
}

// The circuit, driven as a player would from the places its lanes begin:
// Up held along the lanes, steering only through the slalom.
TScene CircuitScene() { return ReadSceneFile(CAR_SOURCE_DIR "/courses/circuit.scene"); }

// The places on it the drives aim at, as the file lays them out.
namespace ci {
// The driven car starts on the west road facing +Z; the road leads into the
// first loop, whose exit lane runs on, shifted towards +X, over the jump.
// A loop's origin is where it is placed; it rises beyond it.
const dReal StartX = -64, StartZ = -96;
const dReal Loop1Z = 0, Loop1ExitX = -52;
const dReal RampZ[2] = {60, 87};
// The east lane runs along -Z: the second loop, whose exit lane leads into
// the slalom.
const dReal EastX = 64, Loop2Z = 22, Loop2ExitX = 52;
const dReal SlalomZ[3] = {-40, -60, -80};
}  // namespace ci

// Up held (after settling, unless told not to) until the car is beyond ToZ
// along Direction (+1 or -1 in Z), at most 2000 steps; HighestBetween and
// UpThere are the chassis' highest point beyond FromZ and its up axis there.
TState DriveUp(TSimulator& Sim, dReal FromZ, dReal ToZ, dReal Direction, dReal& HighestBetween,
             dReal& UpThere, bool Settle = true) {
  if (Settle)
    for (int I = 0; I < 200; ++I) Sim.Step();  // onto the ground or the road
  TState End = StateOf(*Sim.Prog.World->Car);
  HighestBetween = -1e9, UpThere = 1;
  for (int I = 0; I < 2000 && (End.Z - ToZ) * Direction < 0; ++I) {
    Sim.Hold(hkUp);
    Sim.Step();
    End = StateOf(*Sim.Prog.World->Car);
    const bool Between = (End.Z - FromZ) * Direction > 0;
    if (Between && End.Y > HighestBetween) HighestBetween = End.Y, UpThere = End.UY;
  }
  return End;
}

TEST(Circuit, FromItsStartUpHeldTakesTheRoadTheFirstLoopAndTheJump) {
  TSimulator Sim(CircuitScene());
  const TState Start = StateOf(*Sim.Prog.World->Car);
  EXPECT_EQ(Start.X, ci::StartX);
  EXPECT_EQ(Start.Z, ci::StartZ);
  // Held at the start until driven, the car needs no settling: Up at once,
  // as a player starts.
  dReal InLoop = 0, UpInLoop = 1;
  const TState ToExit = DriveUp(Sim, ci::Loop1Z, ci::Loop1Z + 45, 1, InLoop, UpInLoop, false);
  EXPECT_GT(InLoop, 10);
  EXPECT_LT(UpInLoop, -0.9);
  EXPECT_NEAR(ToExit.X, ci::Loop1ExitX, 3);
  EXPECT_GT(ToExit.UY, 0.99);
  // On along the exit lane, over the jump and down again.
  dReal InAir = 0, UpInAir = 1;
  const TState Past = DriveUp(Sim, ci::RampZ[0], ci::RampZ[1] + 15, 1, InAir, UpInAir, false);
  EXPECT_GT(InAir, 6);  // above the ramps' upper ends
  EXPECT_GT(UpInAir, 0.9);
  EXPECT_GT(Past.Z, ci::RampZ[1] + 15);
  EXPECT_NEAR(Past.X, ci::Loop1ExitX, 4);  // within the ramps' 8 of width
  EXPECT_GT(Past.UY, 0.99);
  EXPECT_LT(Past.Y, 2.5);
}

TEST(Circuit, TheEastLaneGoesRoundTheSecondLoop) {
  TSimulator Sim(CircuitScene());
  PlaceCar(*Sim.Prog.World->Car, ci::EastX, 4, 95, 180);
  dReal InLoop = 0, UpInLoop = 1;
  const TState Exit = DriveUp(Sim, ci::Loop2Z, ci::Loop2Z - 45, -1, InLoop, UpInLoop);
  EXPECT_GT(InLoop, 10);
  EXPECT_LT(UpInLoop, -0.9);
  EXPECT_NEAR(Exit.X, ci::Loop2ExitX, 3);
  EXPECT_GT(Exit.UY, 0.99);
  EXPECT_LT(Exit.FZ, -0.98);
}

TEST(Circuit, TheSlalomIsDrivenThroughWithoutMovingABox) {
  TSimulator Sim(CircuitScene());
  const dReal X = ci::Loop2ExitX, Side = 5;
  PlaceCar(*Sim.Prog.World->Car, X, 4, ci::SlalomZ[0] + 20, 180);
  for (int I = 0; I < 100; ++I) Sim.Step();
  // Past each box on the other side, then back on the lane: each leg
  // steered by aiming a few units ahead on it.
  const struct {
    dReal X, Z;
  } Ways[] = {{X, ci::SlalomZ[0] + 16},  {X + Side, ci::SlalomZ[0]}, {X - Side, ci::SlalomZ[1]},
              {X + Side, ci::SlalomZ[2]}, {X, ci::SlalomZ[2] - 18}};
  dReal FromX = X, FromZ = ci::SlalomZ[0] + 20;
  size_t Way = 0;
  TState S = StateOf(*Sim.Prog.World->Car);
  for (int I = 0; I < 1500 && Way < std::size(Ways); ++I) {
    dReal LX = Ways[Way].X - FromX, LZ = Ways[Way].Z - FromZ;
    const dReal Length = std::hypot(LX, LZ);
    LX /= Length, LZ /= Length;
    const dReal Along = (S.X - FromX) * LX + (S.Z - FromZ) * LZ;
    if (Along >= Length) {
      FromX = Ways[Way].X, FromZ = Ways[Way].Z;
      ++Way;
      continue;
    }
    const dReal Ahead = Along + 8;
    dReal Error = std::atan2(FromX + LX * Ahead - S.X, FromZ + LZ * Ahead - S.Z) -
                  std::atan2(S.FX, S.FZ);
    Error = std::remainder(Error, 2 * Pi);
    const unsigned Steer = Error > 0.06 ? hkLeft : Error < -0.06 ? unsigned(hkRight) : 0;
    Sim.Hold(hkUp | Steer);
    Sim.Step();
    S = StateOf(*Sim.Prog.World->Car);
    EXPECT_GT(S.UY, 0.95) << S.Z;
  }
  EXPECT_EQ(Way, std::size(Ways));
  // Every box where it stood: driven round, not through.
  size_t Boxes = 0;
  for (size_t I = 0; I < Sim.Prog.Scene.Things.size(); ++I) {
    const TThing& T = Sim.Prog.Scene.Things[I];
    if (T.Kind != tkBox) continue;
    ++Boxes;
    const dReal* P = dGeomGetPosition(Sim.Prog.World->Made[I].Geom);
    EXPECT_NEAR(P[0], T.Place[0], 0.1);
    EXPECT_NEAR(P[2], T.Place[2], 0.1);
  }
  EXPECT_EQ(Boxes, std::size(ci::SlalomZ));
}

}  // namespace
