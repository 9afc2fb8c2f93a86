// carsim: the scene without a window, stepped a fixed number of times, its
// car's path written as CSV and, when built with cairo, drawn as a map.
#include <ode/ode.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "car/courses.h"
#include "car/quit.h"
#include "car/race.h"
#include "car/scenefile.h"
#include "car/sim.h"
#include "car/startup.h"
#include "car/warnings.h"
#include "xml/error.h"

#include "tools/carsim/sweep.h"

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
      // The check's verdict is a word in the summary: the solver's notes
      // on the drive's hard contacts are no part of it.
      SilenceOdeMessages();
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

// The place --sweep names: a place's name, else its number from 1.
const TPlace* FindPlace(const TScene& Scene, const std::string& Text) {
  for (const TPlace& Place : Scene.Places)
    if (Place.Name == Text) return &Place;
  for (size_t I = 0; I < Scene.Places.size(); ++I)
    if (Text == std::to_string(I + 1)) return &Scene.Places[I];
  return nullptr;
}

std::string PlaceList(const TScene& Scene) {
  if (Scene.Places.empty()) return "the scene has no places";
  std::string List = "its places are";
  for (size_t I = 0; I < Scene.Places.size(); ++I)
    List += (I ? ", " : " ") + std::to_string(I + 1) + " \"" + Scene.Places[I].Name + "\"";
  return List;
}

// Value as Format prints it, without the sign of a value that prints as 0.
std::string Number(const char* Format, double Value) {
  char Text[64];
  std::snprintf(Text, sizeof Text, Format, Value);
  const std::string Printed = Text;
  return Printed[0] == '-' && Printed.find_first_of("123456789") == std::string::npos ? Printed.substr(1)
                                                                                    : Printed;
}

// The lines in their order, as a table whose columns line up or as CSV.
void WriteLines(std::FILE* Out, const std::vector<double>& Offsets, const std::vector<double>& Headings,
                const std::vector<TLineResult>& Results, bool Csv) {
  std::vector<std::vector<std::string>> Rows;
  if (Csv) std::fputs("offset,heading,result,gate,x,z\n", Out);
  else Rows.push_back({"offset", "heading", "result", "x", "z"});
  for (size_t I = 0; I < Results.size(); ++I) {
    const TLineResult& R = Results[I];
    const std::string Offset = Number("%g", Offsets[I / Headings.size()]);
    const std::string Heading = Number("%g", Headings[I % Headings.size()]);
    if (Csv)
      std::fprintf(Out, "%s,%s,%s,%d,%s,%s\n", Offset.c_str(), Heading.c_str(), EndName(R.End), R.Gate,
                   Number("%.6f", R.X).c_str(), Number("%.6f", R.Z).c_str());
    else
      Rows.push_back({Offset, Heading, ResultText(R), Number("%.2f", R.X), Number("%.2f", R.Z)});
  }
  std::vector<size_t> Widths(5, 0);
  for (const auto& Row : Rows)
    for (size_t C = 0; C < Row.size(); ++C) Widths[C] = std::max(Widths[C], Row[C].size());
  // The numbers to the right, the result to the left.
  for (const auto& Row : Rows)
    std::fprintf(Out, "%*s  %*s  %-*s  %*s  %*s\n", int(Widths[0]), Row[0].c_str(), int(Widths[1]),
                 Row[1].c_str(), int(Widths[2]), Row[2].c_str(), int(Widths[3]), Row[3].c_str(),
                 int(Widths[4]), Row[4].c_str());
}

#ifdef CARSIM_MAP
// The lines over the scene, each in its result's colour, the better ones
// drawn last so that they stay on top.
void AddLines(TSceneMap& Map, const std::vector<TLineResult>& Results) {
  struct TColour {
    double R, G, B;
  };
  // The gates in turn, round a ring of colours none of the others is.
  static const TColour Gates[] = {{0.90, 0.75, 0.00}, {0.00, 0.70, 0.70}, {0.65, 0.85, 0.10},
                                  {0.85, 0.30, 0.60}, {0.55, 0.35, 0.10}, {0.30, 0.60, 1.00},
                                  {0.20, 0.80, 0.30}, {0.60, 0.60, 0.00}};
  const auto ColourOf = [](const TLineResult& R) -> TColour {
    switch (R.End) {
      case leFinished: return {0.00, 0.45, 0.10};
      case lePassedGate: return Gates[size_t(R.Gate - 1) % (sizeof Gates / sizeof Gates[0])];
      case leFell: return {0.55, 0.10, 0.60};
      case leOnItsRoof: return {0.95, 0.45, 0.00};
      case leStopped: return {0.10, 0.20, 0.80};
      case leMoving: break;
    }
    return {0.45, 0.45, 0.45};
  };
  const auto Rank = [](const TLineResult& R) {
    return R.End == leFinished ? 1 << 20 : R.End == lePassedGate ? 10 + R.Gate : 10 - int(R.End);
  };
  std::vector<size_t> Order(Results.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(),
                   [&](size_t A, size_t B) { return Rank(Results[A]) < Rank(Results[B]); });
  for (const size_t I : Order) {
    const TLineResult& R = Results[I];
    const TColour C = ColourOf(R);
    TSceneMap::TLine Line{{}, C.R, C.G, C.B, ResultText(R)};
    for (size_t P = 0; P + 1 < R.Path.size(); P += 2) Line.Points.push_back({R.Path[P], R.Path[P + 1]});
    Map.Lines.push_back(std::move(Line));
  }
}
#endif

// --sweep: the lines driven from the place, told on standard output, and
// drawn when there is a map.
int Sweep(const TSimOptions& Options, const TScene& Scene, TGenericMediaManager& Media,
          const TWorld& World) {
  const TPlace* Place = FindPlace(Scene, Options.SweepPlace);
  if (!Place)
    return SimUsageError("--sweep \"" + Options.SweepPlace + "\": no place of that name or number; " +
                             PlaceList(Scene),
                         stderr);
  // Said by no line in particular, and by many workers at once.
  SilenceOdeMessages();
  const std::vector<double> Offsets = RangeValues(Options.Offsets), Headings = RangeValues(Options.Headings);
  TSweep Lines;
  Lines.Scene = &Scene;
  Lines.Media = &Media;
  Lines.Place = *Place;
  Lines.Holds = Options.Holds;
  Lines.Steps = Options.Steps;
  Lines.KeepPaths = !Options.MapFile.empty();
  const int Jobs = Options.Jobs > 0 ? Options.Jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<TLineResult> Results;
  try {
    Results = DriveLines(Lines, Offsets, Headings, Jobs);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "carsim: %s\n", E.what());
    return 1;
  }
  WriteLines(stdout, Offsets, Headings, Results, Options.Csv);
  if (std::fflush(stdout) != 0) return 1;
#ifdef CARSIM_MAP
  if (!Options.MapFile.empty()) {
    TSceneMap Map(World);
    AddLines(Map, Results);
    try {
      Map.Write(Options.MapFile);
    } catch (const std::exception& E) {
      std::fprintf(stderr, "carsim: %s\n", E.what());
      return 1;
    }
  }
#else
  (void)World;
#endif
  return 0;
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
      SilenceOdeMessages();  // the verdict is one line
      TSimulator Sim(Start.Scene, std::move(Media));
      return Verify(Sim, Start.Playback, Options.VerifyFile);
    }
    if (!Start.Replaying && Options.Steps == 0) {
      auto World = BuildPlayableWorld(Start, *Media);
      std::printf("%s: %s\n", SceneName(Start).c_str(), SceneSummary(Start.Scene).c_str());
      const std::vector<std::string> Warnings = SceneWarnings(Start, *Media);
      if (Start.Scene.Race) {
        const std::string Verdict = AuthorDriveVerdict(Start, std::move(Media), std::move(World));
        std::printf("race: %s%s\n", RaceSummary(Start.Scene).c_str(), Verdict.c_str());
      }
      // After what the scene is, what looks wrong in it.
      if (std::fflush(stdout) != 0) return 1;
      for (const std::string& Warning : Warnings) std::fprintf(stderr, "%s\n", Warning.c_str());
      return 0;
    }
    if (Options.Until > Start.Playback.Steps)
      throw TError(Options.ReplayFile + ": --until " + std::to_string(Options.Until) +
                   " is beyond its " + std::to_string(Start.Playback.Steps) + " steps");
    auto World = Start.SceneFile.empty() ? std::make_unique<TWorld>(Start.Scene, *Media)
                                         : BuildPlayableWorld(Start, *Media);
    // Built here, the world has the media loaded for every line's own.
    if (!Options.SweepPlace.empty()) return Sweep(Options, Start.Scene, *Media, *World);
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
  try {
    for (int64_t Step = 1; Step <= Steps; ++Step) {
      if (Replaying) {
        Sim->PlaybackStep();
      } else {
        Sim->Hold(HeldKeys(Options.Holds, Step));
        Sim->Step();
      }
      if (Step % Options.Every == 0 || Step == Steps) WriteRow(stdout, Step, Watched);
      if (QuitAsked()) {
        // The rows so far are kept, as for a step that failed.
        std::fflush(stdout);
        std::fprintf(stderr, "carsim: stopped by a signal after step %lld\n", (long long)Step);
        return 128 + QuitSignal();
      }
#ifdef CARSIM_MAP
      if (Map) Map->AddPathPoint(dBodyGetPosition(Watched.ChassisBody));
#endif
    }
  } catch (const TError& E) {
    // A step the physics could not make: the rows up to it, then why.
    std::fflush(stdout);
    std::fprintf(stderr, "carsim: %s\n", E.what());
    return 1;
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
  QuitOnSignals();
  dInitODE2(0);
  const int Status = RunCarsim(std::vector<std::string>(argv + 1, argv + argc));
  dCloseODE();
  return Status;
}
