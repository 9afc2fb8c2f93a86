// The scenes of many boxes the scale benchmarks run, and their files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "car/scene.h"
#include "car/scenefile.h"

// A scene of Count things (at most the 10,000 a scene file holds): the
// ground, the driven car at the built-in scene's start, and Count - 2
// boxes of the built-in scene's kind (sides 4, mass 0.05) on a square grid
// 6 apart, made 0.5 above the ground so that they fall onto it; each comes
// to rest on its own.
inline TScene BoxGrid(int Count) {
  TScene Scene = BuiltInScene();
  std::vector<TThing> Things;
  for (const TThing& T : Scene.Things)
    if (T.Kind == tkGround || T.Driven) Things.push_back(T);
  TThing Box = *std::find_if(Scene.Things.begin(), Scene.Things.end(),
                             [](const TThing& T) { return T.Kind == tkBox; });
  const int Boxes = Count - int(Things.size());
  const int Side = int(std::ceil(std::sqrt(double(Boxes))));
  for (int I = 0; I < Boxes; ++I) {
    Box.Place[0] = 20 + 6 * (I % Side);
    Box.Place[1] = 2.5;
    Box.Place[2] = 20 + 6 * (I / Side);
    Things.push_back(Box);
  }
  Scene.Things = Things;
  Scene.DrawOrder.clear();
  return Scene;
}

// BoxGrid(Count) written as a scene file in a scratch folder of its own,
// removed with it.
class TBoxSceneFile {
 public:
  explicit TBoxSceneFile(int Count) {
    char Name[] = "/tmp/car-boxes-XXXXXX";
    if (!mkdtemp(Name)) std::abort();
    Folder = Name;
    Path = Folder + "/boxes-" + std::to_string(Count) + ".xml";
    WriteSceneFile(BoxGrid(Count), Path);
  }
  TBoxSceneFile(const TBoxSceneFile&) = delete;
  TBoxSceneFile& operator=(const TBoxSceneFile&) = delete;
  ~TBoxSceneFile() {
    std::remove(Path.c_str());
    rmdir(Folder.c_str());
  }

  std::string Folder, Path;
};
