// SIGTERM and SIGINT end the program and carsim within about a second,
// even in frames of many slow steps and in steps that take longer than
// that: heaps of boxes just touching, every step solving all of them at
// once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "tests/support/files.h"
#include "tests/support/process.h"

// Last: Xlib defines Status, Bool and None as macros.
#include <X11/Xlib.h>

namespace {

// Boxes of side 1, a block of Across by Up by Across, each touching its
// neighbours.
std::string HeapScene(int Across, int Up) {
  std::string Text = "<scene version=\"1\"><ground texture=\"marmoblu\"/><car y=\"6\" driven=\"true\"/>";
  for (int I = 0; I < Across; ++I)
    for (int J = 0; J < Up; ++J)
      for (int K = 0; K < Across; ++K)
        Text += "<box x=\"" + std::to_string(30 + I) + "\" y=\"" + std::to_string(J) + ".5\" z=\"" +
                std::to_string(30 + K) + "\" size=\"1 1 1\" mass=\"1\" texture=\"cassa\"/>";
  return Text + "</scene>\n";
}

// Whether Display shows a mapped window of its own.
bool WindowShown(Display* Dpy) {
  Window Root = DefaultRootWindow(Dpy), Parent, *Children = nullptr;
  unsigned int N = 0;
  bool Shown = false;
  if (!XQueryTree(Dpy, Root, &Root, &Parent, &Children, &N)) return false;
  for (unsigned int I = 0; I < N && !Shown; ++I) {
    XWindowAttributes A;
    Shown = XGetWindowAttributes(Dpy, Children[I], &A) && A.map_state == IsViewable;
  }
  if (Children) XFree(Children);
  return Shown;
}

// Records a drive on Scene, sends Signal After its window showed, and
// gives the exit status within 3 s (nothing when it ran on) and the
// recording.
std::pair<std::optional<int>, std::string> SignalDrive(const std::filesystem::path& Folder,
                                                       const std::string& Scene, int Signal,
                                                       std::chrono::milliseconds After) {
  const std::string SceneFile = (Folder / "heap.scene").string();
  WriteFile(SceneFile, Scene);
  const std::string Drive = (Folder / "drive.rec").string();
  const TXServer Server;
  EXPECT_FALSE(Server.Name.empty()) << "Xvfb did not start";
  Display* Dpy = XOpenDisplay(Server.Name.c_str());
  EXPECT_NE(Dpy, nullptr);
  if (!Dpy) return {};
  TChild Car({CAR_BINARY_DIR "/car/car", "--scene", SceneFile, "--record", Drive}, CAR_SOURCE_DIR,
             CarEnv(Server.Name), Folder / "car");
  const bool Shown = WaitFor(30, [&] { return WindowShown(Dpy) || !Car.Running(); });
  XCloseDisplay(Dpy);
  EXPECT_TRUE(Shown && Car.Running()) << Car.Stderr();
  std::this_thread::sleep_for(After);
  kill(Car.Pid, Signal);
  const std::optional<int> Ended = Car.WaitExit(3);
  EXPECT_TRUE(Ended.has_value()) << "still running 3 s after the signal";
  return {Ended, ReadFile(Drive)};
}

// carsim replays Drive to its recorded pose.
void ExpectReplayMatches(const std::filesystem::path& Folder) {
  TChild Sim({CAR_BINARY_DIR "/tools/carsim/carsim", "--every", "100000", "--replay",
              (Folder / "drive.rec").string()},
             CAR_SOURCE_DIR, CarEnv(""), Folder / "carsim");
  EXPECT_EQ(Sim.WaitExit(120), std::optional<int>(0)) << Sim.Stderr();
  EXPECT_NE(Sim.Stderr().find("matches"), std::string::npos) << Sim.Stderr();
}

// 125 boxes, each step longer than the second allowed: the watchdog ends
// the drive at the last whole step.
TEST(Signal, AStepLongerThanASecondStillEndsTheProgramAndItsRecording) {
  const TScratch Scratch{"car-signal-slow"};
  ASSERT_FALSE(Scratch.Path.empty());
  const auto [Ended, Recorded] =
      SignalDrive(Scratch.Path, HeapScene(5, 5), SIGTERM, std::chrono::milliseconds(300));
  ASSERT_TRUE(Ended.has_value());
  EXPECT_TRUE(*Ended == 0 || *Ended == 128 + SIGTERM) << *Ended;
  EXPECT_NE(Recorded.find("\nend "), std::string::npos) << Recorded;
  ExpectReplayMatches(Scratch.Path);
}

// 25 boxes, steps slower than the clock: a frame owes more and more of
// them, yet they stop between two and the program ends as on Escape.
TEST(Signal, AFrameOfManyStepsStopsBetweenTwo) {
  const TScratch Scratch{"car-signal-many"};
  ASSERT_FALSE(Scratch.Path.empty());
  const auto [Ended, Recorded] =
      SignalDrive(Scratch.Path, HeapScene(5, 1), SIGINT, std::chrono::milliseconds(1500));
  EXPECT_EQ(Ended, std::optional<int>(0));
  EXPECT_NE(Recorded.find("\nend "), std::string::npos) << Recorded;
  ExpectReplayMatches(Scratch.Path);
}

TEST(Signal, SlowStepsStillEndCarsim) {
  const TScratch Scratch{"carsim-signal"};
  ASSERT_FALSE(Scratch.Path.empty());
  const std::string Scene = (Scratch.Path / "heap.scene").string();
  WriteFile(Scene, HeapScene(5, 5));
  TChild Sim({CAR_BINARY_DIR "/tools/carsim/carsim", "--scene", Scene, "--steps", "5"},
             CAR_SOURCE_DIR, CarEnv(""), Scratch.Path / "carsim");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(Sim.Running()) << Sim.Stderr();
  kill(Sim.Pid, SIGINT);
  EXPECT_EQ(Sim.WaitExit(3), std::optional<int>(128 + SIGINT)) << Sim.Stderr();
}

}  // namespace
