// One physics step of the real scene (obj/), against bare ODE doing the same.
#include <benchmark/benchmark.h>
#include <ode/ode.h>
#include <unistd.h>

#include <memory>

#include "car/car.h"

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
  Prog->UpPressed = true;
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
  TBare Bare{Prog.World, Prog.ContactGroup};
  dSpaceCollide(Prog.Space, &Bare, &BareCallback);
  dWorldStep(Prog.World, 0.05);
  dJointGroupEmpty(Prog.ContactGroup);
}

void RemoveTriMeshes(TProg& Prog) {
  Prog.TriMeshes.clear();
  for (dGeomID& Geom : Prog.RoadGeoms) Geom = nullptr;
  Prog.TestGeom = Prog.LoopGeom = nullptr;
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
    Prog->UpdateCamera(dBodyGetPosition(Prog->Car->ChassisBody),
                       dBodyGetRotation(Prog->Car->ChassisBody));
    Prog->ApplyControls();
    dBodySetTorque(Prog->Car->ChassisBody, 0, 0, 0);
  }
}
BENCHMARK(BM_CameraAndControls)->Unit(benchmark::kNanosecond);

// The collision pass alone, ours against bare.
void BM_Collide(benchmark::State& State) {
  const auto Prog = DrivingScene();
  for (auto _ : State) {
    dSpaceCollide(Prog->Space, Prog.get(), &TProg::NearCallback);
    dJointGroupEmpty(Prog->ContactGroup);
  }
}
BENCHMARK(BM_Collide)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_BareCollide(benchmark::State& State) {
  const auto Prog = DrivingScene();
  TBare Bare{Prog->World, Prog->ContactGroup};
  for (auto _ : State) {
    dSpaceCollide(Prog->Space, &Bare, &BareCallback);
    dJointGroupEmpty(Prog->ContactGroup);
  }
}
BENCHMARK(BM_BareCollide)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
