// What ghosts cost a frame of the race on the circuit: the driven car plays
// the author's drive beside 0, 1 or 3 ghosts of it, one frame at 60 a second
// per iteration, for one lap. Needs an X display:
// xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ...
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

#include "car/car.h"
#include "car/startup.h"
#include "drawing/drawworldunit.h"
#include "framework/screenunit.h"

namespace {

const char kScene[] = "courses/circuit.scene";
const char kDrive[] = "courses/circuit.author.rec";
// The author's lap is 3612 steps of 7.5 ms: this many frames of 16.5 ms.
const int kLapFrames = 1642;

// ODE, the source tree as working folder, and, when Drawn, the window, light
// and quadric the program entry sets up; false when one is missing.
struct TBench {
  std::unique_ptr<TScreen> Screen;
  bool Open(bool Drawn) {
    if (chdir(CAR_SOURCE_DIR) != 0) return false;  // obj/ and courses/ are there
    dInitODE2(0);
    SilenceOdeMessages();
    if (!Drawn) return true;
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
  ~TBench() {
    if (Screen) FreeQuadric();
    Screen.reset();
    dCloseODE();
  }
};

// The program on the circuit as a replay of Drive starts it, with Count
// ghosts of the author's drive and the head-up display shown.
std::unique_ptr<TProg> MakeRace(const TRecording& Drive, int Count, bool Drawn) {
  const TStart Start = ReadStart(kScene, "", stderr);
  auto Prog = std::make_unique<TProg>();
  Prog->Scene = Start.Scene;
  Prog->SceneFile = Start.SceneFile;
  Prog->SceneSum = Start.SceneSum;
  Prog->Prepare(StartMedia(Start));
  if (Drawn) Prog->Renderer = std::make_unique<TRenderer>(*Prog->World, *Prog->MediaManager);
  for (int Index = 0; Index < Count; ++Index)
    Prog->Ghosts.push_back(
        std::make_unique<TGhost>(ReadGhost(kDrive, Start.Scene, Start.SceneFile, Start.SceneSum),
                                 Prog->Scene, *Prog->MediaManager, Index));
  Prog->Playback = &Drive;
  Prog->Hud.Shown = true;
  return Prog;
}

// Frames 16 and 17 ms apart in turn, drawn and finished or physics only;
// back to the start (untimed) once the drive is over.
void RunFrames(benchmark::State& State, bool Drawn) {
  TBench Bench;
  if (!Bench.Open(Drawn)) {
    State.SkipWithError("no display");
    return;
  }
  const TRecording Drive = ReadRecording(kDrive);
  const std::unique_ptr<TProg> Prog = MakeRace(Drive, int(State.range(0)), Drawn);
  uint32_t Now = 1000;
  Prog->Clock.LastTicks = Now;
  if (Drawn) {
    Prog->Render();  // loads every texture
    glFinish();
  }
  int64_t Frames = 0, Steps = 0;
  for (auto _ : State) {
    if (Prog->PlaybackDone()) {
      State.PauseTiming();
      Prog->SeekTo(0);
      State.ResumeTiming();
    }
    const int64_t Before = Prog->World->StepCount;
    Now += 16 + uint32_t(Frames & 1);
    if (Drawn) {
      Prog->FrameTick(Now);
      glFinish();
    } else {
      Prog->AdvanceClock(Now);
    }
    Steps += Prog->World->StepCount - Before;
    ++Frames;
  }
  State.counters["steps_per_frame"] = double(Steps) / double(Frames);
}

void BM_RaceFrame(benchmark::State& State) { RunFrames(State, true); }
BENCHMARK(BM_RaceFrame)
    ->ArgName("ghosts")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Iterations(kLapFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same frames without the drawing: what the physics of the car and of
// each ghost's world costs.
void BM_RacePhysics(benchmark::State& State) { RunFrames(State, false); }
BENCHMARK(BM_RacePhysics)
    ->ArgName("ghosts")
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Iterations(kLapFrames)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
