// The simulation clock: fixed physics steps of 7.5 ms of wall-clock time,
// as many as the time since the last frame pays for.
#pragma once

#include <cstdint>

// How many physics steps of 7.5 ms an Elapsed of wall-clock time pays for,
// carrying the surplus in Accumulator. A gap of 0 or more than 1000 ms
// runs none and leaves the accumulator alone.
int StepsFor(uint32_t Elapsed, float& Accumulator);

// Simulated time units per second of wall-clock time at the clock's rate
// (a step of 0.05 per 7.5 ms).
extern const double SimTimePerSecond;

class TClock {
 public:
  // The tick count read by the previous frame, and the milliseconds by
  // which the simulation is ahead of the wall clock (in [0, 7.5) between
  // frames).
  uint32_t LastTicks = 0;
  float StepAccumulator = 0.0f;
  // The speed of play: the steps run 2 to the power of RateShift times as
  // fast as the wall clock, from a quarter (-2) to eight times (3).
  int RateShift = 0;
  static constexpr int SlowestRate = -2, FastestRate = 3;

  // A frame at Now (SDL's ticks): the steps it pays for, or -1 when the
  // gap since the last frame is 0 or more than 1000 ms, and the frame is
  // dropped. While Held, the frame pays for none, yet is no gap: the
  // ticks are taken, so that the first frame after measures from it.
  int Frame(uint32_t Now, bool Held = false);
};
