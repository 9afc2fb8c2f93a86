#include "car/clock.h"

#include <cmath>

#include "car/world.h"

namespace {

const float StepBudgetMs = 7.5f;
const uint32_t LargestGapMs = 1000;

}  // namespace

const double SimTimePerSecond = StepSize / (StepBudgetMs / 1000.0);

int StepsFor(uint32_t Elapsed, float& Accumulator) {
  if (Elapsed == 0 || Elapsed > LargestGapMs) return 0;
  int Steps = 0;
  // Elapsed is at most 1000, exact as a double.
  while (double(Elapsed) > double(Accumulator)) {
    Accumulator = float(Accumulator + StepBudgetMs);
    ++Steps;
  }
  Accumulator = float(Accumulator - float(Elapsed));
  return Steps;
}

int TClock::Frame(uint32_t Now, bool Held) {
  // Unsigned arithmetic: a wrap of the tick counter gives the true gap.
  const uint32_t Elapsed = Now - LastTicks;
  LastTicks = Now;
  if (Elapsed == 0 || Elapsed > LargestGapMs) return -1;
  if (Held) return 0;
  if (RateShift == 0) return StepsFor(Elapsed, StepAccumulator);
  // As StepsFor, with the time scaled (exactly: by a power of two).
  const double Scaled = std::ldexp(double(Elapsed), RateShift);
  int Steps = 0;
  while (Scaled > double(StepAccumulator)) {
    StepAccumulator = float(StepAccumulator + StepBudgetMs);
    ++Steps;
  }
  StepAccumulator = float(StepAccumulator - Scaled);
  return Steps;
}
