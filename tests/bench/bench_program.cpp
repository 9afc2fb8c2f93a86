// Start-up, frame and frame-rate costs of the whole program on the real
// scene. Needs an X display: xvfb-run -a -s "-screen 0 1024x768x24" ...
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "car/car.h"
#include "drawing/drawmeshunit.h"
#include "drawing/drawworldunit.h"
#include "framework/screenunit.h"

namespace {

// The window, light and quadric the program entry sets up; false without a display.
struct TWindow {
  std::unique_ptr<TScreen> Screen;
  bool Open() {
    if (chdir(CAR_SOURCE_DIR) != 0) return false;  // obj/ is there
    dInitODE2(0);
    // A server that resets when its last client leaves refuses connections
    // for a moment.
    for (int Try = 0;; ++Try) {
      Screen = std::make_unique<TScreen>("car bench", 800, 600, 16, false);
      if (Screen->Init()) break;
      Screen.reset();
      if (Try == 100) return false;
      SDL_Delay(20);
    }
    SetUpLight();
    InitQuadric();
    return true;
  }
  ~TWindow() {
    FreeQuadric();
    Screen.reset();
    dCloseODE();
  }
};

// Start up to the loop: meshes, their lists, the scene.
std::unique_ptr<TProg> MakeProg() {
  auto Prog = std::make_unique<TProg>();
  Prog->Prepare();
  Prog->Renderer = std::make_unique<TRenderer>(*Prog->World, *Prog->MediaManager);
  return Prog;
}

// From opening the window to the first frame on screen, as the program's
// first loop iteration does it (its clock counts from SDL's start).
void BM_StartToFirstFrame(benchmark::State& State) {
  for (auto _ : State) {
    TWindow Window;
    std::unique_ptr<TProg> Prog;
    if (!Window.Open()) {
      State.SkipWithError("no display");
      break;
    }
    Prog = MakeProg();
    Prog->FrameTick();
    glFinish();
    State.PauseTiming();
    Prog.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One Render of the settled scene seen from behind the car, swap included.
void RenderScene(benchmark::State& State) {
  TWindow Window;
  if (!Window.Open()) {
    State.SkipWithError("no display");
    return;
  }
  std::unique_ptr<TProg> Prog = MakeProg();
  Prog->Camera.Position = TVector{0.0f, 16.0f, -25.0f};
  for (int I = 0; I < 200; ++I) Prog->PhysicsStep();
  Prog->Render();  // loads every texture
  for (auto _ : State) Prog->Render();
  glFinish();
}
void BM_Render(benchmark::State& State) { RenderScene(State); }
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);
// The same with the renderer's worker threads counted in.
void BM_RenderProcessCpu(benchmark::State& State) { RenderScene(State); }
BENCHMARK(BM_RenderProcessCpu)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One frame, finished, seen from a corner of the floor looking in or out,
// 10 up and a little down: mostly the floor, or mostly the land beyond it.
void BM_DrawLookingFromTheCorner(benchmark::State& State) {
  TWindow Window;
  if (!Window.Open()) {
    State.SkipWithError("no display");
    return;
  }
  std::unique_ptr<TProg> Prog = MakeProg();
  const float Way = State.range(0) ? 1.0f : -1.0f;
  TView View;
  View.Eye = {-70, 10, -70};
  View.Target = {-70 - 100 * Way, 0, -70 - 100 * Way};
  Prog->Renderer->Draw(View, Prog->Controls.Skin);  // loads every texture
  for (auto _ : State) {
    Prog->Renderer->Draw(View, Prog->Controls.Skin);
    glFinish();
  }
  State.SetLabel(State.range(0) ? "looking out" : "looking in");
}
BENCHMARK(BM_DrawLookingFromTheCorner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mesh "loop" sent vertex by vertex, without its display list.
void BM_DrawLoopMesh(benchmark::State& State) {
  TWindow Window;
  if (!Window.Open()) {
    State.SkipWithError("no display");
    return;
  }
  std::unique_ptr<TProg> Prog = MakeProg();
  const TMesh& Loop = *Prog->MediaManager->GetMesh("loop");
  glEnable(GL_TEXTURE_2D);
  for (auto _ : State) DrawMeshImmediate(Loop);
  glFinish();
  State.counters["triangles"] = Loop.FaceCount;
}
BENCHMARK(BM_DrawLoopMesh)->Unit(benchmark::kMillisecond);

// The running program's loop for three seconds: events, physics, controls,
// drawing and the 10 ms sleep of every iteration.
void BM_FramesPerSecond(benchmark::State& State) {
  TWindow Window;
  if (!Window.Open()) {
    State.SkipWithError("no display");
    return;
  }
  std::unique_ptr<TProg> Prog = MakeProg();
  int Frames = 0;
  double Seconds = 0;
  for (auto _ : State) {
    Frames = 0;
    const auto Begin = std::chrono::steady_clock::now();
    Prog->Loop = std::make_unique<TOpenGlRealTimeLoop>([&] {
      if (Prog->AdvanceClock(SDL_GetTicks())) {
        Prog->Render();
        ++Frames;
      }
      Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
      if (Seconds >= 3.0) Prog->Loop->Terminate();
    });
    Prog->Loop->Run();
  }
  State.counters["fps"] = Frames / Seconds;
}
BENCHMARK(BM_FramesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

namespace {

// What a frame costs with nothing in it: the clear and the swap.
void BM_ClearAndSwap(benchmark::State& State) {
  TWindow Window;
  if (!Window.Open()) {
    State.SkipWithError("no display");
    return;
  }
  for (auto _ : State) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
  }
}
BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The tiled floor alone, finished but not swapped.
void BM_DrawGround(benchmark::State& State) {
  TWindow Window;
  if (!Window.Open()) {
    State.SkipWithError("no display");
    return;
  }
  std::unique_ptr<TProg> Prog = MakeProg();
  glLoadIdentity();
  gluLookAt(0, 16, -25, 0, 1, 0, 0, 1, 0);
  TFrame Frame(*Prog->MediaManager, *Prog->World, Prog->Controls.Skin);
  for (auto _ : State) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    DrawGroundThing(Frame, Prog->Scene.Things[0], Prog->World->Made[0]);
    glFinish();
  }
}
BENCHMARK(BM_DrawGround)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
