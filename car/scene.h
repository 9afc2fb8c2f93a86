// The scene as data: every thing in it, in the order it is made, with its
// place, sizes, mass, mesh and texture; the driven car's start and skin; the
// camera's start. Building, drawing, the map and the media read ahead all
// take it from here, so a thing added here is added everywhere.
#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/types3d.h"

// What each kind is, reads, builds and draws is described once, in
// car/kinds.h; a kind added here without its description fails the build.
enum TThingKind {
  tkGround,     // the plane y = Place[1], solid below; no body
  tkCar,        // a TOdeCar with its chassis centre at Place
  tkBox,        // a body: full sides Sizes, total Mass
  tkSphere,     // a body: radius Sizes[0], total Mass
  tkStaticBox,  // a box geom without a body (a ramp): full sides Sizes
  tkTriMesh,    // a static tri-mesh of Mesh, at Place
  tkCheckpoint, // a gate of a race: its foot at Place, Sizes[0] wide and
                // Sizes[1] high, passed towards Heading; it collides with nothing
  ThingKindCount
};

// A turn by Angle radians about Axis; an Angle of 0 leaves a thing as made.
struct TTurn {
  dReal Axis[3] = {0, 0, 1};
  dReal Angle = 0;
};

// How a car that drives on its own holds its wheels: both stops of the front
// wheels at Steer, the rear wheels' motors at Speed with force Force.
struct TWheelSettings {
  dReal Steer = 0;
  dReal Speed = 0;
  dReal Force = 0;
};

// How the driven car handles where a scene file chooses; each left out
// keeps the handling every car has. Drag: each body of a car that no drive
// key drives is pushed against the car's way by its mass times Drag (in
// units a second per second of play), never past standing; on the flat it
// loses some 5/6 of Drag each second, as its wheels' spin pushes on.
// SteerRate: radians a second at which the front wheels turn towards their
// stop. Brake: the force of each wheel held by Down while the car
// still rolls forward, before it reverses.
struct THandling {
  std::optional<dReal> Drag, SteerRate, Brake;
  bool Chosen() const { return Drag || SteerRate || Brake; }
};

struct TThing {
  TThingKind Kind = tkGround;
  // What the thing is to a player ("ramp", "road"), shown on the map; it
  // chooses nothing.
  std::string Name;
  dReal Place[3] = {0, 0, 0};
  TTurn Turn;
  dReal Sizes[3] = {0, 0, 0};
  dReal Mass = 0;
  std::string Mesh;        // tri-meshes
  float MeshScale = 1;     // applied to the thing's own copy of the mesh
  std::string Texture;     // empty for the driven car: it wears its skin
  bool Driven = false;     // the car the keys drive and the camera follows
  dReal Heading = 0;       // gates: degrees from +Z towards +X
  std::optional<TWheelSettings> Wheels;  // cars that drive on their own
};

// A place the driven car can be taken to (F1 to the first, F2 to the
// second, ...): its chassis centre at Position, facing Heading degrees from
// +Z towards +X, standing on its wheels at rest.
struct TPlace {
  std::string Name;
  dReal Position[3] = {0, 0, 0};
  dReal Heading = 0;
};

// The race a scene holds: its gates (the checkpoints, in the order they
// stand) passed in that order Laps times, from the place named Start. The
// medal times are of play, in milliseconds; 0 where the file gives none.
struct TRaceRules {
  int32_t Laps = 1;
  std::string Start;
  int64_t AuthorMs = 0, GoldMs = 0, SilverMs = 0, BronzeMs = 0;
};

struct TScene {
  dReal Gravity[3] = {0, 0, 0};
  std::vector<TThing> Things;
  // Every car's body and wheels.
  std::string ChassisMesh, WheelMesh, WheelTexture;
  // The driven car wears SkinTexture(Skin) of the skins 0 to SkinCount - 1.
  std::string SkinPrefix;
  int32_t SkinCount = 0;
  int32_t StartSkin = 0;
  TVector CameraStart{0, 0, 0};
  // Thing indices in the order they are drawn; empty: the order of Things.
  std::vector<size_t> DrawOrder;
  // Where the keys F1 to F4 take the driven car; a scene may have fewer.
  std::vector<TPlace> Places;
  // A scene file's ground is drawn out to the edges of its course; the
  // built-in scene's is its floor of 41 x 41 tiles.
  bool FloorToEdges = false;
  // Beyond the floor, a scene with a ground has land out to the horizon.
  std::string LandTexture;
  // Without, the scene is no race.
  std::optional<TRaceRules> Race;
  THandling Handling;
  // The driven car stands braked at the start until a drive key is held:
  // a scene file's does; the built-in scene's rolls from its start.
  bool HoldAtStart = false;
};

// The scene the program plays in.
const TScene& BuiltInScene();

// "car4" for skin 4.
std::string SkinTexture(const TScene& Scene, int32_t Skin);

// The indices of Scene.Things in drawing order.
std::vector<size_t> DrawingOrder(const TScene& Scene);

// The highest of the scene's grounds, the one the land lies level with;
// null when it has none.
const TThing* HighestGround(const TScene& Scene);

// Every mesh the scene reads, each once, in the order they are read: the
// chassis, the wheel, then the tri-meshes in the order of Things.
std::vector<std::string> SceneMeshes(const TScene& Scene);
// The textures of the first frame, each once, in the order it binds them
// (the land first, the driven car in its start skin).
std::vector<std::string> FrameTextures(const TScene& Scene);
// Every texture a frame can bind: FrameTextures and every skin.
std::vector<std::string> SceneTextures(const TScene& Scene);
