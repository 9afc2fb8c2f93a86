// Each kind of thing described once: its element in scene files with the
// attributes it reads, checks and writes, how it is built into the world,
// how it is drawn and how the map shows it. The scene file reader and
// writer, the world, the renderer and carsim's map walk this table, so a
// new kind is a row here plus its own build and draw code.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "car/scene.h"

class TWorld;
class TFrame;
struct TMadeThing;
struct TFacet;

// How the map shows a thing seen from above.
enum TMapShape {
  msPlane,     // the drawn floor's square
  msOutline,   // the outline of its box geom (a car's chassis)
  msDisc,      // its sphere geom
  msTriangles, // every triangle of its tri-mesh geom
  msGate       // a bar across where a race's gate stands
};

struct TMapLook {
  double R, G, B;
  const char* Legend;  // what the legend calls the kind
  TMapShape Shape;
  int Layer;           // lower layers are drawn first
};

// Makes Thing in World and says in Made what it made.
using TBuild = void (*)(TWorld& World, const TThing& Thing, TMadeThing& Made);
// Draws Thing as Made left it, with Frame's media and textures.
using TDraw = void (*)(TFrame& Frame, const TThing& Thing, const TMadeThing& Made);

class TKind {
 public:
  TKind(const char* Element, std::vector<const TFacet*> Facets, TBuild Build, TDraw Draw,
        TMapLook Map)
      : Element(Element), Facets(std::move(Facets)), Build(Build), Draw(Draw), Map(Map) {}

  // The element in scene files, and a thing's name when the file gives none.
  const char* Element;
  // The attributes of the element, in the order they are written.
  std::vector<const TFacet*> Facets;
  TBuild Build;
  TDraw Draw;
  TMapLook Map;

  bool Reads(const TFacet& Facet) const;
};

const TKind& KindOf(TThingKind Kind);
// The kind whose element is Name; false when there is none.
bool KindOfElement(std::string_view Name, TThingKind& Kind);
