// A top view of the scene, with a car's path over it, written as a PNG.
#pragma once

#include <string>
#include <vector>

#include "car/scene.h"
#include "car/world.h"

// The picture's size in pixels: the map on the left, the legend on the right.
constexpr int MapWidth = 1000;
constexpr int MapHeight = 1400;

// A point on the ground: world X and Z.
struct TMapPoint {
  double X = 0, Z = 0;
};

class TSceneMap {
 public:
  // The shapes of World's things where they are now, taken from its geoms:
  // build the map before the first step to show the scene as built.
  explicit TSceneMap(const TWorld& World);

  // Appends a point to the followed car's path; the first is its start.
  void AddPathPoint(const dReal* Position);
  // Writes the picture to File, which must be new, empty or an earlier PNG:
  // anything else (a FIFO, folder or device among them) is left untouched.
  // Throws TError naming File and why when it is refused or writing fails.
  void Write(const std::string& File) const;

  // A filled outline seen from above, or a disc when Radius is set, in the
  // colour of its thing's kind.
  struct TShape {
    TThingKind Kind;
    std::vector<TMapPoint> Outline;
    double Radius = 0;
  };
  std::vector<TShape> Shapes;
  // The things' names written beside them, one for each group of things
  // of one name that lie together (a name that is only its kind's says
  // nothing the legend does not).
  struct TLabel {
    std::string Name;
    double MinX, MaxX, MinZ, MaxZ;
  };
  std::vector<TLabel> Labels;
  std::vector<TMapPoint> Path;
  // Paths of many runs drawn over each other in their order, each in its
  // own colour, which the legend names by Legend (the first path of each
  // name gives its colour), the last drawn named first.
  struct TLine {
    std::vector<TMapPoint> Points;
    double R, G, B;
    std::string Legend;
  };
  std::vector<TLine> Lines;
};
