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

namespace {

double Seconds(const timespec& T) { return double(T.tv_sec) + double(T.tv_nsec) * 1e-9; }

// Milliseconds from just before exec to the probe's first swap; < 0 when the
// program ended without presenting a frame.
double ExecToFirstFrame(const char* Program) {
  const std::string Stamp = "/tmp/first-frame-" + std::to_string(getpid());
  std::remove(Stamp.c_str());
  timespec Start{};
  clock_gettime(CLOCK_MONOTONIC, &Start);
  const pid_t Child = fork();
  if (Child == 0) {
    if (chdir(CAR_SOURCE_DIR) != 0) _exit(127);  // obj/ is there
    setenv("LD_PRELOAD", FIRST_FRAME_PROBE, 1);
    setenv("FIRST_FRAME_FILE", Stamp.c_str(), 1);
    execl(Program, Program, static_cast<char*>(nullptr));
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

}  // namespace
