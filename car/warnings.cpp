#include "car/warnings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "car/courses.h"
#include "car/kinds.h"
#include "car/overlaps.h"
#include "car/race.h"
#include "car/scenefile.h"
#include "car/world.h"
#include "media/mediafolder.h"

namespace {

// "thing 3 (box "crate")".
std::string ThingName(const TScene& Scene, size_t Index) {
  const TThing& T = Scene.Things[Index];
  return "thing " + std::to_string(Index + 1) + " (" + KindOf(T.Kind).Element +
         (T.Name.empty() || T.Name == KindOf(T.Kind).Element ? "" : " \"" + T.Name + "\"") + ")";
}

std::string Number(double Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.3g", Value);
  return Text;
}

// The height of the first thing straight below Point other than Skip's
// geoms, or -HUGE_VAL for none.
double HeightBelow(const dReal* Point, const std::map<dGeomID, size_t>& Things,
                   size_t Skip) {
  const dReal Reach = 1000;
  dGeomID Ray = dCreateRay(nullptr, Reach);
  dGeomRaySet(Ray, Point[0], Point[1], Point[2], 0, -1, 0);
  double Highest = -HUGE_VAL;
  for (const auto& [Geom, Thing] : Things) {
    if (Thing == Skip || dGeomGetClass(Geom) == dPlaneClass) {
      // A plane's hit is its height, wherever it is: the ray may miss it
      // only when it lies above the point.
      if (Thing != Skip) {
        dVector4 Plane;
        dGeomPlaneGetParams(Geom, Plane);
        if (Plane[1] > 0.5 && Plane[3] / Plane[1] <= Point[1]) Highest = std::max(Highest, double(Plane[3] / Plane[1]));
      }
      continue;
    }
    dContactGeom Hit;
    if (dCollide(Ray, Geom, 1, &Hit, sizeof Hit) > 0) Highest = std::max(Highest, double(Hit.pos[1]));
  }
  dGeomDestroy(Ray);
  return Highest;
}

bool Exists(const std::string& Path) {
  struct stat Status;
  return stat(Path.c_str(), &Status) == 0;
}

}  // namespace

std::vector<std::string> SceneWarnings(const TStart& Start, TGenericMediaManager& Media) {
  std::vector<std::string> Found;
  if (Start.SceneFile.empty()) return Found;
  const TScene& Scene = Start.Scene;
  const auto Warn = [&](const std::string& What) {
    Found.push_back(Start.SceneFile + ": warning: " + What);
  };

  TWorld World(Scene, Media);
  const std::map<dGeomID, size_t> Things = ThingsOfGeoms(World);
  const std::map<std::pair<size_t, size_t>, double> Overlaps = OverlapsOf(World, Things);
  size_t Said = 0;
  for (const auto& [Pair, Depth] : Overlaps) {
    if (++Said > 5) {
      Warn("and " + std::to_string(Overlaps.size() - 5) + " more pairs of things overlap at the start");
      break;
    }
    Warn(ThingName(Scene, Pair.first) + " and " + ThingName(Scene, Pair.second) +
         " overlap at the start, by " + Number(Depth));
  }

  double Ground = -HUGE_VAL;
  for (const TThing& T : Scene.Things)
    if (T.Kind == tkGround) Ground = std::max(Ground, double(T.Place[1]));
  for (size_t I = 0; I < Scene.Things.size(); ++I) {
    const TThing& T = Scene.Things[I];
    const TMadeThing& Made = World.Made[I];
    double Top = -HUGE_VAL;
    if (T.Kind == tkCheckpoint) {
      Top = T.Place[1] + T.Sizes[1];
    } else if (T.Kind != tkGround && (Made.Car || Made.Geom)) {
      dReal Box[6];
      dGeomGetAABB(Made.Car ? dGeomID(Made.Car->Space) : Made.Geom, Box);
      Top = Box[3];
    }
    if (Ground > -HUGE_VAL && Top > -HUGE_VAL && Top < Ground)
      Warn(ThingName(Scene, I) + " is wholly below the ground: its top at y " + Number(Top) +
           ", the ground at " + Number(Ground));
    const double Degrees = T.Turn.Angle * 180 / M_PI;
    if (Degrees != 0 && std::fabs(Degrees) < 1)
      Warn(ThingName(Scene, I) + ": a turn of " + Number(Degrees) +
           " degrees: radians meant? (that many radians are " + Number(Degrees * 180 / M_PI) +
           " degrees)");
  }

  // Each place with the driven car standing there.
  size_t Driven = 0;
  for (size_t I = 0; I < Scene.Things.size(); ++I)
    if (World.Made[I].Car == World.Car) Driven = I;
  for (size_t P = 0; P < Scene.Places.size(); ++P) {
    const TPlace& Place = Scene.Places[P];
    const std::string Name = "place " + std::to_string(P + 1) + " (" + Place.Name + ")";
    World.TakeCarTo(Place);
    for (const auto& [Pair, Depth] : OverlapsOf(World, Things))
      if (Pair.first == Driven || Pair.second == Driven)
        Warn(Name + ": the car would stand inside " +
             ThingName(Scene, Pair.first == Driven ? Pair.second : Pair.first));
    dReal Box[6];
    dGeomGetAABB(dGeomID(World.Car->Space), Box);
    const double Below = HeightBelow(dBodyGetPosition(World.Car->ChassisBody), Things, Driven);
    if (Below == -HUGE_VAL)
      Warn(Name + ": nothing is under the car there");
    else if (Box[2] - Below > HighestDrop)
      Warn(Name + ": the car would stand " + Number(Box[2] - Below) + " above what is under it");
  }

  // A gate is faced by what stands behind it: a place, or the gate before.
  std::vector<size_t> Gates;
  for (size_t I = 0; I < Scene.Things.size(); ++I)
    if (Scene.Things[I].Kind == tkCheckpoint) Gates.push_back(I);
  for (size_t K = 0; K < Gates.size(); ++K) {
    const TGate Gate = GateOf(Scene.Things[Gates[K]]);
    const double Angle = Gate.Heading * M_PI / 180;
    const auto Behind = [&](const dReal* P) {
      return (P[0] - Gate.Foot[0]) * std::sin(Angle) + (P[2] - Gate.Foot[2]) * std::cos(Angle) < 0;
    };
    bool Faced = false;
    for (const TPlace& Place : Scene.Places) Faced = Faced || Behind(Place.Position);
    if (Gates.size() > 1 && (K > 0 || Scene.Race.value_or(TRaceRules()).Laps > 1))
      Faced = Faced || Behind(Scene.Things[Gates[(K + Gates.size() - 1) % Gates.size()]].Place);
    if (!Faced)
      Warn(ThingName(Scene, Gates[K]) + ": no place and no gate before it stands behind it: is its "
                                        "heading turned round?");
  }

  // Media of the course's own found only among the installed ones: handed
  // on without them, the course would not play. Those of the built-in
  // scene and of the installed courses are everyone's.
  const std::string Beside = SceneMediaFolder(Start.SceneFile);
  const std::string Installed = Start.MediaFolder.empty() ? FindMediaFolder() : Start.MediaFolder;
  std::set<std::string> Everyones;
  const auto Note = [&](const TScene& Other) {
    for (const std::string& Name : SceneMeshes(Other)) Everyones.insert(Name + ".mesh");
    for (const std::string& Name : SceneTextures(Other)) Everyones.insert(Name + ".png");
  };
  Note(BuiltInScene());
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator(CoursesFolder(Installed), Error)) {
    if (Entry.path().extension() != ".scene") continue;
    try {
      Note(ReadSceneFile(Entry.path().string()));
    } catch (const std::exception&) {
      // A course that cannot be read names nothing.
    }
  }
  for (const auto& [Names, Ending] : {std::pair{SceneMeshes(Scene), std::string(".mesh")},
                                      std::pair{SceneTextures(Scene), std::string(".png")}})
    for (const std::string& Name : Names)
      if (!Everyones.count(Name + Ending) && !Exists(Beside + Name + Ending) &&
          Exists(Installed + Name + Ending))
        Warn("\"" + Name + Ending + "\" is not in " + Beside + ", only among the installed media (" +
             Installed + Name + Ending + "): the course needs it beside it to play elsewhere");
  return Found;
}
