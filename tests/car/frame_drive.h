// Drives of the real scene through the program's frame code: key events
// between frames of uneven length, every change taken down as the program
// reports it, as the recorder would write it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "car/sim.h"
#include "tests/support/keys.h"

struct TKey {
  uint32_t AtMs;
  SDLKey Key;
  bool Down;
};

// The frames of a loaded machine (9 to 41 ms) up to EndMs with Script's key
// events between them, the changes taken down as the program reports them.
inline TRecording Drive(TSimulator& Sim, const std::vector<TKey>& Script, int64_t& PausedFrames,
                        uint32_t EndMs = 9000) {
  TRecording Recording;
  Sim.Prog.ControlsChanged = [&](const TControlChange& C) { Recording.Changes.push_back(C); };
  PausedFrames = 0;
  size_t Next = 0;
  const auto Send = [&](const TKey& K) {
    if (K.Down)
      Sim.Prog.HandleKeyDown(KeyEvent(K.Key, true));
    else
      Sim.Prog.HandleKeyUp(KeyEvent(K.Key, false));
  };
  for (uint32_t Now = 1, I = 0; Now < EndMs; Now += 9 + (I * 7919) % 33, ++I) {
    for (; Next < Script.size() && Script[Next].AtMs <= Now; ++Next) Send(Script[Next]);
    const int64_t Before = Sim.Prog.World->StepCount;
    const bool Paused = Sim.Prog.Paused;
    const int Run = Sim.Prog.AdvanceClock(Now);
    if (Paused) {
      ++PausedFrames;
      EXPECT_EQ(Run, 0) << Now;
      EXPECT_EQ(Sim.Prog.World->StepCount, Before) << Now;
    } else {
      // No frame pays for more than its own gap of at most 41 ms.
      EXPECT_LE(Run, 6) << Now;
    }
  }
  // Events after the last frame still count, as the program's last ones
  // before Escape do.
  for (; Next < Script.size(); ++Next) Send(Script[Next]);
  Sim.Prog.ControlsChanged = nullptr;
  Recording.Steps = Sim.Prog.World->StepCount;
  Recording.Final = PoseOf(Sim.Prog.World->Car->ChassisBody);
  return Recording;
}
