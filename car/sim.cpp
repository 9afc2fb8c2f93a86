#include "car/sim.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "car/options.h"
#include "car/scenefile.h"
#include "xml/text.h"

namespace {

// A whole decimal integer in [Low, High], nothing else.
bool ParseInt(const std::string& Text, int Low, int High, int& Value) {
  if (Text.empty() || Text[0] == ' ' || Text[0] == '+') return false;
  errno = 0;
  char* End = nullptr;
  const long Number = std::strtol(Text.c_str(), &End, 10);
  if (errno != 0 || *End != '\0' || Number < Low || Number > High) return false;
  Value = int(Number);
  return true;
}

// Takes a whole number from Low to High; says what it needs otherwise.
CLI::Validator WholeNumber(int Low, int High) {
  return CLI::Validator(
      [=](std::string& Text) {
        int Value = 0;
        if (ParseInt(Text, Low, High, Value)) return std::string();
        return "needs a whole number from " + std::to_string(Low) + " to " +
               std::to_string(High) + ", not \"" + Text + "\"";
      },
      "", "");
}

// A finite real in C notation ("." whatever the locale).
bool ParseReal(const std::string& Text, double& Value) {
  if (Text.empty() || Text[0] == ' ') return false;
  try {
    size_t Used = 0;
    Value = std::stod(Text, &Used);
    if (Used != Text.size() || !std::isfinite(Value)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // std::stod follows the C locale, which this program never changes.
  return true;
}

std::vector<std::string> Split(const std::string& Text, char Separator) { return SplitText(Text, Separator); }

// X,Z,DEG or X,Z,DEG,ROLL.
bool ParsePlace(const std::string& Text, TSimOptions& Options) {
  const std::vector<std::string> Parts = Split(Text, ',');
  double Roll = 0;
  if ((Parts.size() != 3 && Parts.size() != 4) || !ParseReal(Parts[0], Options.PlaceX) ||
      !ParseReal(Parts[1], Options.PlaceZ) || !ParseReal(Parts[2], Options.PlaceDegrees) ||
      (Parts.size() == 4 && !ParseReal(Parts[3], Roll)))
    return false;
  Options.PlaceRoll = Roll;
  Options.Place = true;
  return true;
}

// KEYS:FROM:TO with 1 <= FROM <= TO.
bool ParseHold(const std::string& Text, THold& Hold) {
  const std::vector<std::string> Parts = Split(Text, ':');
  return Parts.size() == 3 && ParseKeys(Parts[0], Hold.Keys) &&
         ParseInt(Parts[1], 1, 100000000, Hold.From) && ParseInt(Parts[2], 1, 100000000, Hold.To) &&
         Hold.From <= Hold.To;
}

void DescribeSimOptions(CLI::App& App, TSimOptions& Options) {
  App.description(
      "Runs the scene without a window for a number of physics steps and writes the followed "
      "car's chassis as CSV: step,x,y,z,vx,vy,vz,fx,fy,fz,ux,uy,uz (position, velocity, forward "
      "and up axes). Reads the meshes from obj/ in the current folder, or else from the media installed beside it (../share/car/obj).");
  SetUpCommandLine(App);
  CLI::Option* Steps = App.add_option("--steps", Options.Steps,
                                      "physics steps to run; 0 checks the scene (its file, media "
                                      "and world) and says what it holds in one line, status 1 "
                                      "and the reason when it cannot be played")
                           ->check(WholeNumber(0, int(MaxReplaySteps)))
                           ->type_name("N")
                           ->capture_default_str();
  App.add_option("--every", Options.Every, "print every K-th step and the last")
      ->check(WholeNumber(1, 100000000))
      ->type_name("K")
      ->capture_default_str();
  App.add_option("--car", Options.CarIndex,
                 "0 the driven car, 1 and up the scene's other cars in their order (1 to 4 in "
                 "the built-in scene)")
      ->check(WholeNumber(0, int(MaxSceneThings)))
      ->type_name("I")
      ->capture_default_str();
  CLI::Option* Place =
      App.add_option_function<std::string>(
             "--place",
             [&](const std::string& Text) {
               if (!ParsePlace(Text, Options))
                 throw CLI::ValidationError("--place", "needs X,Z,DEG or X,Z,DEG,ROLL, not \"" + Text + "\"");
             },
             "put the driven car at (X, 6, Z) before the first step, turned DEG degrees from +Z "
             "towards +X and rolled ROLL degrees about its own forward axis (180: on its roof)")
          ->type_name("X,Z,DEG[,ROLL]");
  CLI::Option* Holds =
      App.add_option_function<std::vector<std::string>>(
             "--hold",
             [&](const std::vector<std::string>& Texts) {
               for (const std::string& Text : Texts) {
                 THold Hold;
                 if (!ParseHold(Text, Hold))
                   throw CLI::ValidationError(
                       "--hold", "needs KEYS:FROM:TO with keys " + ControlNames() +
                                     " joined by + and 1 <= FROM <= TO, not \"" + Text + "\"");
                 Options.Holds.push_back(Hold);
               }
             },
             "hold KEYS (" + ControlNames() +
                 " joined by +) from step FROM up to but not including step TO; may be given "
                 "again")
          ->type_name("KEYS:FROM:TO")
          ->allow_extra_args(false);
  App.add_option("--map", Options.MapFile,
                 "draw the scene from above with the followed car's path into FILE.png")
      ->type_name("FILE.png")
      ->check(FileNameGiven());
  App.add_option("--replay", Options.ReplayFile,
                 "play back a recording of the program (car --record), its steps and changes, "
                 "and compare the driven car's final pose with the recorded one: the verdict "
                 "goes to standard error, status 1 when the poses differ")
      ->type_name("FILE")
      ->check(FileNameGiven())
      ->excludes(Steps)
      ->excludes(Place)
      ->excludes(Holds);
  App.add_option("--until", Options.Until,
                 "with --replay: stop after step STEP and say the driven car's pose there "
                 "instead of comparing the end")
      ->check(WholeNumber(1, int(MaxReplaySteps)))
      ->type_name("STEP")
      ->needs("--replay");
  App.add_option("--verify", Options.VerifyFile,
                 "play back a recording of a race on its scene and say in one line how it "
                 "went and whether its end pose matches: status 0 only for a finish that matches")
      ->type_name("FILE.rec")
      ->check(FileNameGiven())
      ->excludes("--replay")
      ->excludes(Steps)
      ->excludes(Place)
      ->excludes(Holds);
  AddSceneOption(App, Options.SceneFile);
  // A ghost is a car drawn beside the driven one: there is nothing to draw.
  App.add_option_function<std::string>(
         "--ghost",
         [](const std::string&) {
           throw CLI::ValidationError(
               "--ghost", "ghosts are raced in car's window; carsim has none: run the ghost's "
                          "drive itself with --replay FILE (--until STEP for its pose at a step)");
         },
         "refused: ghosts are car's")
      ->type_name("FILE");
  App.add_option("--write-scene", Options.WriteSceneFile,
                 "write the scene in use (the built-in one without --scene) as a scene file "
                 "to FILE and end")
      ->type_name("FILE")
      ->check(FileNameGiven());
}

}  // namespace

int ParseSimOptions(const std::vector<std::string>& Args, TSimOptions& Options, std::FILE* Out,
                    std::FILE* Err) {
  CLI::App App("", "carsim");
  DescribeSimOptions(App, Options);
  return ParseCommandLine(App, Args, Out, Err);
}

int SimUsageError(const std::string& Why, std::FILE* Err) {
  TSimOptions Options;
  CLI::App App("", "carsim");
  DescribeSimOptions(App, Options);
  std::fprintf(Err, "carsim: %s\n%s", Why.c_str(), App.help().c_str());
  return 2;
}

TSimulator::TSimulator(std::unique_ptr<TGenericMediaManager> Media) {
  Prog.Prepare(std::move(Media));
}

TSimulator::TSimulator(const TScene& Scene, std::unique_ptr<TGenericMediaManager> Media,
                       std::unique_ptr<TWorld> Built) {
  Prog.Scene = Scene;
  Prog.Prepare(std::move(Media), std::move(Built));
}

void TSimulator::Hold(unsigned Keys) { Prog.Controls.Keys = Keys; }

void TSimulator::Step() {
  // The controls of the frame that ended with the previous step.
  Prog.ApplyControls();
  Prog.PhysicsStep();
}

void TSimulator::PlaybackStep() {
  Prog.PlayRecordedChange();
  Step();
}

TPose Replay(TSimulator& Sim, const TRecording& Recording) {
  Sim.Prog.Playback = &Recording;
  while (!Sim.Prog.PlaybackDone()) Sim.PlaybackStep();
  Sim.Prog.PlayRecordedChange();  // what was done after the last step
  Sim.Prog.Playback = nullptr;
  return PoseOf(Sim.Prog.World->Car->ChassisBody);
}

const TOdeCar& TSimulator::CarAt(int Index) const {
  return Index == 0 ? *Prog.World->Car : *Prog.World->OtherCars.at(size_t(Index - 1));
}

void WriteHeader(std::FILE* Out) { std::fputs("step,x,y,z,vx,vy,vz,fx,fy,fz,ux,uy,uz\n", Out); }

void WriteRow(std::FILE* Out, int64_t Step, const TOdeCar& Car) {
  const dReal* P = dBodyGetPosition(Car.ChassisBody);
  const dReal* V = dBodyGetLinearVel(Car.ChassisBody);
  const dReal* R = dBodyGetRotation(Car.ChassisBody);
  std::fprintf(Out, "%lld,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f\n", (long long)Step,
               P[0], P[1], P[2], V[0], V[1], V[2], R[2], R[6], R[10], R[1], R[5], R[9]);
}
