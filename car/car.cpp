#include "car/car.h"

#include <algorithm>
#include <cmath>

#include "physics/lerp.h"
#include "physics/odeutils.h"
#include "xml/error.h"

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

// Turns a point or vector by R (row-major 3 x 4).
void Turn(const dMatrix3 R, const dReal In[3], dReal Out[3]) {
  for (int Row = 0; Row < 3; ++Row)
    Out[Row] = R[4 * Row] * In[0] + R[4 * Row + 1] * In[1] + R[4 * Row + 2] * In[2];
}

}  // namespace

void PlaceCar(TOdeCar& Car, dReal X, dReal Y, dReal Z, dReal Degrees, dReal RollDegrees) {
  // Turning about the world's vertical, then rolling about the car's own
  // forward axis, is the roll about local +Z followed by the turn.
  dMatrix3 Heading, Roll, R;
  dRFromAxisAndAngle(Heading, 0, 1, 0, Degrees * M_PI / 180);
  dRFromAxisAndAngle(Roll, 0, 0, 1, RollDegrees * M_PI / 180);
  dMultiply0_333(R, Heading, Roll);
  const dReal* Centre = dBodyGetPosition(Car.ChassisBody);
  const dReal Old[3] = {Centre[0], Centre[1], Centre[2]};
  for (dBodyID Body : {Car.ChassisBody, Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4}) {
    const dReal* P = dBodyGetPosition(Body);
    const dReal Offset[3] = {P[0] - Old[0], P[1] - Old[1], P[2] - Old[2]};
    dReal Moved[3];
    Turn(R, Offset, Moved);
    dBodySetPosition(Body, X + Moved[0], Y + Moved[1], Z + Moved[2]);
    dMatrix3 Attitude;
    dMultiply0_333(Attitude, R, dBodyGetRotation(Body));
    dBodySetRotation(Body, Attitude);
    dReal V[3];
    Turn(R, dBodyGetLinearVel(Body), V);
    dBodySetLinearVel(Body, V[0], V[1], V[2]);
    Turn(R, dBodyGetAngularVel(Body), V);
    dBodySetAngularVel(Body, V[0], V[1], V[2]);
  }
}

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

const std::vector<std::string> StartMeshes = SceneMeshes(BuiltInScene());
const std::vector<std::string> StartTextures = FrameTextures(BuiltInScene());

void TProg::Prepare(std::unique_ptr<TGenericMediaManager> Media) {
  CameraPos = Scene.CameraStart;
  CarSkin = Scene.StartSkin;
  if (Media) MediaManager = std::move(Media);
  LoadMeshes();
  BuildScene();
  Applied = Controls();
}

namespace {

// The first thing of Scene named Name, or null.
const TThing* Named(const TScene& Scene, const std::string& Name) {
  for (const TThing& T : Scene.Things)
    if (T.Name == Name) return &T;
  return nullptr;
}

}  // namespace

void TProg::LoadMeshes() {
  if (!MediaManager) MediaManager = std::make_unique<TFileMediaManager>();
  // All read before any is checked, so that a missing file is told first.
  for (const std::string& Name : SceneMeshes(Scene)) {
    TMesh* Mesh = MediaManager->GetMesh(Name);
    for (const TThing& T : Scene.Things)
      if (T.Kind == tkTriMesh && T.Mesh == Name) {
        if (T.MeshScale != 1) Mesh->Scale(T.MeshScale);
        break;
      }
  }
  ChassisMesh = MediaManager->GetMesh(Scene.ChassisMesh);
  WheelMesh = MediaManager->GetMesh(Scene.WheelMesh);
  if (const TThing* Test = Named(Scene, "obstacle")) TestMesh = MediaManager->GetMesh(Test->Mesh);
  if (const TThing* Road = Named(Scene, "road")) RoadMesh = MediaManager->GetMesh(Road->Mesh);
  for (const std::string& Name : SceneMeshes(Scene))
    if (Name != Scene.ChassisMesh && Name != Scene.WheelMesh)
      CheckCollisionSurface(*MediaManager->GetMesh(Name), MediaManager->MeshSource(Name));
}

dGeomID TProg::AddTriMesh(const TMesh& Mesh) {
  TriMeshes.push_back(MeshToTriMesh(Mesh, Space));
  return TriMeshes.back()->Geom;
}

void TProg::BuildScene() {
  World = dWorldCreate();
  Space = dHashSpaceCreate(nullptr);
  ContactGroup = dJointGroupCreate(0);
  dWorldSetGravity(World, Scene.Gravity[0], Scene.Gravity[1], Scene.Gravity[2]);
  Made.clear();
  Made.reserve(Scene.Things.size());
  for (const TThing& T : Scene.Things) {
    TMadeThing M;
    if ((T.Kind == tkGround || T.Kind == tkCar) && T.Turn.Angle != 0)
      throw TError("the scene's \"" + T.Name + "\" cannot be turned");
    switch (T.Kind) {
      case tkGround:
        M.Geom = Ground = dCreatePlane(Space, 0, 1, 0, T.Place[1]);
        break;
      case tkCar: {
        if (T.Driven && Car) throw TError("the scene has more than one driven car");
        if (!T.Driven) OtherCars.emplace_back();
        std::unique_ptr<TOdeCar>& Slot = T.Driven ? Car : OtherCars.back();
        Slot = std::make_unique<TOdeCar>(World, Space, T.Place[0], T.Place[1], T.Place[2]);
        M.Car = Slot.get();
        if (T.Wheels) {
          for (dBodyID Wheel : {Slot->Wheel3, Slot->Wheel4}) {
            dJointSetHinge2Param(HingeOf(Wheel), dParamVel2, T.Wheels->Speed);
            dJointSetHinge2Param(HingeOf(Wheel), dParamFMax2, T.Wheels->Force);
          }
          // High stop before low stop, so the high stop is never below the low one.
          for (dBodyID Wheel : {Slot->Wheel1, Slot->Wheel2}) {
            dJointSetHinge2Param(HingeOf(Wheel), dParamHiStop, T.Wheels->Steer);
            dJointSetHinge2Param(HingeOf(Wheel), dParamLoStop, T.Wheels->Steer);
          }
        }
        break;
      }
      case tkStaticBox:
        M.Geom = dCreateBox(Space, T.Sizes[0], T.Sizes[1], T.Sizes[2]);
        for (dGeomID* Ramp : {&Ramp1, &Ramp2})
          if (!*Ramp) {
            *Ramp = M.Geom;
            break;
          }
        break;
      case tkBox:
      case tkSphere: {
        std::unique_ptr<TOdeObject>& Slot = Objects.emplace_back();
        if (T.Kind == tkBox)
          Slot = std::make_unique<TOdeCubeObject>(World, Space, T.Place[0], T.Place[1],
                                                  T.Place[2], T.Sizes[0], T.Sizes[1],
                                                  T.Sizes[2], T.Mass);
        else
          Slot = std::make_unique<TOdeSphereObject>(World, Space, T.Place[0], T.Place[1],
                                                    T.Place[2], T.Sizes[0], T.Mass);
        M.Geom = Slot->Geom;
        break;
      }
      case tkTriMesh:
        M.Mesh = MediaManager->GetMesh(T.Mesh);
        M.Geom = AddTriMesh(*M.Mesh);
        if (T.Name == "obstacle" && !TestGeom) TestGeom = M.Geom;
        else if (T.Name == "loop" && !LoopGeom) LoopGeom = M.Geom;
        else if (T.Name == "road") RoadGeoms.push_back(M.Geom);
        break;
    }
    // Static geoms are placed here; bodies and cars are made in place.
    if (T.Kind == tkStaticBox || T.Kind == tkTriMesh) {
      dGeomSetPosition(M.Geom, T.Place[0], T.Place[1], T.Place[2]);
      if (T.Turn.Angle != 0) {
        dMatrix3 Turn;
        dRFromAxisAndAngle(Turn, T.Turn.Axis[0], T.Turn.Axis[1], T.Turn.Axis[2], T.Turn.Angle);
        dGeomSetRotation(M.Geom, Turn);
      }
    } else if ((T.Kind == tkBox || T.Kind == tkSphere) && T.Turn.Angle != 0) {
      dMatrix3 Turn;
      dRFromAxisAndAngle(Turn, T.Turn.Axis[0], T.Turn.Axis[1], T.Turn.Axis[2], T.Turn.Angle);
      dBodySetRotation(dGeomGetBody(M.Geom), Turn);
    }
    Made.push_back(M);
  }
  if (!Car) throw TError("the scene has no driven car");
  const dBodyID CarBodies[5] = {Car->ChassisBody, Car->Wheel1, Car->Wheel2, Car->Wheel3, Car->Wheel4};
  for (size_t I = 0; I < CarStart.size(); ++I) {
    TBodyStart& Start = CarStart[I];
    Start.Body = CarBodies[I];
    const dReal* P = dBodyGetPosition(Start.Body);
    const dReal* Q = dBodyGetQuaternion(Start.Body);
    std::copy(P, P + 3, Start.Position);
    std::copy(Q, Q + 4, Start.Attitude);
  }
}

void TProg::ResetCar() {
  // Every body of the car as made: each hinge-2 keeps its anchors and axes
  // relative to its two bodies, so the joints are as made too.
  for (const TBodyStart& Start : CarStart) {
    dBodySetPosition(Start.Body, Start.Position[0], Start.Position[1], Start.Position[2]);
    dBodySetQuaternion(Start.Body, Start.Attitude);
    dBodySetLinearVel(Start.Body, 0, 0, 0);
    dBodySetAngularVel(Start.Body, 0, 0, 0);
    dBodySetForce(Start.Body, 0, 0, 0);
    dBodySetTorque(Start.Body, 0, 0, 0);
  }
}

void TProg::TakeCarTo(size_t Index) {
  if (Index >= Scene.Places.size()) return;
  const TPlace& Place = Scene.Places[Index];
  ResetCar();
  PlaceCar(*Car, Place.Position[0], Place.Position[1], Place.Position[2], Place.Heading);
  CameraPos = CameraTarget(dBodyGetPosition(Car->ChassisBody), dBodyGetRotation(Car->ChassisBody));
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
  if (PlaybackDone()) {
    PlayRecordedChange();  // what was done after the last step
    if (Loop) Loop->Terminate();
  }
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
  if (!Playback) return;
  // Several may name one step: a jump to a place made in the frame whose
  // controls changed, or while paused.
  for (; NextChange < Playback->Changes.size(); ++NextChange) {
    const TControlChange& Change = Playback->Changes[NextChange];
    if (Change.Step != StepCount + 1) return;
    switch (Change.Kind) {
      case ckControls:
        SetControls(Change.Controls);
        ApplyControls();
        break;
      case ckReset: ResetCar(); break;
      case ckPlace: TakeCarTo(size_t(Change.Place - 1)); break;
    }
  }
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
  // The car put back or taken elsewhere at once, so that the frame shows it
  // (paused too); the steps from the next one on see it moved.
  if (Key == SDLK_r || (Key >= SDLK_F1 && Key <= SDLK_F4)) {
    TControlChange Change{StepCount + 1, {}, ckReset};
    if (Key == SDLK_r) {
      ResetCar();
    } else {
      const size_t Index = size_t(Key - SDLK_F1);
      if (Index >= Scene.Places.size()) return;
      TakeCarTo(Index);
      Change.Kind = ckPlace;
      Change.Place = int32_t(Index + 1);
    }
    if (ControlsChanged) ControlsChanged(Change);
    return;
  }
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
      // Only the skins the scene has.
      if (Key >= SDLK_0 && Key <= SDLK_7 && int32_t(Key) - int32_t(SDLK_0) < Scene.SkinCount)
        CarSkin = int32_t(Key) - int32_t(SDLK_0);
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

void CheckRecordedPlaces(const TRecording& Recording, const TScene& Scene, const std::string& File) {
  for (const TControlChange& Change : Recording.Changes)
    if (Change.Kind == ckPlace && size_t(Change.Place) > Scene.Places.size())
      throw TError(File + ": the drive goes to place " + std::to_string(Change.Place) +
                   " before step " + std::to_string(Change.Step) + ", and the scene has " +
                   std::to_string(Scene.Places.size()) + " places");
}

TVector CameraTarget(const dReal* Position, const dReal* Rotation) {
  // Behind the car along its local -Z axis, measured in the horizontal plane
  // without normalising; always 10 above the chassis centre.
  return TVector{float(Position[0] - Rotation[2] * FollowDistance),
                 float(Position[1] + FollowHeight),
                 float(Position[2] - Rotation[10] * FollowDistance)};
}

void TProg::UpdateCamera(const dReal* Position, const dReal* Rotation) {
  const TVector Target = CameraTarget(Position, Rotation);
  CameraPos.X = Lerp(CameraPos.X, Target.X, CameraSmoothing);
  CameraPos.Y = Lerp(CameraPos.Y, Target.Y, CameraSmoothing);
  CameraPos.Z = Lerp(CameraPos.Z, Target.Z, CameraSmoothing);
}
