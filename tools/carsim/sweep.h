// Lines driven from one place of a scene: the driven car put there, moved
// sideways and turned, the holds run in a world of its own, and where it
// ended. Many lines at once run in worker processes.
#pragma once

#include <string>
#include <vector>

#include "car/scene.h"
#include "car/sim.h"
#include "media/mediamanagerunit.h"

// How a line ended, from the best on a race to the least said.
enum TLineEnd { leFinished, lePassedGate, leFell, leOnItsRoof, leStopped, leMoving };

// Below this speed at the end a car has stopped.
constexpr double StoppedSpeed = 0.25;

struct TLineResult {
  TLineEnd End = leMoving;
  // On a race: the number of the gate furthest along the race's order that
  // the line passed, counting from the race's first gate when the line
  // starts at the race's start, else from the first gate it passed; 0: none.
  int Gate = 0;
  double X = 0, Z = 0;  // the chassis at the end
  // X and Z of the chassis at the start and after every step, when kept.
  std::vector<double> Path;
};

// "passed gate 3", "finished", "stopped", "on its roof", "fell", "moving".
std::string ResultText(const TLineResult& Result);
// The same without the gate's number, as the CSV's result column has it.
const char* EndName(TLineEnd End);

struct TSweep {
  const TScene* Scene = nullptr;
  TGenericMediaManager* Media = nullptr;  // loaded before the workers start
  TPlace Place;
  std::vector<THold> Holds;
  int Steps = 0;
  bool KeepPaths = false;
};

// One line: the car at Sweep's place moved Offset to the right of its
// heading (to the left when below 0) and turned Heading degrees more.
TLineResult DriveLine(const TSweep& Sweep, double Offset, double Heading);

// Every offset with every heading, offsets outermost: the lines shared out
// among Jobs worker processes (none with one job), the results in the
// lines' order whatever Jobs is. Throws TError when a line or a worker fails.
std::vector<TLineResult> DriveLines(const TSweep& Sweep, const std::vector<double>& Offsets,
                                    const std::vector<double>& Headings, int Jobs);
