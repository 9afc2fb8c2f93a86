#include "car/world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "car/kinds.h"
#include "car/overlaps.h"
#include "xml/error.h"

namespace {

dJointID HingeOf(dBodyID Wheel) { return dBodyGetJoint(Wheel, 0); }

// Turns a point or vector by R (row-major 3 x 4).
void Turn(const dMatrix3 R, const dReal In[3], dReal Out[3]) {
  for (int Row = 0; Row < 3; ++Row)
    Out[Row] = R[4 * Row] * In[0] + R[4 * Row + 1] * In[1] + R[4 * Row + 2] * In[2];
}

// ODE's working memory for a step, as its own would be, but never a block
// above MaxStepBytes: refused, the step fails and says so.
void* AllocateStepBlock(dsizeint Size) { return Size > MaxStepBytes ? nullptr : std::malloc(Size); }
void* ShrinkStepBlock(void* Block, dsizeint, dsizeint Smaller) { return std::realloc(Block, Smaller); }
void FreeStepBlock(void* Block, dsizeint) { std::free(Block); }

}  // namespace

void SetTurn(dGeomID Geom, const TTurn& Turn) {
  if (Turn.Angle == 0) return;
  dMatrix3 R;
  dRFromAxisAndAngle(R, Turn.Axis[0], Turn.Axis[1], Turn.Axis[2], Turn.Angle);
  if (dBodyID Body = dGeomGetBody(Geom))
    dBodySetRotation(Body, R);
  else
    dGeomSetRotation(Geom, R);
}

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

TWorld::TWorld(const TScene& SceneToBuild, TGenericMediaManager& Media) : Scene(SceneToBuild) {
  // All read before any is checked, so that a missing file is told first.
  for (const std::string& Name : SceneMeshes(Scene)) Media.GetMesh(Name);
  ChassisMesh = Media.GetMesh(Scene.ChassisMesh);
  WheelMesh = Media.GetMesh(Scene.WheelMesh);
  for (const TThing& T : Scene.Things) {
    if (T.Kind != tkTriMesh || MeshOf(T)) continue;
    TThingMesh M{T.Mesh, T.MeshScale, Media.GetMesh(T.Mesh), nullptr, nullptr};
    if (T.MeshScale != 1) {
      M.Copy = std::make_unique<TMesh>(*M.Mesh);
      M.Copy->DisplayList = 0;  // the copy's own, once drawn
      M.Copy->Scale(T.MeshScale);
      M.Mesh = M.Copy.get();
    }
    ThingMeshes.push_back(std::move(M));
  }
  for (const TThingMesh& M : ThingMeshes) CheckCollisionSurface(*M.Mesh, Media.MeshSource(M.Name));

  dWorldSetGravity(OdeWorld, Scene.Gravity[0], Scene.Gravity[1], Scene.Gravity[2]);
  const dWorldStepMemoryFunctionsInfo StepMemory{sizeof(dWorldStepMemoryFunctionsInfo), AllocateStepBlock,
                                                 ShrinkStepBlock, FreeStepBlock};
  dWorldSetStepMemoryManager(OdeWorld, &StepMemory);
  Made.reserve(Scene.Things.size());
  for (const TThing& T : Scene.Things) {
    if ((T.Kind == tkGround || T.Kind == tkCar) && T.Turn.Angle != 0)
      throw TError("the scene's \"" + T.Name + "\" cannot be turned");
    TMadeThing M;
    KindOf(T.Kind).Build(*this, T, M);
    Made.push_back(M);
  }
  if (!Car) throw TError("the scene has no driven car");
  RefusePiles(*this);
  if (Scene.FloorToEdges) SetFloor();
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

TMesh* TWorld::MeshOf(const TThing& Thing) const {
  for (const TThingMesh& M : ThingMeshes)
    if (M.Name == Thing.Mesh && M.Scale == Thing.MeshScale) return M.Mesh;
  return nullptr;
}

TWorld::TThingMesh& TWorld::ThingMeshOf(const TThing& Thing) {
  for (TThingMesh& M : ThingMeshes)
    if (M.Name == Thing.Mesh && M.Scale == Thing.MeshScale) return M;
  throw TError("no mesh \"" + Thing.Mesh + "\" was read for the scene");
}

std::vector<TMesh*> TWorld::DrawnMeshes() const {
  std::vector<TMesh*> Meshes{ChassisMesh, WheelMesh};
  for (const TThingMesh& M : ThingMeshes)
    if (std::find(Meshes.begin(), Meshes.end(), M.Mesh) == Meshes.end()) Meshes.push_back(M.Mesh);
  return Meshes;
}

TOdeCar& TWorld::AddCar(const TThing& Thing) {
  if (Thing.Driven && Car) throw TError("the scene has more than one driven car");
  Cars.push_back(std::make_unique<TOdeCar>(OdeWorld, Space, Thing.Place[0], Thing.Place[1], Thing.Place[2]));
  TOdeCar& Made = *Cars.back();
  if (Thing.Driven)
    Car = &Made;
  else
    OtherCars.push_back(&Made);
  return Made;
}

TOdeObject& TWorld::AddBody(std::unique_ptr<TOdeObject> Body) {
  Bodies.push_back(std::move(Body));
  Objects.push_back(Bodies.back().get());
  return *Bodies.back();
}

dGeomID TWorld::AddTriMesh(const TThing& Thing, const TMesh*& Mesh) {
  TThingMesh& Made = ThingMeshOf(Thing);
  if (!Made.Shape) Made.Shape = MeshToTriMeshData(*Made.Mesh);
  Mesh = Made.Mesh;
  TriMeshes.push_back(MakeTriMesh(Made.Shape, Space));
  const dGeomID Geom = TriMeshes.back()->Geom;
  dGeomSetPosition(Geom, Thing.Place[0], Thing.Place[1], Thing.Place[2]);
  SetTurn(Geom, Thing.Turn);
  return Geom;
}

void BuildGround(TWorld& World, const TThing& Thing, TMadeThing& Made) {
  Made.Geom = dCreatePlane(World.Space, 0, 1, 0, Thing.Place[1]);
}

void BuildCar(TWorld& World, const TThing& Thing, TMadeThing& Made) {
  TOdeCar& Car = World.AddCar(Thing);
  Made.Car = &Car;
  Made.Geom = Car.ChassisGeom;
  if (!Thing.Wheels) return;
  for (dBodyID Wheel : {Car.Wheel3, Car.Wheel4}) {
    dJointSetHinge2Param(HingeOf(Wheel), dParamVel2, Thing.Wheels->Speed);
    dJointSetHinge2Param(HingeOf(Wheel), dParamFMax2, Thing.Wheels->Force);
  }
  // High stop before low stop, so the high stop is never below the low one.
  for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2}) {
    dJointSetHinge2Param(HingeOf(Wheel), dParamHiStop, Thing.Wheels->Steer);
    dJointSetHinge2Param(HingeOf(Wheel), dParamLoStop, Thing.Wheels->Steer);
  }
}

void BuildBox(TWorld& World, const TThing& T, TMadeThing& Made) {
  Made.Geom = World
                  .AddBody(std::make_unique<TOdeCubeObject>(World.OdeWorld, World.Space, T.Place[0],
                                                            T.Place[1], T.Place[2], T.Sizes[0],
                                                            T.Sizes[1], T.Sizes[2], T.Mass))
                  .Geom;
  SetTurn(Made.Geom, T.Turn);
}

void BuildSphere(TWorld& World, const TThing& T, TMadeThing& Made) {
  Made.Geom = World
                  .AddBody(std::make_unique<TOdeSphereObject>(World.OdeWorld, World.Space, T.Place[0],
                                                              T.Place[1], T.Place[2], T.Sizes[0], T.Mass))
                  .Geom;
  SetTurn(Made.Geom, T.Turn);
}

void BuildStaticBox(TWorld& World, const TThing& T, TMadeThing& Made) {
  Made.Geom = dCreateBox(World.Space, T.Sizes[0], T.Sizes[1], T.Sizes[2]);
  dGeomSetPosition(Made.Geom, T.Place[0], T.Place[1], T.Place[2]);
  SetTurn(Made.Geom, T.Turn);
}

void BuildTriMesh(TWorld& World, const TThing& Thing, TMadeThing& Made) {
  Made.Geom = World.AddTriMesh(Thing, Made.Mesh);
}

// A gate is passed through, never collided with: nothing of it is in the
// world, the race watches the car cross it.
void BuildCheckpoint(TWorld&, const TThing&, TMadeThing&) {}

void TWorld::Step() {
  dSpaceCollide(Space, this, &TWorld::NearCallback);
  const bool Solved = dWorldStep(OdeWorld, StepSize) != 0;
  dJointGroupEmpty(ContactGroup);
  if (!Solved)
    throw TError("step " + std::to_string(StepCount + 1) + ": the physics could not be solved in " +
                 std::to_string(MaxStepBytes >> 30) + " GB of memory");
  ++StepCount;
}

void TWorld::NearCallback(void* Data, dGeomID O1, dGeomID O2) {
  // dCollide would share one contact budget among all the members of a car
  // space; descending gives every chassis and wheel geom its own pairs.
  // The car's own space is never collided with itself.
  if (dGeomIsSpace(O1) || dGeomIsSpace(O2)) {
    dSpaceCollide2(O1, O2, Data, &TWorld::NearCallback);
    return;
  }
  static_cast<TWorld*>(Data)->Collide(O1, O2);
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

void TWorld::Collide(dGeomID O1, dGeomID O2) {
  // Two static geoms (ground, ramps, track) could only make contacts that
  // hold nothing; their tri-mesh and plane tests are the dearest of a step.
  if (!dGeomGetBody(O1) && !dGeomGetBody(O2)) return;
  dContact Contacts[MaxContacts];
  const int N = MakeContacts(O1, O2, Contacts);
  for (int I = 0; I < N; ++I) {
    dJointID Contact = dJointCreateContact(OdeWorld, ContactGroup, &Contacts[I]);
    dJointAttach(Contact, dGeomGetBody(Contacts[I].geom.g1), dGeomGetBody(Contacts[I].geom.g2));
  }
}

void TWorld::ResetCar() {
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

void TWorld::TakeCarTo(const TPlace& Place) {
  ResetCar();
  PlaceCar(*Car, Place.Position[0], Place.Position[1], Place.Position[2], Place.Heading);
}

void TWorld::SetFloor() {
  double Low[2] = {HUGE_VAL, HUGE_VAL}, High[2] = {-HUGE_VAL, -HUGE_VAL};
  const auto Cover = [&](double X0, double X1, double Z0, double Z1) {
    Low[0] = std::min(Low[0], X0);
    High[0] = std::max(High[0], X1);
    Low[1] = std::min(Low[1], Z0);
    High[1] = std::max(High[1], Z1);
  };
  for (size_t I = 0; I < Made.size(); ++I) {
    const TThing& T = Scene.Things[I];
    const dGeomID Geom = Made[I].Car ? dGeomID(Made[I].Car->Space) : Made[I].Geom;
    if (Geom && dGeomGetClass(Geom) != dPlaneClass) {
      dReal Box[6];
      dGeomGetAABB(Geom, Box);
      Cover(Box[0], Box[1], Box[4], Box[5]);
    } else if (T.Kind != tkGround) {
      Cover(T.Place[0], T.Place[0], T.Place[2], T.Place[2]);
    }
  }
  for (const TPlace& P : Scene.Places) Cover(P.Position[0], P.Position[0], P.Position[2], P.Position[2]);
  if (Low[0] > High[0]) Cover(0, 0, 0, 0);
  const double Span = std::max(High[0] - Low[0], High[1] - Low[1]) + 2 * FloorMargin;
  // Tiles of 4 as the floor has them, a whole multiple of 4 on a large course.
  Floor.Tile = float(4 * std::ceil(Span / (4.0 * MaxFloorTiles)));
  Floor.X0 = float(Floor.Tile * std::floor((Low[0] - FloorMargin) / Floor.Tile));
  Floor.Z0 = float(Floor.Tile * std::floor((Low[1] - FloorMargin) / Floor.Tile));
  Floor.CountX = int(std::ceil((High[0] + FloorMargin - Floor.X0) / Floor.Tile));
  Floor.CountZ = int(std::ceil((High[1] + FloorMargin - Floor.Z0) / Floor.Tile));
}

namespace {

// How far short of what it meets a pulled-in camera stands.
const dReal SightMargin = 1;

struct TSight {
  dGeomID Ray;
  dSpaceID Skipped;  // the driven car's
  dReal Nearest;
};

void SightCallback(void* Data, dGeomID O1, dGeomID O2) {
  TSight& Sight = *static_cast<TSight*>(Data);
  const dGeomID Other = O1 == Sight.Ray ? O2 : O1;
  if (dGeomIsSpace(Other)) {
    // Another car: its parts one by one.
    if (dSpaceID(Other) != Sight.Skipped) dSpaceCollide2(Sight.Ray, Other, Data, &SightCallback);
    return;
  }
  dContactGeom Contacts[MaxContacts];
  const int Count = dCollide(Sight.Ray, Other, MaxContacts, Contacts, sizeof(dContactGeom));
  for (int I = 0; I < Count; ++I) Sight.Nearest = std::min(Sight.Nearest, Contacts[I].depth);
}

}  // namespace

TVector ClearSight(const TWorld& World, const dReal* From, const TVector& To) {
  const dReal Line[3] = {To.X - From[0], To.Y - From[1], To.Z - From[2]};
  const dReal Length = std::sqrt(Line[0] * Line[0] + Line[1] * Line[1] + Line[2] * Line[2]);
  if (!(Length > 0)) return To;
  TOdeGeom Ray{dCreateRay(nullptr, Length)};
  dGeomRaySet(Ray, From[0], From[1], From[2], Line[0], Line[1], Line[2]);
  // A tri-mesh's nearest hit, not its first.
  dGeomRaySetClosestHit(Ray, 1);
  TSight Sight{Ray, World.Car->Space, Length};
  dSpaceCollide2(Ray, dGeomID(dSpaceID(World.Space)), &Sight, &SightCallback);
  if (Sight.Nearest >= Length) return To;
  const dReal Kept = std::max<dReal>(Sight.Nearest - SightMargin, 0) / Length;
  return TVector{float(From[0] + Line[0] * Kept), float(From[1] + Line[1] * Kept),
                 float(From[2] + Line[2] * Kept)};
}
