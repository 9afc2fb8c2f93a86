// One physics step of the real scene (obj/), against bare ODE doing the same;
// and scenes of 100 to 10,000 boxes against bare ODE making the same bodies.
#include <benchmark/benchmark.h>
#include <ode/ode.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "car/car.h"
#include "tests/bench/box_scenes.h"

namespace {

struct TOdeSetup {
  TOdeSetup() {
    dInitODE2(0);
    // The meshes are read from obj/ below the current directory.
    if (chdir(CAR_SOURCE_DIR) != 0) std::abort();
  }
  ~TOdeSetup() { dCloseODE(); }
} OdeSetup;

// The scene as the program builds it, past the first fall, driving with Up
// held: the usual load of contacts on all five cars.
std::unique_ptr<TProg> DrivingScene() {
  auto Prog = std::make_unique<TProg>();
  Prog->Prepare();
  Prog->Controls.Keys = hkUp;
  for (int I = 0; I < 200; ++I) {
    Prog->PhysicsStep();
    Prog->ApplyControls();
  }
  return Prog;
}

// A near callback with nothing of ours: descend into spaces, collide, make
// the same joints with the same surface.
struct TBare {
  dWorldID World;
  dJointGroupID Group;
};

void BareCallback(void* Data, dGeomID O1, dGeomID O2) {
  if (dGeomIsSpace(O1) || dGeomIsSpace(O2)) {
    dSpaceCollide2(O1, O2, Data, &BareCallback);
    return;
  }
  const void* D1 = dGeomGetData(O1);
  if (D1 && D1 == dGeomGetData(O2)) return;
  if (!dGeomGetBody(O1) && !dGeomGetBody(O2)) return;
  const TBare& Bare = *static_cast<TBare*>(Data);
  dContact Contacts[20];
  const int N = dCollide(O1, O2, 20, &Contacts[0].geom, sizeof(dContact));
  for (int I = 0; I < N; ++I) {
    Contacts[I].surface.mode = dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM;
    Contacts[I].surface.mu = 0.9;
    Contacts[I].surface.slip1 = Contacts[I].surface.slip2 = 0.1;
    Contacts[I].surface.soft_erp = 0.5;
    Contacts[I].surface.soft_cfm = 0.3;
    dJointID J = dJointCreateContact(Bare.World, Bare.Group, &Contacts[I]);
    dJointAttach(J, dGeomGetBody(O1), dGeomGetBody(O2));
  }
}

void BareStep(TProg& Prog) {
  TBare Bare{Prog.World->OdeWorld, Prog.World->ContactGroup};
  dSpaceCollide(Prog.World->Space, &Bare, &BareCallback);
  dWorldStep(Prog.World->OdeWorld, 0.05);
  dJointGroupEmpty(Prog.World->ContactGroup);
}

// The tri-mesh geoms taken out of the space; the world still frees them.
void RemoveTriMeshes(TProg& Prog) {
  for (const TMadeThing& Made : Prog.World->Made)
    if (Made.Mesh) dSpaceRemove(Prog.World->Space, Made.Geom);
}

// Ours: a frame of one step, as carsim and the program run it.
void BM_SceneStep(benchmark::State& State) {
  const auto Prog = DrivingScene();
  for (auto _ : State) {
    Prog->PhysicsStep();
    Prog->ApplyControls();
  }
  State.counters["steps/s"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// ODE alone on the same scene: same contacts, no camera, no controls.
void BM_BareOdeStep(benchmark::State& State) {
  const auto Prog = DrivingScene();
  for (auto _ : State) BareStep(*Prog);
  State.counters["steps/s"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareOdeStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// ODE alone over the same bodies and contacts without the tri-meshes.
void BM_BareOdeStepNoTriMeshes(benchmark::State& State) {
  const auto Prog = DrivingScene();
  RemoveTriMeshes(*Prog);
  for (auto _ : State) BareStep(*Prog);
  State.counters["steps/s"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareOdeStepNoTriMeshes)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// Our own per-step work beside the near callback: camera and controls.
void BM_CameraAndControls(benchmark::State& State) {
  const auto Prog = DrivingScene();
  for (auto _ : State) {
    Prog->Camera.Follow(dBodyGetPosition(Prog->World->Car->ChassisBody),
                        dBodyGetRotation(Prog->World->Car->ChassisBody));
    Prog->ApplyControls();
    dBodySetTorque(Prog->World->Car->ChassisBody, 0, 0, 0);
  }
}
BENCHMARK(BM_CameraAndControls)->Unit(benchmark::kNanosecond);

// The collision pass alone, ours against bare.
void BM_Collide(benchmark::State& State) {
  const auto Prog = DrivingScene();
  for (auto _ : State) {
    dSpaceCollide(Prog->World->Space, Prog->World.get(), &TWorld::NearCallback);
    dJointGroupEmpty(Prog->World->ContactGroup);
  }
}
BENCHMARK(BM_Collide)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_BareCollide(benchmark::State& State) {
  const auto Prog = DrivingScene();
  TBare Bare{Prog->World->OdeWorld, Prog->World->ContactGroup};
  for (auto _ : State) {
    dSpaceCollide(Prog->World->Space, &Bare, &BareCallback);
    dJointGroupEmpty(Prog->World->ContactGroup);
  }
}
BENCHMARK(BM_BareCollide)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// Bare ODE making the same bodies as the world does for Scene (the ground,
// cars and boxes), in the same order, with plain ODE calls, and stepping
// them with BareCallback's contacts: our code has no part in it.
class TBareScene {
 public:
  explicit TBareScene(const TScene& Scene) {
    World = dWorldCreate();
    Space = dHashSpaceCreate(nullptr);
    Group = dJointGroupCreate(0);
    dWorldSetGravity(World, Scene.Gravity[0], Scene.Gravity[1], Scene.Gravity[2]);
    for (const TThing& T : Scene.Things) {
      const dReal* P = T.Place;
      switch (T.Kind) {
        case tkGround: dCreatePlane(Space, 0, 1, 0, P[1]); break;
        case tkCar: AddCar(P[0], P[1], P[2]); break;
        case tkBox: {
          dBodyID Body = dBodyCreate(World);
          dBodySetPosition(Body, P[0], P[1], P[2]);
          dGeomSetBody(dCreateBox(Space, T.Sizes[0], T.Sizes[1], T.Sizes[2]), Body);
          dMass M;
          dMassSetBox(&M, 1.0, T.Sizes[0], T.Sizes[1], T.Sizes[2]);
          dMassAdjust(&M, T.Mass);
          dBodySetMass(Body, &M);
          Bodies.push_back(Body);
          break;
        }
        default: std::abort();  // not in these scenes
      }
    }
  }
  TBareScene(const TBareScene&) = delete;
  TBareScene& operator=(const TBareScene&) = delete;
  ~TBareScene() {
    dJointGroupDestroy(Group);
    dSpaceDestroy(Space);
    dWorldDestroy(World);
  }

  void Step() {
    TBare Bare{World, Group};
    dSpaceCollide(Space, &Bare, &BareCallback);
    dWorldStep(World, 0.05);
    dJointGroupEmpty(Group);
  }

  std::vector<dBodyID> Bodies;  // in the order made

 private:
  // A car as the program builds one: a box chassis on four ball wheels
  // held by hinge-2 joints, its geoms in a space of their own.
  void AddCar(dReal X, dReal Y, dReal Z) {
    const dSpaceID CarSpace = dHashSpaceCreate(Space);
    void* const Owner = CarSpace;  // the same user data on every part
    const dGeomID ChassisGeom = dCreateBox(CarSpace, 2, 1, 5);
    const dBodyID Chassis = dBodyCreate(World);
    dGeomSetBody(ChassisGeom, Chassis);
    dBodySetPosition(Chassis, X, Y, Z);
    dMass M;
    dMassSetBox(&M, 1.0, 2, 1, 5);
    dMassAdjust(&M, 2);
    dBodySetMass(Chassis, &M);
    dGeomSetData(ChassisGeom, Owner);
    Bodies.push_back(Chassis);
    const dReal Wheels[4][2] = {{1.6, 1.7}, {-1.6, 1.7}, {1.6, -1.7}, {-1.6, -1.7}};
    for (const auto& W : Wheels) {
      const dReal WX = X + W[0], WY = Y - 1, WZ = Z + W[1];
      const dGeomID WheelGeom = dCreateSphere(CarSpace, 1);
      const dBodyID Wheel = dBodyCreate(World);
      dGeomSetBody(WheelGeom, Wheel);
      dBodySetPosition(Wheel, WX, WY, WZ);
      dMassSetSphere(&M, 1.0, 1);
      dMassAdjust(&M, 0.5);
      dBodySetMass(Wheel, &M);
      const dJointID Hinge = dJointCreateHinge2(World, nullptr);
      dJointAttach(Hinge, Chassis, Wheel);
      dJointSetHinge2Anchor(Hinge, WX, WY, WZ);
      const dReal Steer[3] = {0, 1, 0}, Spin[3] = {1, 0, 0};
      dJointSetHinge2Axes(Hinge, Steer, Spin);
      dJointSetHinge2Param(Hinge, dParamSuspensionERP, 0.15);
      dJointSetHinge2Param(Hinge, dParamSuspensionCFM, 0.6);
      dJointSetHinge2Param(Hinge, dParamLoStop, 0);
      dJointSetHinge2Param(Hinge, dParamHiStop, 0);
      dGeomSetData(WheelGeom, Owner);
      Bodies.push_back(Wheel);
    }
  }

  dWorldID World = nullptr;
  dSpaceID Space = nullptr;
  dJointGroupID Group = nullptr;
};

// Every body's place summed: equal for two worlds that moved alike.
double PlaceSum(const std::vector<dBodyID>& Bodies) {
  double Sum = 0;
  for (dBodyID Body : Bodies) {
    const dReal* P = dBodyGetPosition(Body);
    Sum += P[0] + P[1] + P[2];
  }
  return Sum;
}

std::vector<dBodyID> BodiesOf(const TProg& Prog) {
  std::vector<dBodyID> Bodies;
  for (const TOdeCar* Car : {Prog.World->Car})
    for (dBodyID Body : {Car->ChassisBody, Car->Wheel1, Car->Wheel2, Car->Wheel3, Car->Wheel4})
      Bodies.push_back(Body);
  for (const auto& Object : Prog.World->Objects) Bodies.push_back(Object->Body);
  return Bodies;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

// The thread's own CPU time in microseconds: on a shared machine it does
// not count the time other processes take the core away.
double ThreadMicroseconds() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return double(T.tv_sec) * 1e6 + double(T.tv_nsec) * 1e-3;
}

// Ours (a frame of one step, as carsim and the program run it) and bare ODE
// on the same scene of Count things read from its file, in interleaved rounds of Steps steps each, after the
// boxes have come to rest (they take about 25 steps); medians of the time
// per step, as thread CPU time and as wall-clock time. The two worlds move
// in step, so each round they are in the same state; their bodies' places
// must agree after every round.
void BM_BoxesStep(benchmark::State& State) {
  const int Count = int(State.range(0));
  // Through a file, as a player's scene comes.
  const TScene Scene = ReadSceneFile(TBoxSceneFile(Count).Path);
  const int Boxes = Count - 2;
  TProg Ours;
  Ours.Scene = Scene;
  Ours.Prepare();
  TBareScene Bare(Scene);
  const std::vector<dBodyID> OurBodies = BodiesOf(Ours);
  // About the same work per round at every size.
  const int Steps = std::clamp(100000 / Count, 10, 1000), Rounds = 15, Settle = 60;
  const auto OurStep = [&] {
    Ours.PhysicsStep();
    Ours.ApplyControls();
  };
  for (int I = 0; I < Settle; ++I) {
    OurStep();
    Bare.Step();
  }
  std::vector<double> OurCpu, BareCpu, OurWall, BareWall;
  const auto Time = [Steps](const auto& Step, std::vector<double>& Cpu, std::vector<double>& Wall) {
    const double Start = ThreadMicroseconds();
    const auto WallStart = std::chrono::steady_clock::now();
    for (int I = 0; I < Steps; ++I) Step();
    const auto WallEnd = std::chrono::steady_clock::now();
    Cpu.push_back((ThreadMicroseconds() - Start) / Steps);
    Wall.push_back(std::chrono::duration<double, std::micro>(WallEnd - WallStart).count() / Steps);
  };
  bool Same = true;
  for (auto _ : State) {
    for (int Round = 0; Round < Rounds; ++Round) {
      // Each goes first every other round, so neither always finds the
      // caches as the other left them.
      if (Round % 2 == 0) Time(OurStep, OurCpu, OurWall);
      Time([&] { Bare.Step(); }, BareCpu, BareWall);
      if (Round % 2 == 1) Time(OurStep, OurCpu, OurWall);
      Same = Same && PlaceSum(OurBodies) == PlaceSum(Bare.Bodies);
    }
  }
  if (!Same) State.SkipWithError("bare ODE moved the bodies otherwise than ours");
  const double OurUs = Median(OurCpu), BareUs = Median(BareCpu);
  State.counters["ours_us"] = OurUs;
  State.counters["bare_us"] = BareUs;
  State.counters["ours/bare"] = OurUs / BareUs;
  State.counters["ours_us/box"] = OurUs / Boxes;
  State.counters["wall_ours/bare"] = Median(OurWall) / Median(BareWall);
}
BENCHMARK(BM_BoxesStep)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
