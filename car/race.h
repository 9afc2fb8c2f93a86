// A race against the clock: the scene's gates passed in order, lap after
// lap, timed in physics steps of 7.5 ms of play, so that a time is the
// same at any frame rate, in the window and in carsim.
#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "car/scene.h"

// The milliseconds of play of one physics step.
constexpr double StepMs = 7.5;

// "1:02.348" for the time of Steps physics steps (to the nearest ms).
std::string RaceTimeText(int64_t Steps);
// Reads "M:SS.sss", "SS.sss" or "SS" (seconds below 60 without minutes) as
// milliseconds; false for anything else or beyond an hour.
bool ParseRaceTime(const std::string& Text, int64_t& Ms);
// "1:02.348" for Ms milliseconds.
std::string RaceMsText(int64_t Ms);

// The medal times of Rules, in steps: those the file gives, and those it
// leaves out from the author's (gold 1.05, silver 1.2 and bronze 1.5
// times), rounded up to a whole step. All 0 without an author time.
struct TMedals {
  int64_t Author = 0, Gold = 0, Silver = 0, Bronze = 0;
};
TMedals MedalsOf(const TRaceRules& Rules);
// "gold", "silver" or "bronze" for a run of Steps, or "" for none.
std::string MedalFor(const TMedals& Medals, int64_t Steps);

// "1 lap, 8 gates" and ", author 1:02.350" when the race has an author time.
std::string RaceSummary(const TScene& Scene);

// A gate's rectangle, standing upright on its foot, across Heading.
struct TGate {
  dReal Foot[3] = {0, 0, 0};
  dReal Width = 0, Height = 0;
  dReal Heading = 0;  // degrees from +Z towards +X
};
TGate GateOf(const TThing& Checkpoint);

// Whether a point moving from From to To within one step crosses Gate's
// rectangle going its way (from behind it to in front of it or onto it).
bool Passes(const TGate& Gate, const dReal From[3], const dReal To[3]);

// The best run: its time and the step of each gate passed, from its start.
struct TBestRun {
  int64_t Steps = 0;  // 0: none
  std::vector<int64_t> Splits;
};

// "+1.025" or "-0.412": how many seconds of play Steps more (or fewer) are.
std::string StepsDifferenceText(int64_t Steps);

// The progress of one run of a race.
class TRaceRun {
 public:
  explicit TRaceRun(const TScene& Scene);

  // After physics step Step, in which the driven car's chassis centre went
  // from From to To with the drive keys in DriveHeld: the clock starts at
  // the first step a drive key is held, and each gate counts once passed
  // in its turn.
  void Step(int64_t Step, const dReal From[3], const dReal To[3], bool DriveHeld);

  // The car was moved other than by the race's own start: the run goes on
  // as practice and counts for nothing.
  void Void() { Practice = true; }
  bool Practising() const { return Practice; }

  int GateCount() const { return int(Gates.size()); }
  int32_t Laps() const { return Rules.Laps; }
  // Gates passed in all, over every lap.
  int Passed() const { return int(Splits.size()); }
  int Lap() const;         // 1 to Laps, the lap being driven
  int NextGate() const;    // 1 to GateCount, the next to pass
  bool Started() const { return StartStep > 0; }
  bool Finished() const {
    return !Practice && GateCount() > 0 && Passed() == GateCount() * Rules.Laps;
  }
  // The race's time so far, or at the finish, in steps; the step of each
  // gate passed, counted from the start.
  int64_t Steps(int64_t Now) const;
  const std::vector<int64_t>& SplitSteps() const { return Splits; }
  const TMedals& Medals() const { return MedalTimes; }
  // Whether step Now is within the two seconds after a gate in which the
  // display shows its split.
  bool SplitShown(int64_t Now) const;

  // The head-up display's lines at step Now: the clock, the gate and lap
  // to come ("race 0:12.345", "gate 3 of 8", "lap 1 of 2" when there are
  // laps) and, before the clock runs, the medal times and Best's; for two
  // seconds after each gate its split time and the
  // difference to Best's at that gate ("-0.412"); at the finish the time,
  // the medal, and "new best" when NewBest or else Best's time.
  std::vector<std::string> HudLines(int64_t Now, const TBestRun& Best = {}, bool NewBest = false) const;

  // One line of the result: "finished in 0:04.500 (600 steps)" with
  // ", gold" when it earns a medal, "not finished: passed 1 of 3 gates",
  // or "not finished: practice, the car was moved".
  std::string Result() const;

 private:
  TRaceRules Rules;
  TMedals MedalTimes;
  std::vector<TGate> Gates;
  int64_t StartStep = 0;   // the first step of the run, 0 before
  int64_t FinishStep = 0;  // the step that passed the finish
  std::vector<int64_t> Splits;
  bool Practice = false;
};
