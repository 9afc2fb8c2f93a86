// carsim: the scene without a window, stepped a fixed number of times, its
// car's path written as CSV and, when built with cairo, drawn as a map.
#include <ode/ode.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "car/courses.h"
#include "car/scenefile.h"
#include "car/sim.h"
#include "media/mediafolder.h"
#include "xml/error.h"

#ifdef CARSIM_MAP
#include "tools/carsim/map.h"
#endif

namespace {

// Returns the exit status of the process. Args holds the arguments without the program name.
int RunCarsim(const std::vector<std::string>& Args) {
  TSimOptions Options;
  const int Status = ParseSimOptions(Args, Options, stdout, stderr);
  // A negative status means go on; any other value already is the exit status.
  if (Status >= 0) return Status;
#ifndef CARSIM_MAP
  if (!Options.MapFile.empty()) {
    std::fprintf(stderr, "carsim: built without cairo, cannot draw \"%s\"\n",
                 Options.MapFile.c_str());
    return 1;
  }
#endif
  std::unique_ptr<TSimulator> Sim;
  // Declared outside the try block because the simulation is later given a pointer to it and the
  // report at the end reads it again.
  TRecording Recording;
  try {
    // A course name is turned into a file path before anything else uses SceneFile, as the replay,
    // the scene reader and the media folder below depend on it.
    if (MayNameCourse(Options.SceneFile)) {
      std::string Warning;
      Options.SceneFile = FindCourse(Options.SceneFile, FindMediaFolder(), Warning);
      if (!Warning.empty()) std::fprintf(stderr, "Warning: %s\n", Warning.c_str());
    }
    TScene Scene = BuiltInScene();
    if (!Options.ReplayFile.empty()) {
      Recording = ReadRecording(Options.ReplayFile);
      Scene = ReplayScene(Recording, Options.ReplayFile, Options.SceneFile, Options.SceneFile);
      CheckRecordedPlaces(Recording, Scene, Options.ReplayFile);
    } else if (!Options.SceneFile.empty()) {
      Scene = ReadSceneFile(Options.SceneFile);
    }
    // Writing the scene ends the run before a simulator is built.
    if (!Options.WriteSceneFile.empty()) {
      WriteSceneFile(Scene, Options.WriteSceneFile);
      return 0;
    }
    const std::string Folder = FindMediaFolder();
    // With no steps and nothing to replay, the scene is only checked and summed up. The flush
    // turns a failed write to stdout into exit status 1.
    if (Options.ReplayFile.empty() && Options.Steps == 0) {
      const std::string Name = Options.SceneFile.empty() ? "the built-in scene" : Options.SceneFile;
      CheckScenePlayable(Scene, Name, Folder);
      std::printf("%s: %s\n", Name.c_str(), SceneSummary(Scene).c_str());
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    Sim = std::make_unique<TSimulator>(
        Scene, std::make_unique<TFileMediaManager>(
                   Folder, nullptr, Options.SceneFile.empty() ? "" : SceneMediaFolder(Options.SceneFile)));
    // Index 0 is the main car, and N from 1 upwards stands for OtherCars[N - 1], which may be
    // empty.
    if (Options.CarIndex > 0 && !Sim->Prog.OtherCars[size_t(Options.CarIndex - 1)])
      throw TError("the scene has no car " + std::to_string(Options.CarIndex));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "carsim: %s\n", E.what());
    return 1;
  }
  const bool Replaying = !Options.ReplayFile.empty();
  // The main car is moved, whichever car is being watched. This comes before the map takes its
  // first point, so the drawn path starts at the new place.
  if (Options.Place)
    PlaceCar(*Sim->Prog.Car, Options.PlaceX, 6, Options.PlaceZ, Options.PlaceDegrees,
             Options.PlaceRoll);
  WriteHeader(stdout);
  const TOdeCar& Watched = Sim->CarAt(Options.CarIndex);
#ifdef CARSIM_MAP
  std::unique_ptr<TSceneMap> Map;
  if (!Options.MapFile.empty()) {
    Map = std::make_unique<TSceneMap>(Sim->Prog);
    Map->AddPathPoint(dBodyGetPosition(Watched.ChassisBody));
  }
#endif
  if (Replaying) Sim->Prog.Playback = &Recording;
  const int64_t Steps = Replaying ? Recording.Steps : Options.Steps;
  for (int64_t Step = 1; Step <= Steps; ++Step) {
    if (Replaying) {
      Sim->PlaybackStep();
    } else {
      unsigned Keys = 0;
      // Holds run from From up to but not including To: 3 to 5 covers steps 3 and 4. Keys of
      // overlapping holds are combined.
      for (const THold& Hold : Options.Holds)
        if (Hold.From <= Step && Step < Hold.To) Keys |= Hold.Keys;
      Sim->Hold(Keys);
      Sim->Step();
    }
    // The last step gets a row even when it is no multiple of Every: with 25 steps and Every at
    // 10, rows appear for 10, 20 and 25.
    if (Step % Options.Every == 0 || Step == Steps) WriteRow(stdout, Step, Watched);
#ifdef CARSIM_MAP
    if (Map) Map->AddPathPoint(dBodyGetPosition(Watched.ChassisBody));
#endif
  }
  if (Replaying) Sim->Prog.PlayRecordedChange();  // what was done after the last step
  // The CSV is flushed before the map is drawn, so a map that cannot be written does not cost the
  // rows.
  if (std::fflush(stdout) != 0) return 1;
#ifdef CARSIM_MAP
  if (Map) {
    try {
      Map->Write(Options.MapFile);
    } catch (const std::exception& E) {
      std::fprintf(stderr, "carsim: %s\n", E.what());
      return 1;
    }
  }
#endif
  if (!Replaying) return 0;
  // The report gets the final pose of the main car, not of the watched one, and its result becomes
  // the exit status.
  return ReportReplay(stderr, "carsim", Options.ReplayFile, Recording, Steps,
                      PoseOf(Sim->Prog.Car->ChassisBody));
}

}  // namespace

int main(int argc, char** argv) {
  dInitODE2(0);
  // The simulator lives inside RunCarsim, so it is destroyed before dCloseODE releases the library
  // it relies on.
  const int Status = RunCarsim(std::vector<std::string>(argv + 1, argv + argc));
  dCloseODE();
  return Status;
}
