// The scenes of many boxes the scale benchmarks run.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "car/scene.h"

// Scenes of many boxes: the ground, the driven car at the built-in scene's
// start, and Count boxes of the built-in scene's kind (sides 4, mass 0.05)
// on a square grid 6 apart, made 0.5 above the ground so that they fall
// onto it; each comes to rest on its own.
inline TScene BoxGrid(int Count) {
  TScene Scene = BuiltInScene();
  std::vector<TThing> Things;
  for (const TThing& T : Scene.Things)
    if (T.Kind == tkGround || T.Driven) Things.push_back(T);
  TThing Box = *std::find_if(Scene.Things.begin(), Scene.Things.end(),
                             [](const TThing& T) { return T.Kind == tkBox; });
  const int Side = int(std::ceil(std::sqrt(double(Count))));
  for (int I = 0; I < Count; ++I) {
    Box.Place[0] = 20 + 6 * (I % Side);
    Box.Place[1] = 2.5;
    Box.Place[2] = 20 + 6 * (I / Side);
    Things.push_back(Box);
  }
  Scene.Things = Things;
  Scene.DrawOrder.clear();
  return Scene;
}
