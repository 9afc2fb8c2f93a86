// Exec to the first frame on screen: car against the bare SDL + GL program
// that opens the same window, clears it and swaps, in interleaved rounds.
// Needs an X display: xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ...
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tests/bench/box_scenes.h"

namespace {

double Seconds(const timespec& T) { return double(T.tv_sec) + double(T.tv_nsec) * 1e-9; }

// Milliseconds from just before exec to the probe's first swap; < 0 when the
// program ended without presenting a frame. Scene, when given, is played
// with --scene.
double ExecToFirstFrame(const char* Program, const std::string& Scene = "") {
  const std::string Stamp = "/tmp/first-frame-" + std::to_string(getpid());
  std::remove(Stamp.c_str());
  timespec Start{};
  clock_gettime(CLOCK_MONOTONIC, &Start);
  const pid_t Child = fork();
  if (Child == 0) {
    if (chdir(CAR_SOURCE_DIR) != 0) _exit(127);  // obj/ is there
    setenv("LD_PRELOAD", FIRST_FRAME_PROBE, 1);
    setenv("FIRST_FRAME_FILE", Stamp.c_str(), 1);
    if (Scene.empty())
      execl(Program, Program, static_cast<char*>(nullptr));
    else
      execl(Program, Program, "--scene", Scene.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  long long Sec = 0;
  long Nsec = 0;
  std::FILE* File = std::fopen(Stamp.c_str(), "r");
  const bool Read = File && std::fscanf(File, "%lld %ld", &Sec, &Nsec) == 2;
  if (File) std::fclose(File);
  std::remove(Stamp.c_str());
  if (!Read) return -1;
  timespec Frame{};
  Frame.tv_sec = time_t(Sec);
  Frame.tv_nsec = Nsec;
  return (Seconds(Frame) - Seconds(Start)) * 1000.0;
}

void BM_ExecToFirstFrame(benchmark::State& State) {
  const int Rounds = 7;
  std::vector<double> Car, Bare;
  for (auto _ : State) {
    ExecToFirstFrame(CAR_PROGRAM);  // warm the file cache
    for (int Round = 0; Round < Rounds; ++Round) {
      Car.push_back(ExecToFirstFrame(CAR_PROGRAM));
      Bare.push_back(ExecToFirstFrame(BARE_PROGRAM));
    }
  }
  if (std::min(*std::min_element(Car.begin(), Car.end()), *std::min_element(Bare.begin(), Bare.end())) < 0) {
    State.SkipWithError("a program showed no frame (is there a display?)");
    return;
  }
  std::sort(Car.begin(), Car.end());
  std::sort(Bare.begin(), Bare.end());
  State.counters["car_ms"] = Car[Car.size() / 2];
  State.counters["bare_ms"] = Bare[Bare.size() / 2];
  State.counters["car/bare"] = Car[Car.size() / 2] / Bare[Bare.size() / 2];
}
BENCHMARK(BM_ExecToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// car with the scene file of 10,000 things, 9,998 of them boxes, against car
// with its built-in scene, in interleaved rounds. Start-up reads, checks and
// builds the scene, and the first call of the frame code runs the steps the
// start-up time pays for before it draws (or, past a second, is dropped and
// the next one draws).
void BM_ExecToFirstFrameBoxes(benchmark::State& State) {
  const TBoxSceneFile File(10000);
  const int Rounds = 7;
  std::vector<double> Boxes, BuiltIn;
  for (auto _ : State) {
    ExecToFirstFrame(CAR_PROGRAM, File.Path);  // warm the file cache
    for (int Round = 0; Round < Rounds; ++Round) {
      Boxes.push_back(ExecToFirstFrame(CAR_PROGRAM, File.Path));
      BuiltIn.push_back(ExecToFirstFrame(CAR_PROGRAM));
    }
  }
  if (std::min(*std::min_element(Boxes.begin(), Boxes.end()),
               *std::min_element(BuiltIn.begin(), BuiltIn.end())) < 0) {
    State.SkipWithError("a program showed no frame (is there a display?)");
    return;
  }
  std::sort(Boxes.begin(), Boxes.end());
  std::sort(BuiltIn.begin(), BuiltIn.end());
  State.counters["boxes_ms"] = Boxes[Boxes.size() / 2];
  State.counters["built_in_ms"] = BuiltIn[BuiltIn.size() / 2];
}
BENCHMARK(BM_ExecToFirstFrameBoxes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
