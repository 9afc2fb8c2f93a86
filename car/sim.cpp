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
  // The empty text must go here: strtol would stop at once on its '\0' with 0, and it would pass
  // as the number 0.
  if (Text.empty() || Text[0] == ' ' || Text[0] == '+') return false;
  // strtol sets errno on overflow but never clears it, so an older error would otherwise refuse a
  // good number.
  errno = 0;
  char* End = nullptr;
  const long Number = std::strtol(Text.c_str(), &End, 10);
  if (errno != 0 || *End != '\0' || Number < Low || Number > High) return false;
  Value = int(Number);
  return true;
}

// Takes a whole number from Low to High; says what it needs otherwise.
CLI::Validator WholeNumber(int Low, int High) {
  // CLI11 takes an empty string from a validator as acceptance and any other as the error message.
  // The lambda copies Low and High because it outlives this call.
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
    // stod stops quietly at the first character it can't use, so "1.5x" is caught by Used being 3
    // of 4. It also reads "inf" and "nan", which isfinite refuses.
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
  // Roll is 0 when only three parts came. Place is set last, so a refused text may leave some
  // coordinates changed but never turns the placement on.
  Options.PlaceRoll = Roll;
  Options.Place = true;
  return true;
}

// KEYS:FROM:TO with 1 <= FROM <= TO.
bool ParseHold(const std::string& Text, THold& Hold) {
  // FROM equal to TO passes; as TO is not included, such a hold covers no step.
  const std::vector<std::string> Parts = Split(Text, ':');
  return Parts.size() == 3 && ParseKeys(Parts[0], Hold.Keys) &&
         ParseInt(Parts[1], 1, 100000000, Hold.From) && ParseInt(Parts[2], 1, 100000000, Hold.To) &&
         Hold.From <= Hold.To;
}

// How many values Range has; above MaxSweepLines is as good as infinite.
double RangeCount(const TSweepRange& Range) {
  // A hair of slack, so that 0:1:0.1 ends on 1.
  return std::floor((Range.To - Range.From) / Range.Step + 1e-9) + 1;
}

// A:B:STEP with A <= B and STEP above 0, or one number A.
bool ParseRange(const std::string& Text, TSweepRange& Range) {
  const std::vector<std::string> Parts = Split(Text, ':');
  if (Parts.size() == 1 && ParseReal(Parts[0], Range.From)) {
    Range.To = Range.From, Range.Step = 1;
    return true;
  }
  return Parts.size() == 3 && ParseReal(Parts[0], Range.From) && ParseReal(Parts[1], Range.To) &&
         ParseReal(Parts[2], Range.Step) && Range.Step > 0 && Range.From <= Range.To;
}

CLI::Option* AddRangeOption(CLI::App& App, const std::string& Name, TSweepRange& Range,
                            const std::string& Help) {
  return App
      .add_option_function<std::string>(
          Name,
          [&Range, Name](const std::string& Text) {
            if (!ParseRange(Text, Range))
              throw CLI::ValidationError(Name, "needs A:B:STEP with A <= B and STEP above 0, or one "
                                               "number, not \"" + Text + "\"");
            if (RangeCount(Range) > double(MaxSweepLines))
              throw CLI::ValidationError(Name, "\"" + Text + "\" gives more than " +
                                                   std::to_string(MaxSweepLines) + " values");
          },
          Help)
      ->type_name("A:B:STEP");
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
  CLI::Option* Sweep =
      App.add_option("--sweep", Options.SweepPlace,
                     "drive one line for each offset and heading from the scene's place PLACE "
                     "(its name, or its number from 1), each in a world of its own with the "
                     "holds for --steps steps, and write where each ended as a table: passed "
                     "gate K (on a race: the furthest gate along its order, from its first gate "
                     "at the race's start, else from the first gate the line passed), finished (the race), stopped, on its roof (at "
                     "rest), fell (below the lowest ground), or moving; with --map every line's "
                     "path in the colour of its result")
          ->type_name("PLACE")
          ->check(CLI::Validator(
              [](std::string& Text) { return Text.empty() ? std::string("the place is empty") : std::string(); },
              "", ""))
          ->excludes("--replay")
          ->excludes("--verify")
          ->excludes("--write-scene")
          ->excludes(Place)
          ->excludes("--car")
          ->excludes("--every");
  AddRangeOption(App, "--offsets", Options.Offsets,
                 "with --sweep: the car moved this far to the right of the place's heading (to "
                 "the left when below 0), from A to B by STEP; default 0")
      ->needs(Sweep);
  AddRangeOption(App, "--headings", Options.Headings,
                 "with --sweep: degrees added to the place's heading, from A to B by STEP; "
                 "default 0")
      ->needs(Sweep);
  App.add_option("-j,--jobs", Options.Jobs,
                 "with --sweep: lines driven at once, by as many worker processes (1: in "
                 "carsim's own); default one for each core")
      ->check(WholeNumber(1, 1024))
      ->type_name("N")
      ->needs(Sweep);
  App.add_flag("--csv", Options.Csv,
               "with --sweep: write the lines as CSV, offset,heading,result,gate,x,z")
      ->needs(Sweep);
  App.final_callback([&Options] {
    if (Options.SweepPlace.empty()) return;
    if (Options.Steps == 0) throw CLI::ValidationError("--sweep", "needs --steps above 0");
    const double Lines = RangeCount(Options.Offsets) * RangeCount(Options.Headings);
    if (Lines > double(MaxSweepLines))
      throw CLI::ValidationError("--sweep", std::to_string(size_t(Lines)) + " lines (offsets times "
                                            "headings) are more than the " +
                                            std::to_string(MaxSweepLines) + " a sweep drives");
  });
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

std::vector<double> RangeValues(const TSweepRange& Range) {
  std::vector<double> Values;
  const size_t Count = size_t(RangeCount(Range));
  for (size_t I = 0; I < Count; ++I) Values.push_back(Range.From + double(I) * Range.Step);
  return Values;
}

unsigned HeldKeys(const std::vector<THold>& Holds, int64_t Step) {
  unsigned Keys = 0;
  for (const THold& Hold : Holds)
    if (Hold.From <= Step && Step < Hold.To) Keys |= Hold.Keys;
  return Keys;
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

// The recorded change goes in before the step, so that the step already runs under it.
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

// The column names must stay in the order in which WriteRow prints its values.
void WriteHeader(std::FILE* Out) { std::fputs("step,x,y,z,vx,vy,vz,fx,fy,fz,ux,uy,uz\n", Out); }

void WriteRow(std::FILE* Out, int64_t Step, const TOdeCar& Car) {
  const dReal* P = dBodyGetPosition(Car.ChassisBody);
  const dReal* V = dBodyGetLinearVel(Car.ChassisBody);
  // ODE stores the rotation as three rows of four, the fourth being padding. A body axis is
  // therefore a column: elements 2, 6, 10 are its z axis, forward, and 1, 5, 9 its y axis, up. An
  // unturned car prints 0,0,1 and 0,1,0.
  const dReal* R = dBodyGetRotation(Car.ChassisBody);
  std::fprintf(Out, "%lld,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f\n", (long long)Step,
               P[0], P[1], P[2], V[0], V[1], V[2], R[2], R[6], R[10], R[1], R[5], R[9]);
}
