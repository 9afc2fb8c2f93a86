// The application object: scene, simulation clock, contacts, controls,
// chase camera and frame drawing.
#pragma once

#include <SDL/SDL.h>
#include <ode/ode.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "car/hud.h"
#include "car/recording.h"
#include "car/scene.h"
#include "drawing/drawmeshunit.h"
#include "framework/openglmainloop.h"
#include "media/mediamanagerunit.h"
#include "media/types3d.h"
#include "physics/odeclasses.h"
#include "physics/odeowners.h"
#include "physics/odeutils.h"

// The tick count read by the previous FrameTick, and the milliseconds by
// which the simulation is ahead of the wall clock (in [0, 7.5) between calls).
extern uint32_t LastTicks;
extern float StepAccumulator;

// How many physics steps of 7.5 ms an Elapsed of wall-clock time pays for,
// carrying the surplus in StepAccumulator. A gap of 0 or more than 1000 ms
// runs none and leaves the accumulator alone.
int StepsFor(uint32_t Elapsed, float& StepAccumulator);

// Simulated time units per second of wall-clock time at the clock's rate
// (a step of 0.05 per 7.5 ms).
extern const double SimTimePerSecond;

// At most this many contacts for one pair of geoms.
constexpr int MaxContacts = 20;

// The contacts of two geoms (not spaces) with the surface every contact of
// the scene uses; 0 for two parts of one car (same non-null user data).
int MakeContacts(dGeomID O1, dGeomID O2, dContact (&Contacts)[MaxContacts]);

// Keeps ODE's non-fatal messages (an LCP it could not solve exactly, say)
// off the player's terminal: they are no error of the program. ODE's errors
// and debug aborts keep their handlers.
void SilenceOdeMessages();

// Light 1 and lighting, as the program sets them once after opening its
// window. Given while the model-view matrix is the identity, so the light
// keeps its place relative to the camera.
void SetUpLight();

// The meshes and textures start-up and the first frame of the built-in
// scene ask for, in their order (LoadMeshes, Render): what may be read ahead
// while the window opens.
extern const std::vector<std::string> StartMeshes, StartTextures;

// Moves the car rigidly, chassis and wheels together, so that its chassis
// centre is at (X, Y, Z), turned Degrees about the vertical axis from +Z
// towards +X and then RollDegrees about its own forward axis (180 puts it on
// its roof), relative to its pose when built. Velocities turn with it.
void PlaceCar(TOdeCar& Car, dReal X, dReal Y, dReal Z, dReal Degrees, dReal RollDegrees = 0);

// Where the chase camera heads for behind a chassis at Position turned by
// Rotation: 25 back along its forward axis in the horizontal plane, 10 up.
TVector CameraTarget(const dReal* Position, const dReal* Rotation);

// Throws TError ("FILE: ...") when Recording takes the car to a place that
// Scene does not have: played back, it would drive elsewhere.
void CheckRecordedPlaces(const TRecording& Recording, const TScene& Scene, const std::string& File);

// What BuildScene made of one thing of the scene, for drawing it.
struct TMadeThing {
  dGeomID Geom = nullptr;       // none for a car
  const TOdeCar* Car = nullptr;
  const TMesh* Mesh = nullptr;  // tri-meshes
};

class TProg {
 public:
  TProg() = default;
  TProg(const TProg&) = delete;
  TProg& operator=(const TProg&) = delete;
  // Members go in the reverse order of their declaration: the contacts,
  // the tri-meshes, the space with the geoms in it, the world with its
  // bodies and joints; then the display lists, then the media manager with
  // the meshes and textures.
  ~TProg() = default;

  // The scene BuildScene makes; set another before Prepare to play in it.
  TScene Scene = BuiltInScene();

  std::unique_ptr<TOpenGlRealTimeLoop> Loop;
  std::unique_ptr<TGenericMediaManager> MediaManager;
  // The display lists CompileMeshes made. Declared after the media manager,
  // so they are freed before it frees the meshes and the textures; both need
  // the window's OpenGL context, which is why the program ends TProg before
  // it closes the window (car/main.cpp).
  TMeshLists MeshLists;
  TMesh* ChassisMesh = nullptr;
  TMesh* RoadMesh = nullptr;
  TMesh* TestMesh = nullptr;  // scaled ten times at load
  TMesh* WheelMesh = nullptr;
  // The first two static boxes (the jump); any further ones are in Made.
  dGeomID Ramp1 = nullptr;
  dGeomID Ramp2 = nullptr;
  dGeomID TestGeom = nullptr;  // the first "obstacle"
  dGeomID LoopGeom = nullptr;  // the first "loop"
  std::vector<dGeomID> RoadGeoms;  // every "road", in the scene's order
  // The boxes and balls in the scene's order: in the built-in scene 0..9
  // are the boxes, 10 the ball.
  std::vector<std::unique_ptr<TOdeObject>> Objects;
  TOdeWorld World;
  TOdeSpace Space;
  std::unique_ptr<TOdeCar> Car;
  std::vector<std::unique_ptr<TOdeCar>> OtherCars;  // in the scene's order
  // The tri-meshes of the obstacle, the road pieces and the loop, in that
  // order; TestGeom, RoadGeoms and LoopGeom are their geoms. Freed before
  // the space, which would free their geoms under them.
  std::vector<std::unique_ptr<TTriMesh>> TriMeshes;
  TOdeJointGroup ContactGroup;
  dGeomID Ground = nullptr;
  int32_t CarSkin = 0;
  bool LeftPressed = false;
  bool ShiftPressed = false;
  bool RightPressed = false;
  bool UpPressed = false;
  bool DownPressed = false;
  bool TabPressed = false;
  // Tab as the last ApplyControls found it: the torque acts on every
  // physics step while it is set.
  bool TabTorqueOn = false;
  TVector CameraPos{0, 0, 0};
  // Physics steps run since the scene was built.
  int64_t StepCount = 0;
  // P: frames are drawn, but no step runs and the controls wait; the held
  // keys still follow the keyboard and take effect once the pause ends.
  bool Paused = false;
  // H: the head-up display and what it counts.
  THud Hud;

  // Called by ApplyControls when the controls differ from those of its last
  // call (or of the start): from step Change.Step on they are the new ones.
  // Also called by the keys R and F1 to F4, with the step before which the
  // car was put back or taken to a place.
  std::function<void(const TControlChange& Change)> ControlsChanged;
  // A drive played back instead of the keyboard, which then only ends the
  // loop (Escape); its changes take effect before the steps they name, and
  // the loop ends once its steps have run.
  const TRecording* Playback = nullptr;

  // One for each thing of Scene, in its order, once BuildScene has made it.
  std::vector<TMadeThing> Made;

  // R: the driven car back where BuildScene made it, chassis and wheels as
  // then, at rest; its joints keep what the held keys make them. The camera
  // glides after it.
  void ResetCar();
  // F1 to F4: the driven car, as ResetCar leaves it, moved to Scene.Places
  // at Index, the camera put behind it at once. An index beyond the places
  // does nothing.
  void TakeCarTo(size_t Index);

  // Everything the program sets up before it needs a window, in its order:
  // camera and skin, the media manager (Media when given, else the one set
  // already, else a TFileMediaManager), the meshes, the scene.
  void Prepare(std::unique_ptr<TGenericMediaManager> Media = nullptr);
  // Prepare, then the meshes' display lists, the loop, and runs until the
  // loop ends.
  void Start();
  // The display lists of chassis, ruota, test and road; needs GL.
  void CompileMeshes();
  // Fetches every mesh of Scene from the media manager, each scaled as the
  // scene has it, creating a TFileMediaManager when none is set; checks the
  // tri-meshes' surfaces. Needs no GL.
  void LoadMeshes();
  // Creates the world and everything in Scene, in its order. Needs the
  // meshes loaded. Throws TError for a scene without exactly one driven car
  // or with a ground or car turned.
  void BuildScene();

  // The loop's draw handler: runs the physics steps the time since the last
  // call pays for, then applies the controls and draws the frame.
  void FrameTick();
  void FrameTick(uint32_t Now);
  // FrameTick without the drawing: the number of steps run, or -1 when the
  // call is dropped (a gap of 0 or more than 1000 ms) and must draw nothing.
  // While Paused it runs no step and applies no controls (so a recording
  // sees nothing of the pause), yet the frame is drawn; the ticks are still
  // taken, so that the first frame after the pause measures from the last
  // one drawn in it.
  // A playback gets its changes before the steps they name, runs no step
  // past its end, and ends the loop there.
  int AdvanceClock(uint32_t Now);
  // One fixed step: camera, Tab's torque, contacts, world step of 0.05,
  // contacts emptied.
  void PhysicsStep();
  // The near callback of dSpaceCollide; Data is the TProg.
  static void NearCallback(void* Data, dGeomID O1, dGeomID O2);

  // The held keys and the skin as a recording has them; SetControls sets
  // the key flags and CarSkin from them at once.
  TControls Controls() const;
  void SetControls(const TControls& Controls);
  // During a playback: the recorded changes for the next step, if there are
  // any, take effect in their order. Called before every step, and once
  // after the last, for what was done after it.
  void PlayRecordedChange();
  // During a playback: all its steps have run.
  bool PlaybackDone() const { return Playback && StepCount >= Playback->Steps; }

  void HandleKeyDown(SDL_KeyboardEvent Event);
  void HandleKeyUp(SDL_KeyboardEvent Event);
  // Turns the held keys into the driven car's motors and steering, and
  // switches Tab's torque for the steps that follow.
  void ApplyControls();
  // One smoothing step of the chase camera towards the point behind the car.
  void UpdateCamera(const dReal* Position, const dReal* Rotation);

  void Render();
  void DrawGround();
  void DrawCar(const TOdeCar& Car);
  void DrawWheels(const TOdeCar& Car);
  void DrawWheel(dBodyID Body);

 private:
  TControls Applied;       // as ApplyControls last saw them
  // The driven car's chassis and wheels as BuildScene made them.
  struct TBodyStart {
    dBodyID Body;
    dVector3 Position;
    dQuaternion Attitude;
  };
  std::array<TBodyStart, 5> CarStart{};
  size_t NextChange = 0;   // of Playback
  dGeomID AddTriMesh(const TMesh& Mesh);
  void Collide(dGeomID O1, dGeomID O2);
};
