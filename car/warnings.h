// What looks wrong in a scene that plays: things standing in one another
// at the start, places a car cannot stand at, things below the ground,
// turns that look like radians, gates facing away from the race, media
// missing from a course's own folder. Each is a warning, never an error:
// the scene plays as it is.
#pragma once

#include <string>
#include <vector>

#include "car/startup.h"

// A place higher than this above what is under it drops the car.
constexpr double HighestDrop = 10.0;

// The warnings of Start's scene, each a line "FILE: warning: ..." without
// its newline, in a world built for them from Media, which must hold the
// scene's meshes. None for the built-in scene.
std::vector<std::string> SceneWarnings(const TStart& Start, TGenericMediaManager& Media);
