/*
 * Runs the scene for a set number of physics steps and prints one car's motion as CSV. RunCarsim
 * parses the arguments, builds a TSimulator, places the driven car if asked, and then for each
 * step merges the scheduled holds into one key mask. Hold turns changes of that mask into key
 * events and must come before Step, which applies the controls and then advances the world. Rows
 * go to stdout and messages to stderr; the map is drawn only in builds with CARSIM_MAP.
 */
#include "tools/carsim/sim.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#ifdef CARSIM_MAP
#include "tools/carsim/map.h"
#endif


// Printed after an argument error. The options and limits repeat those in ParseSimOptions, and the
// last line repeats WriteHeader's columns, so they must change together.
const char* const CarsimUsage =
    "usage: carsim [--steps N] [--every K] [--car I] [--place X,Z,DEG[,ROLL]] "
    "[--hold KEYS:FROM:TO]... [--map FILE.png]\n"
    "  --steps N          physics steps to run (default 1000)\n"
    "  --every K          print every K-th step and the last (default 1)\n"
    "  --car I            0 the driven car (default), 1 to 4 the other cars\n"
    "  --place X,Z,DEG[,ROLL]  put the driven car at (X, 6, Z), turned DEG degrees\n"
    "                     from +Z towards +X and ROLL degrees about its own\n"
    "                     forward axis (180: on its roof), before the first step\n"
    "  --hold KEYS:FROM:TO  hold KEYS (up, down, left, right, tab joined by +)\n"
    "                     from step FROM up to but not including step TO\n"
    "  --map FILE.png     draw the scene from above with the followed car's path\n"
    "Reads the meshes from obj/ in the current directory; writes CSV:\n"
    "step,x,y,z,vx,vy,vz,fx,fy,fz,ux,uy,uz\n";

namespace {

// A whole decimal integer in [Low, High], nothing else.
bool ParseInt(const std::string& Text, int Low, int High, int& Value) {
  // strtol would skip a leading space and accept a plus sign, so both are refused first. A minus
  // sign passes and is left to the range check.
  if (Text.empty() || Text[0] == ' ' || Text[0] == '+') return false;
  errno = 0;
  char* End = nullptr;
  const long Number = std::strtol(Text.c_str(), &End, 10);
  // Catches overflow, trailing characters as in "12x", and numbers out of range. Value is written
  // only after this, so a failure leaves it alone.
  if (errno != 0 || *End != '\0' || Number < Low || Number > High) return false;
  Value = int(Number);
  return true;
}

// A finite real in C notation ("." whatever the locale).
bool ParseReal(const std::string& Text, double& Value) {
  if (Text.empty() || Text[0] == ' ') return false;
  try {
    size_t Used = 0;
    // Throws when there is no number or it does not fit a double; "inf" and "nan" do parse and are
    // stopped by the check below. Value may already be overwritten when the result is false.
    Value = std::stod(Text, &Used);
    if (Used != Text.size() || !std::isfinite(Value)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // std::stod follows the C locale, which this program never changes.
  return true;
}

// Keeps empty parts, so "a,,b" gives three and an empty text gives one. Callers can therefore
// check the count and let their parsers refuse the empty ones.
std::vector<std::string> Split(const std::string& Text, char Separator) {
  std::vector<std::string> Parts(1);
  for (char C : Text) {
    if (C == Separator)
      Parts.emplace_back();
    else
      Parts.back() += C;
  }
  return Parts;
}

// Ties an option's key name to its mask bit and its SDL key, for ParseKeys and Hold alike. No Bit
// may be 0, which ParseKeys takes to mean an unknown name.
const struct {
  const char* Name;
  unsigned Bit;
  SDLKey Key;
} KeyNames[] = {{"up", hkUp, SDLK_UP},
                {"down", hkDown, SDLK_DOWN},
                {"left", hkLeft, SDLK_LEFT},
                {"right", hkRight, SDLK_RIGHT},
                {"tab", hkTab, SDLK_TAB}};

SDL_KeyboardEvent KeyEvent(Uint8 Type, SDLKey Key) {
  SDL_KeyboardEvent Event{};
  Event.type = Type;
  Event.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  Event.keysym.sym = Key;
  return Event;
}

// Turns a point or vector by R (row-major 3 x 4).
void Turn(const dMatrix3 R, const dReal In[3], dReal Out[3]) {
  // Out must not be the same array as In, because each row reads all of In after earlier rows have
  // been written.
  for (int Row = 0; Row < 3; ++Row)
    Out[Row] = R[4 * Row] * In[0] + R[4 * Row + 1] * In[1] + R[4 * Row + 2] * In[2];
}

}  // namespace

bool ParseKeys(const std::string& Text, unsigned& Keys) {
  // Bits are joined with OR, so "up+left" gives 1 | 4 = 5 and a repeated name changes nothing. On
  // failure Keys may hold the names read so far.
  Keys = 0;
  for (const std::string& Name : Split(Text, '+')) {
    unsigned Bit = 0;
    for (const auto& K : KeyNames)
      if (Name == K.Name) Bit = K.Bit;
    if (Bit == 0) return false;
    Keys |= Bit;
  }
  return true;
}

bool ParseSimOptions(const std::vector<std::string>& Args, TSimOptions& Options,
                     std::string& Error) {
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string& Option = Args[I];
    // Checked before looking for a value, so that a misspelt last argument is reported as unknown
    // and not as lacking a value.
    if (Option != "--steps" && Option != "--every" && Option != "--car" &&
        Option != "--place" && Option != "--hold" && Option != "--map") {
      Error = "unknown argument \"" + Option + "\"";
      return false;
    }
    if (I + 1 >= Args.size()) {
      Error = Option + " needs a value";
      return false;
    }
    // Steps over the value, so the loop sees only options. Whatever follows an option is its
    // value, even if it begins with dashes.
    const std::string& Value = Args[++I];
    if (Option == "--steps") {
      if (!ParseInt(Value, 1, 100000000, Options.Steps)) {
        Error = "--steps needs a whole number of at least 1, not \"" + Value + "\"";
        return false;
      }
    } else if (Option == "--every") {
      if (!ParseInt(Value, 1, 100000000, Options.Every)) {
        Error = "--every needs a whole number of at least 1, not \"" + Value + "\"";
        return false;
      }
    } else if (Option == "--car") {
      if (!ParseInt(Value, 0, 4, Options.CarIndex)) {
        Error = "--car needs 0 to 4, not \"" + Value + "\"";
        return false;
      }
    } else if (Option == "--place") {
      const std::vector<std::string> Parts = Split(Value, ',');
      if ((Parts.size() != 3 && Parts.size() != 4) || !ParseReal(Parts[0], Options.PlaceX) ||
          !ParseReal(Parts[1], Options.PlaceZ) || !ParseReal(Parts[2], Options.PlaceDegrees) ||
          (Parts.size() == 4 && !ParseReal(Parts[3], Options.PlaceRoll))) {
        Error = "--place needs X,Z,DEG or X,Z,DEG,ROLL, not \"" + Value + "\"";
        return false;
      }
      Options.Place = true;
    } else if (Option == "--map") {
      Options.MapFile = Value;
    } else {
      // Only --hold is left here, as unknown options were refused above. FROM equal to TO is
      // accepted and holds nothing. Repeated --hold options add up, whereas a later --steps or
      // --map replaces the earlier one.
      const std::vector<std::string> Parts = Split(Value, ':');
      THold Hold;
      if (Parts.size() != 3 || !ParseKeys(Parts[0], Hold.Keys) ||
          !ParseInt(Parts[1], 1, 100000000, Hold.From) ||
          !ParseInt(Parts[2], 1, 100000000, Hold.To) || Hold.To < Hold.From) {
        Error = "--hold needs KEYS:FROM:TO with keys up, down, left, right, tab joined by +"
                " and 1 <= FROM <= TO, not \"" + Value + "\"";
        return false;
      }
      Options.Holds.push_back(Hold);
    }
  }
  return true;
}

void PlaceCar(TOdeCar& Car, dReal X, dReal Y, dReal Z, dReal Degrees, dReal RollDegrees) {
  // Turning about the world's vertical, then rolling about the car's own
  // forward axis, is the roll about local +Z followed by the turn.
  dMatrix3 Heading, Roll, R;
  // A positive angle about +Y takes +Z towards +X: 90 degrees turns (0, 0, 1) into (1, 0, 0).
  dRFromAxisAndAngle(Heading, 0, 1, 0, Degrees * M_PI / 180);
  dRFromAxisAndAngle(Roll, 0, 0, 1, RollDegrees * M_PI / 180);
  dMultiply0_333(R, Heading, Roll);
  const dReal* Centre = dBodyGetPosition(Car.ChassisBody);
  // A copy, because Centre points into the body and the chassis is the first to move. Read through
  // the pointer, the wheels' offsets would be measured from the new place.
  const dReal Old[3] = {Centre[0], Centre[1], Centre[2]};
  for (dBodyID Body : {Car.ChassisBody, Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4}) {
    const dReal* P = dBodyGetPosition(Body);
    const dReal Offset[3] = {P[0] - Old[0], P[1] - Old[1], P[2] - Old[2]};
    dReal Moved[3];
    Turn(R, Offset, Moved);
    dBodySetPosition(Body, X + Moved[0], Y + Moved[1], Z + Moved[2]);
    dMatrix3 Attitude;
    // R multiplies from the left, as it turns about world axes; each body's own attitude, such as
    // a wheel's, is kept beneath it.
    dMultiply0_333(Attitude, R, dBodyGetRotation(Body));
    dBodySetRotation(Body, Attitude);
    dReal V[3];
    Turn(R, dBodyGetLinearVel(Body), V);
    dBodySetLinearVel(Body, V[0], V[1], V[2]);
    Turn(R, dBodyGetAngularVel(Body), V);
    dBodySetAngularVel(Body, V[0], V[1], V[2]);
  }
}

TSimulator::TSimulator(std::unique_ptr<TGenericMediaManager> Media) {
  // The media manager goes in before LoadMeshes, and the meshes are loaded before the scene is
  // built.
  Prog.MediaManager = std::move(Media);
  Prog.CameraPos = TVector{0, 2200, -25};
  Prog.CarSkin = 4;
  Prog.LoadMeshes();
  Prog.BuildScene();
}

// Sends events only for keys that change, so a key held for 100 steps gives one key down. Going
// from up (1) to up and left (5) presses left alone.
void TSimulator::Hold(unsigned Keys) {
  for (const auto& K : KeyNames) {
    const bool Was = Held & K.Bit, Is = Keys & K.Bit;
    if (Is && !Was) Prog.HandleKeyDown(KeyEvent(SDL_KEYDOWN, K.Key));
    if (Was && !Is) Prog.HandleKeyUp(KeyEvent(SDL_KEYUP, K.Key));
  }
  Held = Keys;
}

void TSimulator::Step() {
  // The controls of the frame that ended with the previous step.
  Prog.ApplyControls();
  Prog.PhysicsStep();
}

// Index 1 is OtherCars[0]. An index beyond the cars throws from at(), and so does a negative one,
// which becomes a huge size_t.
const TOdeCar& TSimulator::CarAt(int Index) const {
  return Index == 0 ? *Prog.Car : *Prog.OtherCars.at(size_t(Index - 1));
}

void WriteHeader(std::FILE* Out) { std::fputs("step,x,y,z,vx,vy,vz,fx,fy,fz,ux,uy,uz\n", Out); }

// The axes are columns of the row-major rotation: R[2], R[6], R[10] is local +Z in world terms and
// R[1], R[5], R[9] local +Y. A car with no rotation ends its row in 0,0,1,0,1,0.
void WriteRow(std::FILE* Out, int Step, const TOdeCar& Car) {
  const dReal* P = dBodyGetPosition(Car.ChassisBody);
  const dReal* V = dBodyGetLinearVel(Car.ChassisBody);
  const dReal* R = dBodyGetRotation(Car.ChassisBody);
  std::fprintf(Out, "%d,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f\n", Step,
               P[0], P[1], P[2], V[0], V[1], V[2], R[2], R[6], R[10], R[1], R[5], R[9]);
}

// Returns 2 for bad arguments, 1 when building, drawing or output fails, and 0 otherwise.
int RunCarsim(const std::vector<std::string>& Args) {
  TSimOptions Options;
  std::string Error;
  if (!ParseSimOptions(Args, Options, Error)) {
    std::fprintf(stderr, "carsim: %s\n%s", Error.c_str(), CarsimUsage);
    return 2;
  }
  std::unique_ptr<TSimulator> Sim;
  try {
    Sim = std::make_unique<TSimulator>();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "carsim: %s\n", E.what());
    return 1;
  }
  // Done before the map takes its first path point, so the path starts where the car was put. It
  // is the driven car that moves, whichever car --car follows.
  if (Options.Place)
    PlaceCar(*Sim->Prog.Car, Options.PlaceX, 6, Options.PlaceZ, Options.PlaceDegrees,
             Options.PlaceRoll);
  WriteHeader(stdout);
  const TOdeCar& Watched = Sim->CarAt(Options.CarIndex);
  std::unique_ptr<TSceneMap> Map;
  if (!Options.MapFile.empty()) {
#ifdef CARSIM_MAP
    Map = std::make_unique<TSceneMap>(Sim->Prog);
    Map->AddPathPoint(dBodyGetPosition(Watched.ChassisBody));
#else
    std::fprintf(stderr, "carsim: built without cairo, cannot draw \"%s\"\n", Options.MapFile.c_str());
    return 1;
#endif
  }
  // Counts from 1, like FROM and TO in the holds.
  for (int Step = 1; Step <= Options.Steps; ++Step) {
    unsigned Keys = 0;
    // Overlapping holds combine: with up:1:10 and left:5:8, steps 5 to 7 hold both keys and step 8
    // only up.
    for (const THold& Hold : Options.Holds)
      if (Hold.From <= Step && Step < Hold.To) Keys |= Hold.Keys;
    Sim->Hold(Keys);
    Sim->Step();
    // With 10 steps and Every 3 this prints 3, 6, 9 and 10. A last step that is also a multiple
    // still gives one row.
    if (Step % Options.Every == 0 || Step == Options.Steps) WriteRow(stdout, Step, Watched);
#ifdef CARSIM_MAP
    // Every step adds a point, whatever Every is, so the line is as fine with sparse rows.
    if (Map) Map->AddPathPoint(dBodyGetPosition(Watched.ChassisBody));
#endif
  }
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
  // Output is buffered, so a failed write, for instance to a full disk, may show up only at this
  // flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
