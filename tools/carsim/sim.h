// A headless run of the scene: fixed physics steps, keys held by schedule.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "car/car.h"

// Keys a schedule can hold, as bits.
enum THeldKey : unsigned { hkUp = 1, hkDown = 2, hkLeft = 4, hkRight = 8, hkTab = 16 };

// Keys held from step From up to but not including step To (1-based).
struct THold {
  unsigned Keys = 0;
  int From = 0;
  int To = 0;
};

struct TSimOptions {
  int Steps = 1000;
  int Every = 1;
  int CarIndex = 0;  // 0 the driven car, 1 to 4 the other cars
  bool Place = false;
  double PlaceX = 0, PlaceZ = 0, PlaceDegrees = 0, PlaceRoll = 0;
  std::vector<THold> Holds;
  std::string MapFile;  // empty: no map
};

extern const char* const CarsimUsage;

// False with a message in Error when the arguments (without the program
// name) are not valid.
bool ParseSimOptions(const std::vector<std::string>& Args, TSimOptions& Options,
                     std::string& Error);

// The keys of a "up+left" list as bits; false for an empty or unknown name.
bool ParseKeys(const std::string& Text, unsigned& Keys);

// Moves the car rigidly, chassis and wheels together, so that its chassis
// centre is at (X, Y, Z), turned Degrees about the vertical axis from +Z
// towards +X and then RollDegrees about its own forward axis (180 puts it on
// its roof), relative to its pose when built. Velocities turn with it.
void PlaceCar(TOdeCar& Car, dReal X, dReal Y, dReal Z, dReal Degrees, dReal RollDegrees = 0);

// The scene of the program, loaded from obj/ unless a media manager is given.
class TSimulator {
 public:
  explicit TSimulator(std::unique_ptr<TGenericMediaManager> Media = nullptr);

  // Sets the held keys through the key handlers, as key events would.
  void Hold(unsigned Keys);
  // One frame of one step: the held keys reach the controls, then the
  // world advances one physics step.
  void Step();
  // 0 the driven car, 1 to 4 the other cars.
  const TOdeCar& CarAt(int Index) const;

  TProg Prog;

 private:
  unsigned Held = 0;
};

// The CSV header and one row: step, chassis position, velocity, forward
// (local +Z) and up (local +Y) axes.
void WriteHeader(std::FILE* Out);
void WriteRow(std::FILE* Out, int Step, const TOdeCar& Car);

// The whole program; returns the exit status.
int RunCarsim(const std::vector<std::string>& Args);
