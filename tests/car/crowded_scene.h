// The built-in scene crowded with more of its own things: copies of every
// kind it has (other cars, ramps, boxes, balls, obstacles, road pieces,
// loops, or the kinds named in Names) laid out in turn on a grid beside it,
// until it holds Count things. It reads the built-in scene's meshes and
// textures only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "car/scene.h"

inline TScene CrowdedScene(size_t Count,
                           const std::vector<std::string>& Names = {"other car", "ramp", "box",
                                                                    "ball", "obstacle", "road",
                                                                    "loop"}) {
  TScene Scene = BuiltInScene();
  // One of each kind to copy, in the order they are laid out.
  std::vector<TThing> Kinds;
  for (const std::string& Name : Names)
    for (const TThing& T : Scene.Things)
      if (T.Name == Name) {
        Kinds.push_back(T);
        break;
      }
  // Cells of 50 by 50 from x = 200 on, 100 to a row, clear of the built-in
  // things; the road pieces are 40 long.
  for (size_t I = 0; Scene.Things.size() < Count; ++I) {
    TThing T = Kinds[I % Kinds.size()];
    T.Place[0] = 200 + 50 * dReal(I % 100);
    T.Place[2] = 50 * dReal(I / 100);
    Scene.Things.push_back(T);
  }
  // Drawn in the order made, after the built-in things in theirs.
  for (size_t I = BuiltInScene().Things.size(); I < Scene.Things.size(); ++I)
    Scene.DrawOrder.push_back(I);
  return Scene;
}
