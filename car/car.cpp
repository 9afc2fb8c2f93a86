#include "car/car.h"

#include <cmath>

#include "physics/lerp.h"
#include "physics/odeutils.h"

uint32_t LastTicks = 0;
float StepAccumulator = 0.0f;

namespace {

const float StepBudgetMs = 7.5f;
const dReal StepSize = 0.05;
const uint32_t LargestGapMs = 1000;

const dReal ForwardSpeed = 6.0;
const dReal ReverseSpeed = -2.0;
const dReal DriveForce = 0.8;
const dReal SteerLeft = -0.5;
const dReal SteerRight = 0.5;
// Added to every physics step while Tab is held. At the loop's top rate of
// 100 frames a second a frame pays for 4/3 steps, so 3/4 of the torque once
// given per frame (18) keeps the push per second it gave there.
const dReal TabTorque = 13.5;

const float FollowDistance = 25.0f;
const float FollowHeight = 10.0f;
const float CameraSmoothing = 0.03f;

dJointID HingeOf(dBodyID Wheel) { return dBodyGetJoint(Wheel, 0); }

}  // namespace

const double SimTimePerSecond = StepSize / (StepBudgetMs / 1000.0);

int StepsFor(uint32_t Elapsed, float& Accumulator) {
  if (Elapsed == 0 || Elapsed > LargestGapMs) return 0;
  int Steps = 0;
  // Elapsed is at most 1000, exact as a double.
  while (double(Elapsed) > double(Accumulator)) {
    Accumulator = float(Accumulator + StepBudgetMs);
    ++Steps;
  }
  Accumulator = float(Accumulator - float(Elapsed));
  return Steps;
}

void SilenceOdeMessages() {
  dSetMessageHandler([](int, const char*, va_list) {});
}

TProg::~TProg() {
  // Contacts first; then the tri-meshes, each freeing its geom before the
  // data and arrays the geom reads, while the space they are in still
  // exists; then the other geoms (the space frees its members and the car
  // spaces in it); then bodies and joints.
  if (ContactGroup) dJointGroupDestroy(ContactGroup);
  TriMeshes.clear();
  if (Space) dSpaceDestroy(Space);
  if (World) dWorldDestroy(World);
}

const std::vector<std::string> StartMeshes{"chassis", "ruota", "test", "road", "loop"};
const std::vector<std::string> StartTextures{"marmoblu", "car4", "ruota", "car0", "car1",
                                             "car2",     "car3", "cassa", "text", "road"};

void TProg::Prepare(std::unique_ptr<TGenericMediaManager> Media) {
  CameraPos = StartCameraPos;
  CarSkin = StartSkin;
  if (Media) MediaManager = std::move(Media);
  LoadMeshes();
  BuildScene();
  Applied = Controls();
}

void TProg::LoadMeshes() {
  if (!MediaManager) MediaManager = std::make_unique<TFileMediaManager>();
  ChassisMesh = MediaManager->GetMesh("chassis");
  WheelMesh = MediaManager->GetMesh("ruota");
  TestMesh = MediaManager->GetMesh("test");
  TestMesh->Scale(10.0f);
  RoadMesh = MediaManager->GetMesh("road");
  CheckCollisionSurface(*TestMesh, MediaManager->MeshSource("test"));
  CheckCollisionSurface(*RoadMesh, MediaManager->MeshSource("road"));
}

dGeomID TProg::AddTriMesh(const TMesh& Mesh) {
  TriMeshes.push_back(MeshToTriMesh(Mesh, Space));
  return TriMeshes.back()->Geom;
}

void TProg::BuildScene() {
  World = dWorldCreate();
  Space = dHashSpaceCreate(nullptr);
  ContactGroup = dJointGroupCreate(0);
  Ground = dCreatePlane(Space, 0, 1, 0, 0);
  dWorldSetGravity(World, 0, -1.0, 0);

  Car = std::make_unique<TOdeCar>(World, Space, 0, 6, 0);
  for (int I = 0; I < 4; ++I) {
    OtherCars[I] = std::make_unique<TOdeCar>(World, Space, 30 + 10 * I, 5, -20 + 5 * I);
    const TOdeCar& Other = *OtherCars[I];
    // Rear wheels driven at a third of the top speed, front wheels locked
    // turned to the right: the car drives round in circles on its own.
    for (dBodyID Wheel : {Other.Wheel3, Other.Wheel4}) {
      dJointSetHinge2Param(HingeOf(Wheel), dParamVel2, -2.0);
      dJointSetHinge2Param(HingeOf(Wheel), dParamFMax2, 0.8);
    }
    // High stop before low stop, so the high stop is never below the low one.
    for (dBodyID Wheel : {Other.Wheel1, Other.Wheel2}) {
      dJointSetHinge2Param(HingeOf(Wheel), dParamHiStop, 0.3);
      dJointSetHinge2Param(HingeOf(Wheel), dParamLoStop, 0.3);
    }
  }

  dMatrix3 Turn;
  Ramp1 = dCreateBox(Space, 15, 1, 8);
  dRFromAxisAndAngle(Turn, 0, 0, 1, 0.45);
  dGeomSetPosition(Ramp1, 10, 3, 30);
  dGeomSetRotation(Ramp1, Turn);
  Ramp2 = dCreateBox(Space, 15, 1, 8);
  dRFromAxisAndAngle(Turn, 0, 0, 1, -0.45);
  dGeomSetPosition(Ramp2, 40, 3, 30);
  dGeomSetRotation(Ramp2, Turn);

  for (int I = 0; I < 10; ++I)
    Objects[I] = std::make_unique<TOdeCubeObject>(World, Space, -25, 4.1 * I, 35, 4, 4, 4, 0.05);
  Objects[10] = std::make_unique<TOdeSphereObject>(World, Space, -20, 5, 20, 3, 1);

  TestGeom = AddTriMesh(*TestMesh);
  dGeomSetPosition(TestGeom, -50, 0, -30);
  for (int I = 0; I < 11; ++I) {
    RoadGeoms[I] = AddTriMesh(*RoadMesh);
    dGeomSetPosition(RoadGeoms[I], 50, 1, -80 - 40 * I);
  }
  const TMesh& LoopMesh = *MediaManager->GetMesh("loop");
  CheckCollisionSurface(LoopMesh, MediaManager->MeshSource("loop"));
  LoopGeom = AddTriMesh(LoopMesh);
  dGeomSetPosition(LoopGeom, -80, 0, 20);
}

void TProg::FrameTick() { FrameTick(SDL_GetTicks()); }

void TProg::FrameTick(uint32_t Now) {
  if (AdvanceClock(Now) >= 0) Render();
}

int TProg::AdvanceClock(uint32_t Now) {
  // Unsigned arithmetic: a wrap of the tick counter gives the true gap.
  const uint32_t Elapsed = Now - LastTicks;
  LastTicks = Now;
  if (Elapsed == 0 || Elapsed > LargestGapMs) return -1;
  if (Paused) return 0;
  const int Steps = StepsFor(Elapsed, StepAccumulator);
  int Run = 0;
  for (; Run < Steps && !PlaybackDone(); ++Run) {
    PlayRecordedChange();
    PhysicsStep();
  }
  if (PlaybackDone() && Loop) Loop->Terminate();
  ApplyControls();
  return Run;
}

void TProg::PhysicsStep() {
  UpdateCamera(dBodyGetPosition(Car->ChassisBody), dBodyGetRotation(Car->ChassisBody));
  // ODE clears a body's forces after each step, so the torque goes in anew.
  if (TabTorqueOn) dBodyAddTorque(Car->ChassisBody, TabTorque, 0, 0);
  dSpaceCollide(Space, this, &TProg::NearCallback);
  dWorldStep(World, StepSize);
  dJointGroupEmpty(ContactGroup);
  ++StepCount;
}

void TProg::NearCallback(void* Data, dGeomID O1, dGeomID O2) {
  // dCollide would share one contact budget among all the members of a car
  // space; descending gives every chassis and wheel geom its own pairs.
  // The car's own space is never collided with itself.
  if (dGeomIsSpace(O1) || dGeomIsSpace(O2)) {
    dSpaceCollide2(O1, O2, Data, &TProg::NearCallback);
    return;
  }
  static_cast<TProg*>(Data)->Collide(O1, O2);
}

int MakeContacts(dGeomID O1, dGeomID O2, dContact (&Contacts)[MaxContacts]) {
  const void* D1 = dGeomGetData(O1);
  if (D1 && D1 == dGeomGetData(O2)) return 0;  // two parts of one car
  const int N = KeepFiniteContacts(Contacts, dCollide(O1, O2, MaxContacts, &Contacts[0].geom, sizeof(dContact)));
  for (int I = 0; I < N; ++I) {
    dSurfaceParameters& Surface = Contacts[I].surface;
    Surface.mode = dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM;
    Surface.mu = 0.9;
    Surface.slip1 = 0.1;
    Surface.slip2 = 0.1;
    Surface.soft_erp = 0.5;
    Surface.soft_cfm = 0.3;
  }
  return N;
}

void TProg::Collide(dGeomID O1, dGeomID O2) {
  // Two static geoms (ground, ramps, track) could only make contacts that
  // hold nothing; their tri-mesh and plane tests are the dearest of a step.
  if (!dGeomGetBody(O1) && !dGeomGetBody(O2)) return;
  dContact Contacts[MaxContacts];
  const int N = MakeContacts(O1, O2, Contacts);
  for (int I = 0; I < N; ++I) {
    dJointID Contact = dJointCreateContact(World, ContactGroup, &Contacts[I]);
    dJointAttach(Contact, dGeomGetBody(Contacts[I].geom.g1), dGeomGetBody(Contacts[I].geom.g2));
  }
}

namespace {

// Each key flag of TProg and its bit in TControls.
const struct {
  bool TProg::*Flag;
  unsigned Bit;
} KeyFlags[] = {{&TProg::UpPressed, hkUp},     {&TProg::DownPressed, hkDown},
                {&TProg::LeftPressed, hkLeft}, {&TProg::RightPressed, hkRight},
                {&TProg::TabPressed, hkTab},   {&TProg::ShiftPressed, hkShift}};

}  // namespace

TControls TProg::Controls() const {
  TControls C;
  for (const auto& K : KeyFlags)
    if (this->*K.Flag) C.Keys |= K.Bit;
  C.Skin = CarSkin;
  return C;
}

void TProg::SetControls(const TControls& C) {
  for (const auto& K : KeyFlags) this->*K.Flag = (C.Keys & K.Bit) != 0;
  CarSkin = C.Skin;
}

void TProg::PlayRecordedChange() {
  if (!Playback || NextChange >= Playback->Changes.size()) return;
  const TControlChange& Change = Playback->Changes[NextChange];
  if (Change.Step != StepCount + 1) return;
  ++NextChange;
  SetControls(Change.Controls);
  ApplyControls();
}

void TProg::HandleKeyDown(SDL_KeyboardEvent Event) {
  const SDLKey Key = Event.keysym.sym;
  // Pausing and the display change nothing a drive is made of: they work
  // in a playback too, which reads no other key but Escape.
  switch (Key) {
    case SDLK_p: Paused = !Paused; return;
    case SDLK_h: Hud.Shown = !Hud.Shown; return;
    default: break;
  }
  if (Playback && Key != SDLK_ESCAPE) return;
  switch (Key) {
    case SDLK_TAB: TabPressed = true; break;
    case SDLK_ESCAPE:
      if (Loop) Loop->Terminate();
      break;
    case SDLK_UP: UpPressed = true; break;
    case SDLK_DOWN: DownPressed = true; break;
    case SDLK_RIGHT: RightPressed = true; break;
    case SDLK_LEFT: LeftPressed = true; break;
    case SDLK_RSHIFT:
    case SDLK_LSHIFT: ShiftPressed = true; break;
    default:
      if (Key >= SDLK_0 && Key <= SDLK_7) CarSkin = int32_t(Key) - int32_t(SDLK_0);
      break;
  }
}

void TProg::HandleKeyUp(SDL_KeyboardEvent Event) {
  if (Playback) return;
  switch (Event.keysym.sym) {
    case SDLK_TAB: TabPressed = false; break;
    case SDLK_UP: UpPressed = false; break;
    case SDLK_DOWN: DownPressed = false; break;
    case SDLK_RIGHT: RightPressed = false; break;
    case SDLK_LEFT: LeftPressed = false; break;
    case SDLK_RSHIFT:
    case SDLK_LSHIFT: ShiftPressed = false; break;
    default: break;
  }
}

void TProg::ApplyControls() {
  const TControls Now = Controls();
  if (Now != Applied) {
    Applied = Now;
    if (ControlsChanged) ControlsChanged(TControlChange{StepCount + 1, Now});
  }
  // Like the motors, Tab takes effect from the next step on: PhysicsStep
  // adds its torque to every step until a call finds it released.
  TabTorqueOn = TabPressed;

  dReal Speed = 0;
  if (UpPressed) Speed = ForwardSpeed;
  if (DownPressed) Speed = ReverseSpeed;  // Down wins; Shift changes nothing
  // Between steps the contact group is empty, so joint 0 is the hinge.
  for (dBodyID Wheel : {Car->Wheel3, Car->Wheel4}) {
    dJointSetHinge2Param(HingeOf(Wheel), dParamVel2, -Speed);
    // A force limit of 0 switches the motor off: the wheels roll freely.
    dJointSetHinge2Param(HingeOf(Wheel), dParamFMax2, Speed != 0 ? DriveForce : 0);
  }

  dReal Steer = 0;
  if (LeftPressed) Steer = SteerLeft;
  if (RightPressed) Steer = SteerRight;  // Right wins
  for (dBodyID Wheel : {Car->Wheel1, Car->Wheel2}) {
    dJointSetHinge2Param(HingeOf(Wheel), dParamHiStop, Steer);
    dJointSetHinge2Param(HingeOf(Wheel), dParamLoStop, Steer);
  }
}

void TProg::UpdateCamera(const dReal* Position, const dReal* Rotation) {
  // Behind the car along its local -Z axis, measured in the horizontal plane
  // without normalising; always 10 above the chassis centre.
  const float TargetX = float(Position[0] - Rotation[2] * FollowDistance);
  const float TargetY = float(Position[1] + FollowHeight);
  const float TargetZ = float(Position[2] - Rotation[10] * FollowDistance);
  CameraPos.X = Lerp(CameraPos.X, TargetX, CameraSmoothing);
  CameraPos.Y = Lerp(CameraPos.Y, TargetY, CameraSmoothing);
  CameraPos.Z = Lerp(CameraPos.Z, TargetZ, CameraSmoothing);
}
