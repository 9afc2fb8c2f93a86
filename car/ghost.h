// Ghosts: recorded drives played beside the player's, each in a world of
// its own and step for step with it, so that a ghost's car is exactly
// where the recorded car was at that step of its drive. On a race a ghost
// waits at its run's start until the driven car's race starts, so that
// both runs start in the same step. A ghost collides with nothing of the
// player's world; it is drawn see-through in its own colour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "car/race.h"
#include "car/recording.h"
#include "car/scene.h"

class TGenericMediaManager;
class TSimulator;
class TOdeCar;

// The most ghosts one drive races.
const int MaxGhosts = 3;

// The step in which the clock of a drive's race started for the run that
// finished, else for its last run; 0 when it never started.
int64_t RunStartOf(const TRecording& Drive);

// A drive to race as a ghost.
struct TGhostDrive {
  std::string Name;  // as the head-up display names it
  TRecording Drive;
  // Its race's finished run (time and the step of each gate from its
  // start); none when it finishes no race.
  TBestRun Run;
};

// The run of a race that finished, from what the race of a drive did: the
// gates passed since the last start before the finish. None without one.
TBestRun FinishedRun(const std::vector<TRaceEvent>& Events);

// The drive File, to race as a ghost on Scene, the scene file SceneFile
// with the checksum SceneSum (empty and 0 for the built-in scene). Throws
// TError of one line ("FILE: ...") for a file that cannot be read, or a
// drive made on another scene or on other bytes of it.
TGhostDrive ReadGhost(const std::string& File, const TScene& Scene, const std::string& SceneFile,
                      uint64_t SceneSum);

// The part of Drive a ghost plays on a race: from the last time its race
// was started again (R) before the run that finished, or the last run,
// when there is one, since R builds the world anew and nothing before it
// shows in what follows; otherwise all of it. The part begins with the
// controls held at that point; its steps keep their numbers, and First is
// the step it starts before (1 for all of it).
TRecording GhostPart(const TRecording& Drive, const TScene& Scene, int64_t& First);

class TGhost {
 public:
  // The ghost of Drive on Scene, whose meshes it borrows from Media, which
  // must outlive it; Index (0 to MaxGhosts - 1) chooses its colour.
  TGhost(TGhostDrive Drive, const TScene& Scene, TGenericMediaManager& Media, int Index);
  ~TGhost();
  TGhost(const TGhost&) = delete;
  TGhost& operator=(const TGhost&) = delete;

  // From the start of its part again, in a world built anew, played up to
  // the step before its race's clock started, where it waits.
  void Restart();
  // Waiting at its start: for the driven car's race to start.
  bool Waiting() const { return Held; }
  // Its race starts in the step to come, as the driven car's did.
  void Go() { Held = false; }
  // One physics step of its drive, as a replay runs it; nothing while it
  // waits, nor once all its steps have run.
  void Step();

  const TOdeCar& Car() const;
  // Its drive's steps run so far, counted as in its recording.
  int64_t Steps() const;
  bool Done() const;

  const TGhostDrive Drive;
  const float* Colour;       // red, green, blue
  const std::string Label;   // "ghost cyan circuit.author"
  const std::string ColourName;

 private:
  const TScene Scene;
  TGenericMediaManager& Media;
  int64_t First = 1;
  const TRecording Part;
  bool Held = false;
  std::unique_ptr<TSimulator> Sim;
};
