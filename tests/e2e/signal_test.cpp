// SIGTERM and SIGINT end the program and carsim within about a second,
// even in the middle of steps that take longer than that: a heap of boxes
// just touching, every step solving all of them at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/process.h"

// Last: Xlib defines Status, Bool and None as macros.
#include <X11/Xlib.h>

namespace {

// 125 boxes of side 1, a block of 5 by 5 by 5 each touching its neighbours.
std::string HeapScene() {
  std::string Text = "<scene version=\"1\"><ground texture=\"marmoblu\"/><car y=\"6\" driven=\"true\"/>";
  for (int I = 0; I < 5; ++I)
    for (int J = 0; J < 5; ++J)
      for (int K = 0; K < 5; ++K)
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

TEST(Signal, SlowStepsStillEndTheProgramAndItsRecording) {
  const TScratch Scratch{"car-signal"};
  ASSERT_FALSE(Scratch.Path.empty());
  const std::string Scene = (Scratch.Path / "heap.scene").string();
  WriteFile(Scene, HeapScene());
  const std::string Drive = (Scratch.Path / "drive.rec").string();
  {
    const TXServer Server;
    ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
    Display* Dpy = XOpenDisplay(Server.Name.c_str());
    ASSERT_NE(Dpy, nullptr);
    TChild Car({CAR_BINARY_DIR "/car/car", "--scene", Scene, "--record", Drive}, CAR_SOURCE_DIR,
               CarEnv(Server.Name), Scratch.Path / "car");
    const bool Shown = WaitFor(30, [&] { return WindowShown(Dpy) || !Car.Running(); });
    XCloseDisplay(Dpy);
    ASSERT_TRUE(Shown && Car.Running()) << Car.Stderr();
    // Into the first steps, each longer than the second allowed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(Car.Pid, SIGTERM);
    const std::optional<int> Ended = Car.WaitExit(3);
    ASSERT_TRUE(Ended.has_value()) << "still running 3 s after SIGTERM";
    EXPECT_TRUE(*Ended == 0 || *Ended == 128 + SIGTERM) << *Ended << Car.Stderr();
  }
  const std::string Recorded = ReadFile(Drive);
  EXPECT_NE(Recorded.find("\nend "), std::string::npos) << Recorded;
  TChild Sim({CAR_BINARY_DIR "/tools/carsim/carsim", "--every", "100000", "--replay", Drive},
             CAR_SOURCE_DIR, CarEnv(""), Scratch.Path / "carsim");
  EXPECT_EQ(Sim.WaitExit(120), std::optional<int>(0)) << Sim.Stderr();
  EXPECT_NE(Sim.Stderr().find("matches"), std::string::npos) << Sim.Stderr();
}

TEST(Signal, SlowStepsStillEndCarsim) {
  const TScratch Scratch{"carsim-signal"};
  ASSERT_FALSE(Scratch.Path.empty());
  const std::string Scene = (Scratch.Path / "heap.scene").string();
  WriteFile(Scene, HeapScene());
  TChild Sim({CAR_BINARY_DIR "/tools/carsim/carsim", "--scene", Scene, "--steps", "5"},
             CAR_SOURCE_DIR, CarEnv(""), Scratch.Path / "carsim");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(Sim.Running()) << Sim.Stderr();
  kill(Sim.Pid, SIGINT);
  EXPECT_EQ(Sim.WaitExit(3), std::optional<int>(128 + SIGINT)) << Sim.Stderr();
}

}  // namespace
