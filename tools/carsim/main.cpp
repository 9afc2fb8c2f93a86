// carsim: the scene without a window, stepped a fixed number of times, its
// car's path written as CSV and, when built with cairo, drawn as a map.
#include <ode/ode.h>
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "car/courses.h"
#include "car/race.h"
#include "car/scenefile.h"
#include "car/sim.h"
#include "car/startup.h"
#include "car/warnings.h"
#include "xml/error.h"

#ifdef CARSIM_MAP
#include "tools/carsim/map.h"
#endif

namespace {

// --verify: the drive played on its scene to its end, and one line on how
// the race went and whether the drive ended where it was recorded.
int Verify(TSimulator& Sim, const TRecording& Recording, const std::string& File) {
  if (!Sim.Prog.Race) {
    std::fprintf(stderr, "carsim: %s: its scene holds no race\n", File.c_str());
    return 1;
  }
  const TPose Final = Replay(Sim, Recording);
  const bool Matches = Recording.Ended && Final == Recording.Final;
  // A drive that says what its race did must have done it again.
  const std::string RaceOff =
      RaceDifference(Sim.Prog.DriveSoFar().RaceEvents, Recording, Recording.Steps);
  std::printf("%s; %s%s\n", Sim.Prog.Race->Result().c_str(),
              !Recording.Ended ? "cut short, no end pose to compare"
              : Matches        ? "end pose matches"
                               : "end pose differs",
              RaceOff.empty() ? "" : ("; its race went otherwise: " + RaceOff).c_str());
  if (std::fflush(stdout) != 0) return 1;
  return Matches && RaceOff.empty() && Sim.Prog.Race->Finished() ? 0 : 1;
}

// How the author drive beside a race course, NAME.author.rec beside
// NAME.scene, plays on the course as it is: "" without one, " (verified)"
// when it finishes, its race as it says, and ends where it was recorded.
// One made on other bytes no longer finishes, as the program would not
// replay it there.
std::string AuthorDriveVerdict(const TStart& Start, std::unique_ptr<TGenericMediaManager> Media,
                               std::unique_ptr<TWorld> World) {
  const std::string File = AuthorDriveFile(Start.SceneFile);
  struct stat Status;
  if (File.empty() || stat(File.c_str(), &Status) != 0) return "";
  try {
    const TRecording Drive = ReadRecording(File);
    if (Drive.SceneSum == Start.SceneSum) {
      CheckRecordedPlaces(Drive, Start.Scene, File);
      TSimulator Sim(Start.Scene, std::move(Media), std::move(World));
      const TPose Final = Replay(Sim, Drive);
      const bool AsRecorded =
          RaceDifference(Sim.Prog.DriveSoFar().RaceEvents, Drive, Drive.Steps).empty();
      if (Drive.Ended && Final == Drive.Final && AsRecorded && Sim.Prog.Race->Finished())
        return " (verified)";
    }
  } catch (const std::exception&) {
    // Unreadable, or taking the car to a place the course lacks: no finish.
  }
  return " (its author drive no longer finishes on these bytes)";
}

int RunCarsim(const std::vector<std::string>& Args) {
  TSimOptions Options;
  const int Status = ParseSimOptions(Args, Options, stdout, stderr);
  if (Status >= 0) return Status;
#ifndef CARSIM_MAP
  if (!Options.MapFile.empty()) {
    std::fprintf(stderr, "carsim: built without cairo, cannot draw \"%s\"\n",
                 Options.MapFile.c_str());
    return 1;
  }
#endif
  std::unique_ptr<TSimulator> Sim;
  TStart Start;
  try {
    Start = ReadStart(Options.SceneFile,
                      Options.VerifyFile.empty() ? Options.ReplayFile : Options.VerifyFile, stderr);
    if (!Options.WriteSceneFile.empty()) {
      WriteSceneFile(Start.Scene, Options.WriteSceneFile);
      return 0;
    }
    auto Media = StartMedia(Start);
    if (!Options.VerifyFile.empty()) {
      TSimulator Sim(Start.Scene, std::move(Media));
      return Verify(Sim, Start.Playback, Options.VerifyFile);
    }
    if (!Start.Replaying && Options.Steps == 0) {
      auto World = BuildPlayableWorld(Start, *Media);
      std::printf("%s: %s\n", SceneName(Start).c_str(), SceneSummary(Start.Scene).c_str());
      for (const std::string& Warning : SceneWarnings(Start, *Media)) std::fprintf(stderr, "%s\n", Warning.c_str());
      if (Start.Scene.Race) {
        const std::string Verdict = AuthorDriveVerdict(Start, std::move(Media), std::move(World));
        std::printf("race: %s%s\n", RaceSummary(Start.Scene).c_str(), Verdict.c_str());
      }
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (Options.Until > Start.Playback.Steps)
      throw TError(Options.ReplayFile + ": --until " + std::to_string(Options.Until) +
                   " is beyond its " + std::to_string(Start.Playback.Steps) + " steps");
    auto World = std::make_unique<TWorld>(Start.Scene, *Media);
    const size_t OtherCars = World->OtherCars.size();
    if (size_t(Options.CarIndex) > OtherCars)
      return SimUsageError("--car " + std::to_string(Options.CarIndex) + ": the scene has " +
                               std::to_string(OtherCars) + " other car" + (OtherCars == 1 ? "" : "s") +
                               ", so --car takes 0 to " + std::to_string(OtherCars),
                           stderr);
    Sim = std::make_unique<TSimulator>(Start.Scene, std::move(Media), std::move(World));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "carsim: %s\n", E.what());
    return 1;
  }
  const bool Replaying = Start.Replaying;
  const TRecording& Recording = Start.Playback;
  TProg& Prog = Sim->Prog;
  if (Options.Place) {
    PlaceCar(*Prog.World->Car, Options.PlaceX, 6, Options.PlaceZ, Options.PlaceDegrees,
             Options.PlaceRoll);
    if (Prog.Race) Prog.Race->Void();
  }
  WriteHeader(stdout);
  const TOdeCar& Watched = Sim->CarAt(Options.CarIndex);
#ifdef CARSIM_MAP
  std::unique_ptr<TSceneMap> Map;
  if (!Options.MapFile.empty()) {
    Map = std::make_unique<TSceneMap>(*Prog.World);
    Map->AddPathPoint(dBodyGetPosition(Watched.ChassisBody));
  }
#endif
  if (Replaying) Prog.Playback = &Recording;
  const int64_t Steps = !Replaying ? Options.Steps : Options.Until > 0 ? Options.Until : Recording.Steps;
  for (int64_t Step = 1; Step <= Steps; ++Step) {
    if (Replaying) {
      Sim->PlaybackStep();
    } else {
      unsigned Keys = 0;
      for (const THold& Hold : Options.Holds)
        if (Hold.From <= Step && Step < Hold.To) Keys |= Hold.Keys;
      Sim->Hold(Keys);
      Sim->Step();
    }
    if (Step % Options.Every == 0 || Step == Steps) WriteRow(stdout, Step, Watched);
#ifdef CARSIM_MAP
    if (Map) Map->AddPathPoint(dBodyGetPosition(Watched.ChassisBody));
#endif
  }
  // What was done after the last step, unless the replay stops before it.
  if (Replaying && Options.Until == 0) Prog.PlayRecordedChange();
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
  if (Options.Until > 0) {
    // "end STEP position ..." names the step and the pose to every digit.
    const std::string Pose = EndLine(Steps, PoseOf(Prog.World->Car->ChassisBody));
    std::fprintf(stderr, "carsim: the replay of \"%s\" stopped after step %s",
                 Options.ReplayFile.c_str(), Pose.substr(4).c_str());
    if (Prog.Race) std::fprintf(stderr, "race: %s\n", Prog.Race->Result().c_str());
    return 0;
  }
  const int Verdict =
      Replaying ? ReportReplay(stderr, "carsim", Options.ReplayFile, Recording, Steps,
                               PoseOf(Prog.World->Car->ChassisBody), Prog.DriveSoFar().RaceEvents)
                : 0;
  if (Prog.Race) std::fprintf(stderr, "race: %s\n", Prog.Race->Result().c_str());
  return Verdict;
}

}  // namespace

int main(int argc, char** argv) {
  dInitODE2(0);
  const int Status = RunCarsim(std::vector<std::string>(argv + 1, argv + argc));
  dCloseODE();
  return Status;
}
