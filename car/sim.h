// A headless run of the scene: fixed physics steps, keys held by schedule
// or played back from a recording.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/recording.h"

// Keys held from step From up to but not including step To (1-based).
struct THold {
  unsigned Keys = 0;
  int From = 0;
  int To = 0;
};

// Values from From up to To by Step (above 0): A:B:STEP, or one number.
struct TSweepRange {
  double From = 0, To = 0, Step = 1;
};
// The values of Range, From first; To is among them when a whole number of
// steps away.
std::vector<double> RangeValues(const TSweepRange& Range);

// The most lines one sweep drives.
constexpr size_t MaxSweepLines = 10000;

struct TSimOptions {
  int Steps = 1000;
  int Every = 1;
  int CarIndex = 0;  // 0 the driven car, 1 and up the other cars
  bool Place = false;
  double PlaceX = 0, PlaceZ = 0, PlaceDegrees = 0, PlaceRoll = 0;
  std::vector<THold> Holds;
  std::string MapFile;     // empty: no map
  std::string ReplayFile;  // empty: no replay
  std::string VerifyFile;  // empty: nothing to verify
  int64_t Until = 0;       // with ReplayFile: the step to stop at; 0: its end
  std::string SceneFile;   // empty: the built-in scene
  std::string WriteSceneFile;  // empty: none written
  // --sweep: lines driven from the scene's place of this name or number,
  // each moved sideways by one of Offsets and turned by one of Headings.
  std::string SweepPlace;  // empty: no sweep
  TSweepRange Offsets, Headings;
  int Jobs = 0;  // lines driven at once; 0: one for each core
  bool Csv = false;
};

// Reads carsim's arguments (without the program name) into Options.
// Returns -1 when carsim is to run; otherwise the exit status: 0 after
// --help or --version (written to Out), 2 after a usage error (the reason
// and the usage written to Err).
int ParseSimOptions(const std::vector<std::string>& Args, TSimOptions& Options, std::FILE* Out,
                    std::FILE* Err);

// Says Why on Err as ParseSimOptions says a usage error, with the usage;
// returns its status, 2.
int SimUsageError(const std::string& Why, std::FILE* Err);

// A scene in its start state (the program's own unless another is given),
// its media loaded from obj/ unless a media manager is given, or the world
// already built from it.
class TSimulator {
 public:
  explicit TSimulator(std::unique_ptr<TGenericMediaManager> Media = nullptr);
  // The same in Scene.
  explicit TSimulator(const TScene& Scene, std::unique_ptr<TGenericMediaManager> Media = nullptr,
                      std::unique_ptr<TWorld> Built = nullptr);

  // Holds exactly the controls of Keys from now on.
  void Hold(unsigned Keys);
  // One frame of one step: the held keys reach the controls, then the
  // world advances one physics step.
  void Step();
  // With Prog.Playback set: the recorded change for this step, then Step.
  void PlaybackStep();
  // 0 the driven car, 1 and up the other cars in the scene's order.
  const TOdeCar& CarAt(int Index) const;

  TProg Prog;
};

// Plays Recording back from the start state of Sim, every recorded step,
// and returns the driven car's final pose.
TPose Replay(TSimulator& Sim, const TRecording& Recording);

// The keys Holds hold in step Step.
unsigned HeldKeys(const std::vector<THold>& Holds, int64_t Step);

// The CSV header and one row: step, chassis position, velocity, forward
// (local +Z) and up (local +Y) axes.
void WriteHeader(std::FILE* Out);
void WriteRow(std::FILE* Out, int64_t Step, const TOdeCar& Car);
