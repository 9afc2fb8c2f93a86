// A driver for the tests: each step it chooses the keys from the driven
// car's pose and the race's next gate, as a steady player would. It follows
// the gate's lane, the line through the gate the way it is passed, aiming
// at the point of that lane a little ahead of the car: so it comes onto the
// lane well before the gate, and a loop's mouth is met straight.
#pragma once

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "car/race.h"
#include "car/sim.h"

class TGateDriver {
 public:
  // How it drives, found by driving the courses, in the world's time (a
  // physics step is 0.05 of its seconds): driven, the car reaches a speed
  // of 6 a second and turns on a radius of about 45; it goes on turning
  // for a second and a half after its wheels straighten. A driver who sees
  // late wants other values.
  struct TSettings {
    double Lead = 24;          // the aim's distance ahead along the lane
    double Leave = 6;          // how far past a gate it keeps to that lane
    // The same past a gate whose next one stands aside on a lane the same
    // way, as a loop's exit lane does: a driver who sees late sees the car
    // still on the ground when it is in the loop.
    double LeaveAside = 6;
    double Straight = 0.05;    // radians off the aim left unsteered
    double Sharp = 0.45;       // radians off the aim at which Up is let go
    double Anticipate = 1.8;   // seconds of turning looked ahead
    double Level = 0.9;        // below this height of the car's up axis it is in a loop or the air
    double DrivenRadius = 45;  // of the turn with Up held
  };

  explicit TGateDriver(const TScene& Scene) : TGateDriver(Scene, TSettings()) {}
  TGateDriver(const TScene& Scene, const TSettings& Settings) : Set(Settings) {
    for (const TThing& T : Scene.Things)
      if (T.Kind == tkCheckpoint) Gates.push_back(GateOf(T));
    for (size_t I = 0; I < Gates.size(); ++I) {
      const TGate &G = Gates[I], &N = Gates[(I + 1) % Gates.size()];
      const double Lane = G.Heading * Pi / 180;
      const double Aside = (N.Foot[0] - G.Foot[0]) * std::cos(Lane) - (N.Foot[2] - G.Foot[2]) * std::sin(Lane);
      Leaves.push_back(N.Heading == G.Heading && std::fabs(Aside) > 2 ? Set.LeaveAside : Set.Leave);
    }
  }

  // What the driver goes by: the driven car's chassis as it is.
  struct TSeen {
    dReal P[3], R[12], V[3], W[3];  // position, rotation, velocity, angular velocity
  };
  static TSeen Seen(const TProg& Prog) {
    const dBodyID Chassis = Prog.World->Car->ChassisBody;
    TSeen S;
    std::copy_n(dBodyGetPosition(Chassis), 3, S.P);
    std::copy_n(dBodyGetRotation(Chassis), 12, S.R);
    std::copy_n(dBodyGetLinearVel(Chassis), 3, S.V);
    std::copy_n(dBodyGetAngularVel(Chassis), 3, S.W);
    return S;
  }

  // The keys for the next step; none once the race is finished.
  unsigned Keys(const TProg& Prog) const { return Keys(Prog, Seen(Prog)); }
  // The same with the car seen as S, the race being Prog's; Coming, when
  // given, is set to how far the heading will be off the aim (radians, to
  // the left), 0 when the car is not steered. Once through the loop,
  // Looped, the car keeps to the last gate's lane no longer than Leave.
  unsigned Keys(const TProg& Prog, const TSeen& S, double* Coming = nullptr, bool Looped = false) const {
    double Unused;
    double& Off = Coming ? *Coming : Unused;
    Off = 0;
    if (!Prog.Race || Prog.Race->Finished()) return 0;
    const dReal *P = S.P, *R = S.R, *V = S.V;
    // In a loop or in the air the wheels have nothing to steer by.
    if (R[5] < Set.Level) return hkUp;
    // Just past a gate the car keeps to its lane: the gate after a loop's
    // foot lies off to the side, on its exit lane.
    const int Passed = Prog.Race->Passed();
    const TGate& Last = Gates[size_t(Passed - 1 + int(Gates.size())) % Gates.size()];
    const double KeepTo = Looped ? Set.Leave : Leaves[size_t(&Last - Gates.data())];
    const TGate& Gate =
        Passed > 0 && Depth(Last, P) < KeepTo ? Last : Gates[size_t(Prog.Race->NextGate() - 1)];
    const double Lane = Gate.Heading * Pi / 180;
    const double AheadX = std::sin(Lane), AheadZ = std::cos(Lane);
    // Past a gate it missed, it comes back to the lane before it.
    const double Aim = Depth(Gate, P) > 0 && &Gate != &Last ? -Set.Lead : Depth(Gate, P) + Set.Lead;
    const double AimX = Gate.Foot[0] + AheadX * Aim, AimZ = Gate.Foot[2] + AheadZ * Aim;
    // From the car's heading (its local +Z across the ground) to the aim,
    // positive to the car's left; steered by where the heading will be a
    // moment on, as the car goes on turning after the wheels straighten.
    const double Heading = std::atan2(R[2], R[10]);
    const double Error = std::remainder(std::atan2(AimX - P[0], AimZ - P[2]) - Heading, 2 * Pi);
    Off = Error - S.W[1] * Set.Anticipate;
    const unsigned Steer = Off > Set.Straight ? hkLeft : Off < -Set.Straight ? unsigned(hkRight) : 0u;
    // Up is let go in a sharp turn, and when the lane is too near to be
    // turned onto driven: not driven the car turns much tighter. Held
    // whenever the car is slow, so that it never stops for good.
    const double Turn = std::remainder(Lane - Heading, 2 * Pi);
    const double Aside = std::fabs((P[0] - Gate.Foot[0]) * AheadZ - (P[2] - Gate.Foot[2]) * AheadX);
    const bool Tight = std::fabs(Turn) > Set.Straight && Aside < Set.DrivenRadius * (1 - std::cos(Turn));
    const bool Slow = std::hypot(V[0], V[2]) < SlowSpeed;
    return Steer | ((std::fabs(Error) < Set.Sharp && !Tight) || Slow ? unsigned(hkUp) : 0u);
  }

 private:
  static constexpr double Pi = 3.14159265358979;
  static constexpr double SlowSpeed = 3;      // below it Up is held in any case

  // How far P lies past Gate the way it is passed.
  static double Depth(const TGate& Gate, const dReal* P) {
    const double Angle = Gate.Heading * Pi / 180;
    return (P[0] - Gate.Foot[0]) * std::sin(Angle) + (P[2] - Gate.Foot[2]) * std::cos(Angle);
  }

  const TSettings Set;
  std::vector<TGate> Gates;
  std::vector<double> Leaves;  // of each gate, how far past it the car keeps to its lane
};
