#include "car/kinds.h"

#include <algorithm>
#include <iterator>

#include "car/facets.h"
#include "car/render.h"
#include "car/world.h"

namespace {

// Indexed by TThingKind: a kind without its row, or a row too many, fails
// the build. Made on first use, so that no other unit's start-up finds it
// unmade.
const TKind* Kinds() {
  static const TKind Table[] = {
      {"ground",
       {&NameFacet, &HeightFacet, &TextureFacet},
       BuildGround,
       DrawGroundThing,
       {0.85, 0.87, 0.90, "floor", msPlane, 0}},
      {"car",
       {&NameFacet, &PlaceFacet, &DrivenFacet, &WheelsFacet, &TextureFacet},
       BuildCar,
       DrawCarThing,
       {0.20, 0.35, 0.85, "cars", msOutline, 5}},
      {"box",
       {&NameFacet, &PlaceFacet, &SizeFacet, &MassFacet, &TurnFacet, &TextureFacet},
       BuildBox,
       DrawGeomThing,
       {0.65, 0.40, 0.20, "boxes", msOutline, 3}},
      {"sphere",
       {&NameFacet, &PlaceFacet, &RadiusFacet, &MassFacet, &TurnFacet, &TextureFacet},
       BuildSphere,
       DrawGeomThing,
       {0.85, 0.25, 0.45, "balls", msDisc, 4}},
      {"static-box",
       {&NameFacet, &PlaceFacet, &SizeFacet, &TurnFacet, &TextureFacet},
       BuildStaticBox,
       DrawGeomThing,
       {0.95, 0.60, 0.15, "static boxes", msOutline, 2}},
      {"trimesh",
       {&NameFacet, &PlaceFacet, &MeshFacet, &TurnFacet, &TextureFacet},
       BuildTriMesh,
       DrawMeshThing,
       {0.30, 0.40, 0.45, "tri-meshes", msTriangles, 1}},
      {"checkpoint",
       {&NameFacet, &PlaceFacet, &GateSizeFacet, &HeadingFacet, &TextureFacet},
       BuildCheckpoint,
       DrawGateThing,
       {0.90, 0.20, 0.60, "checkpoints", msGate, 6}},
  };
  static_assert(std::size(Table) == ThingKindCount, "one row for each kind of thing");
  return Table;
}

}  // namespace

bool TKind::Reads(const TFacet& Facet) const {
  return std::find(Facets.begin(), Facets.end(), &Facet) != Facets.end();
}

const TKind& KindOf(TThingKind Kind) { return Kinds()[Kind]; }

bool KindOfElement(std::string_view Name, TThingKind& Kind) {
  for (int K = 0; K < ThingKindCount; ++K)
    if (Name == Kinds()[K].Element) {
      Kind = TThingKind(K);
      return true;
    }
  return false;
}
