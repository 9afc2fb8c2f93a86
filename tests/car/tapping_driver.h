// A driver for the tests who drives as a person at the keyboard does. It
// sees the car a quarter of a second late, and it taps the arrows: every
// press of Left or Right lasts 40 to 100 ms, as a seed chooses, and a
// finger lifted stays up a step at least. Up is held as long as wanted,
// pressed and let go for 40 ms at the least.
//
// It carries what it saw on to the present as a player who knows the car
// does: on from the seen pose and velocity, turning as its own fingers
// made the car turn since, on a simple model of how the front wheels
// follow the arrows and the car its wheels. From there it chooses as the
// gate driver does, looking ahead by the turn still to come if the arrows
// were let go now. Nearly on its aim it taps once and waits to see what
// the tap did; far off it taps again at once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

#include "car/clock.h"
#include "tests/car/gate_driver.h"

class TTappingDriver {
 public:
  // In steps of 7.5 ms: the reaction of 0.25 s, the shortest and longest
  // tap, and the wait after a tap when nearly on the aim.
  static constexpr int Reaction = 33, ShortestTap = 6, LongestTap = 13, Wait = 15;

  TTappingDriver(const TScene& Scene, uint32_t Seed)
      : Chooser(Scene, Settings()),
        // Without a rate the wheels turn to their stop at once.
        SteerStep(Scene.Handling.SteerRate ? *Scene.Handling.SteerRate * StepSize / SimTimePerSecond : 2 * Lock),
        Random(Seed) {}

  // The keys held in the next step.
  unsigned Keys(const TProg& Prog) {
    Past.push_back({TGateDriver::Seen(Prog), Steer, Modelled, 0, false});
    if (Past.size() > size_t(Reaction) + 1) Past.pop_front();
    unsigned Wanted = 0;  // nothing seen yet at the start
    double Off = 0;
    if (Past.size() == size_t(Reaction) + 1) {
      // Once seen in a loop or in the air past a gate, the car has gone
      // through the loop.
      if (Prog.Race && Prog.Race->Passed() != PassedSeen) Looped = false;
      PassedSeen = Prog.Race ? Prog.Race->Passed() : 0;
      if (Past.front().Seen.R[5] < 0.5) Looped = true;
      Wanted = Chooser.Keys(Prog, Expected(), &Off, Looped);
    }
    unsigned Held = 0;
    for (TFinger& F : Fingers) {
      const bool Arrow = F.Bit != hkUp;
      if (F.Down > 0) {
        // A tap ends when its time is up; Up is held on while wanted.
        if (--F.Down == 0 && !Arrow && (Wanted & hkUp)) F.Down = 1;
        if (F.Down == 0) F.Up = Arrow ? (std::fabs(Off) < Far ? Wait : 1) : ShortestTap;
      } else if (F.Up > 0) {
        --F.Up;
      } else if (Wanted & F.Bit) {
        F.Down = Arrow ? ShortestTap + int(Next() % (LongestTap - ShortestTap + 1)) : ShortestTap;
      }
      if (F.Down > 0) Held |= F.Bit;
    }
    TPast& Now = Past.back();
    Now.Turn = (Held & hkLeft ? 1 : 0) - (Held & hkRight ? 1 : 0);
    Now.Driven = Held & hkUp;
    Steer = Toward(Steer, Now.Turn);
    const dReal* V = Past.front().Seen.V;
    Modelled = Turning(Modelled, std::hypot(V[0], V[2]) * StepSize, Steer, Now.Driven);
    return Held;
  }

 private:
  static constexpr double Far = 0.15;  // radians off the aim from which it taps on at once
  // The model, in steps: the car's turning (radians a step) follows its
  // speed (units a step) times Gain times the wheels' turn to the left,
  // over Lag steps, up to Most; not driven it turns further and longer.
  static constexpr double Gain = 0.2, Lag = 8, Most = 0.0105, LagCoasting = 25, MostCoasting = 0.016;
  static constexpr double Lock = 0.5;  // radians the wheels turn at most

  static TGateDriver::TSettings Settings() {
    TGateDriver::TSettings S;
    // Its look-ahead is the turn to come itself, given as the car's turning.
    S.Anticipate = 1;
    S.Sharp = 0.5;
    // It sees the car reach a loop's foot late, and would steer for the
    // exit lane while the car climbs the loop.
    S.LeaveAside = 15;
    return S;
  }

  struct TFinger {
    unsigned Bit;
    int Down = 0;  // steps of the press still to come
    int Up = 0;    // steps the finger stays lifted
  };
  // A step: what was seen before it, the wheels' turn to the left and the
  // model's turning then, the arrow held in it (1 Left, -1 Right) and
  // whether Up was.
  struct TPast {
    TGateDriver::TSeen Seen;
    double Steer, Modelled;
    int Turn;
    bool Driven;
  };

  double Toward(double S, int Turn) const { return S + std::clamp(Turn * Lock - S, -SteerStep, SteerStep); }
  static double Turning(double W, double V, double S, bool Driven) {
    const double Top = Driven ? Most : MostCoasting;
    return W + (std::clamp(Gain * V * S, -Top, Top) - W) / (Driven ? Lag : LagCoasting);
  }
  // The car now as the model carries on what was seen. The turn still to
  // come with the arrows let go is given as its turning: the gate driver
  // looks ahead by it.
  TGateDriver::TSeen Expected() const {
    TGateDriver::TSeen S = Past.front().Seen;
    double Steered = Past.front().Steer, W = Past.front().Modelled;
    const double Heading0 = std::atan2(S.R[2], S.R[10]), Way0 = std::atan2(S.V[0], S.V[2]);
    const double V = std::hypot(S.V[0], S.V[2]) * StepSize;
    double Turned = 0;
    for (size_t I = 0; I + 1 < Past.size(); ++I) {
      Steered = Toward(Steered, Past[I].Turn);
      W = Turning(W, V, Steered, Past[I].Driven);
      Turned += W;
      S.P[0] += V * std::sin(Way0 + Turned);
      S.P[2] += V * std::cos(Way0 + Turned);
    }
    double Coming = 0;
    const bool Driven = Past[Past.size() - 2].Driven;
    for (int I = 0; I < 120; ++I) {
      Steered = Toward(Steered, 0);
      W = Turning(W, V, Steered, Driven);
      Coming += W;
    }
    S.P[1] += S.V[1] * Reaction * StepSize;
    S.R[2] = std::sin(Heading0 + Turned);
    S.R[10] = std::cos(Heading0 + Turned);
    const double C = std::cos(Turned), Sn = std::sin(Turned), VX = S.V[0], VZ = S.V[2];
    S.V[0] = C * VX + Sn * VZ;
    S.V[2] = -Sn * VX + C * VZ;
    S.W[1] = Coming;
    return S;
  }
  // The high bits of a linear congruential sequence: its low ones repeat
  // soon.
  uint32_t Next() { return (Random = Random * 1664525u + 1013904223u) >> 16; }

  TGateDriver Chooser;
  const double SteerStep;  // the wheels' turn in a step, radians
  uint32_t Random;
  std::deque<TPast> Past;  // the last Reaction + 1 steps
  double Steer = 0;        // the wheels' turn to the left, as the fingers made it
  double Modelled = 0;     // the car's turning the model gives for it
  int PassedSeen = 0;
  bool Looped = false;
  TFinger Fingers[3] = {{hkUp}, {hkLeft}, {hkRight}};
};
