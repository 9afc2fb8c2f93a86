// The physical scene built from a TScene: the ODE world with everything in
// it, made by the constructor in the scene's order and freed by the
// destructor. Worlds are independent: one can be built while another
// exists, or after another was destroyed, in one process.
#pragma once

#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "car/scene.h"
#include "media/mediamanagerunit.h"
#include "physics/odeclasses.h"
#include "physics/odeowners.h"
#include "physics/odeutils.h"

// What the world made of one thing of the scene.
struct TMadeThing {
  dGeomID Geom = nullptr;         // a car's chassis geom
  const TOdeCar* Car = nullptr;   // cars
  const TMesh* Mesh = nullptr;    // tri-meshes: the mesh drawn and collided with
};

// The ODE handles of a world, freed after everything made in them: a base
// of TWorld, so it outlives TWorld's own members.
struct TOdeHandles {
  TOdeWorld OdeWorld{dWorldCreate()};
  TOdeSpace Space{dHashSpaceCreate(nullptr)};
  TOdeJointGroup ContactGroup{dJointGroupCreate(0)};
};

class TWorld : public TOdeHandles {
 public:
  // Reads every mesh of Scene from Media (which must outlive the world),
  // each thing's scaled as the thing has it in a copy of its own, checks
  // the tri-meshes' surfaces, then makes every thing in Scene's order.
  // Throws TError for a scene without exactly one driven car, with a
  // ground or car turned or with a pile too dense to step (RefusePiles),
  // and passes on the media's errors.
  TWorld(const TScene& Scene, TGenericMediaManager& Media);
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;

  const TScene Scene;
  TMesh* ChassisMesh = nullptr;
  TMesh* WheelMesh = nullptr;
  TOdeCar* Car = nullptr;               // the driven car
  std::vector<TOdeCar*> OtherCars;      // in the scene's order
  std::vector<TOdeObject*> Objects;     // the bodies, boxes and balls, in the scene's order
  // One for each thing of Scene, in its order: the only record of what
  // was made.
  std::vector<TMadeThing> Made;
  // Physics steps run since the world was built.
  int64_t StepCount = 0;
  // Where the ground is drawn when the scene has it to its edges: square
  // tiles of Tile from (X0, Z0), CountX by CountZ of them, covering every
  // thing, place and gate with a margin, at most MaxFloorTiles a side.
  struct TFloor {
    float X0 = 0, Z0 = 0, Tile = 4;
    int CountX = 0, CountZ = 0;
  } Floor;

  // One fixed step of 0.05: contacts, world step, contacts emptied.
  // Throws TError "step N: ..." when ODE cannot solve it within
  // MaxStepBytes; the world then stands as before it.
  void Step();
  // The near callback of dSpaceCollide; Data is the TWorld.
  static void NearCallback(void* Data, dGeomID O1, dGeomID O2);

  // The driven car back where it was made, chassis and wheels as then, at
  // rest; its joints keep what the controls made them.
  void ResetCar();
  // The driven car, as ResetCar leaves it, moved to Place.
  void TakeCarTo(const TPlace& Place);

  // Every mesh a frame draws, each once: the cars' and the things'.
  std::vector<TMesh*> DrawnMeshes() const;

  // For the kinds' build code: each makes its thing through these, and the
  // world owns what they make.
  TOdeCar& AddCar(const TThing& Thing);
  TOdeObject& AddBody(std::unique_ptr<TOdeObject> Body);
  // A static tri-mesh of the thing's mesh, placed and turned as the thing;
  // Mesh becomes the mesh it was made of.
  dGeomID AddTriMesh(const TThing& Thing, const TMesh*& Mesh);

 private:
  void Collide(dGeomID O1, dGeomID O2);
  void SetFloor();

  std::vector<std::unique_ptr<TOdeCar>> Cars;
  std::vector<std::unique_ptr<TOdeObject>> Bodies;
  std::vector<std::unique_ptr<TTriMesh>> TriMeshes;
  // The mesh of each name and scale the things use: the media's own when
  // unscaled, else a scaled copy, so that the media's cache keeps every
  // mesh as its file has it. Its tri-mesh data is built for the first
  // thing of it and shared by the rest.
  struct TThingMesh {
    std::string Name;
    float Scale;
    TMesh* Mesh;
    std::unique_ptr<TMesh> Copy;
    std::shared_ptr<const TTriMeshData> Shape;
  };
  std::vector<TThingMesh> ThingMeshes;
  TMesh* MeshOf(const TThing& Thing) const;
  TThingMesh& ThingMeshOf(const TThing& Thing);
  // The driven car's chassis and wheels as made.
  struct TBodyStart {
    dBodyID Body;
    dVector3 Position;
    dQuaternion Attitude;
  };
  std::array<TBodyStart, 5> CarStart{};
};

// Turns a static geom or a body by Turn, when it is a turn at all.
void SetTurn(dGeomID Geom, const TTurn& Turn);

// Moves the car rigidly, chassis and wheels together, so that its chassis
// centre is at (X, Y, Z), turned Degrees about the vertical axis from +Z
// towards +X and then RollDegrees about its own forward axis (180 puts it on
// its roof), relative to its pose when built. Velocities turn with it.
void PlaceCar(TOdeCar& Car, dReal X, dReal Y, dReal Z, dReal Degrees, dReal RollDegrees = 0);

// The point of the line from From to To nearest To from which the sight of
// From is clear of everything in World but its driven car: To itself when
// nothing stands between, else a little short of the first thing met.
TVector ClearSight(const TWorld& World, const dReal* From, const TVector& To);

// The ground drawn beyond a course's things, and the most tiles of it a
// side (larger tiles for a larger course).
constexpr float FloorMargin = 40;
constexpr int MaxFloorTiles = 200;

// The simulated time of one physics step.
constexpr dReal StepSize = 0.05;

// The most memory ODE may take for one step. It solves each group of
// touching bodies as one dense system whose memory grows with the square of
// its contacts: 30 boxes at one spot (1830 contacts) take 577 MB, 50 on the
// car ask for 2 GB and 80 for 43 TB, more than any machine has.
constexpr size_t MaxStepBytes = size_t(1) << 30;

// At most this many contacts for one pair of geoms.
constexpr int MaxContacts = 20;

// The contacts of two geoms (not spaces) with the surface every contact of
// the scene uses; 0 for two parts of one car (same non-null user data).
int MakeContacts(dGeomID O1, dGeomID O2, dContact (&Contacts)[MaxContacts]);

// The kinds' build code.
void BuildGround(TWorld& World, const TThing& Thing, TMadeThing& Made);
void BuildCar(TWorld& World, const TThing& Thing, TMadeThing& Made);
void BuildBox(TWorld& World, const TThing& Thing, TMadeThing& Made);
void BuildSphere(TWorld& World, const TThing& Thing, TMadeThing& Made);
void BuildStaticBox(TWorld& World, const TThing& Thing, TMadeThing& Made);
void BuildTriMesh(TWorld& World, const TThing& Thing, TMadeThing& Made);
void BuildCheckpoint(TWorld& World, const TThing& Thing, TMadeThing& Made);
