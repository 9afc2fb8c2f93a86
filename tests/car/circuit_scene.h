// The second course, a circuit, as data: the scene a course file of it
// holds. The coordinates its drives aim at are named here too.
#pragma once

#include "car/scene.h"

TScene CircuitScene();

namespace circuit {
// The driven car starts on the west road facing +Z; the road leads into the
// first loop, whose exit lane runs on, shifted towards +X, over the bump.
constexpr dReal StartX = -64, StartZ = -100;
constexpr dReal Loop1MouthZ = -10, Loop1ExitX = -52;
constexpr dReal BumpZ = 60;
// The east lane runs along -Z: the jump, then the second loop, whose exit
// lane leads into the slalom.
constexpr dReal EastX = 64, RampZ[2] = {45, 18};
constexpr dReal Loop2MouthZ = -15, Loop2ExitX = 52;
constexpr dReal SlalomZ[3] = {-80, -100, -120};
}  // namespace circuit
