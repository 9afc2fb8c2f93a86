// A drive recorded before the scene was last reworked: over the first ramp,
// into the column of boxes and to a stop, with steering, the brake, Tab and
// three skins. Its end pose was taken down then; the scene as built now must
// play it to the very same pose, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "car/recording.h"
#include "car/sim.h"
#include "tests/support/ode_environment.h"

namespace {

const char kDrive[] = CAR_SOURCE_DIR "/tests/drives/jump-and-boxes.rec";

TEST(RecordedDrive, OverTheJumpAndIntoTheBoxesReplaysToItsPose) {
  const TRecording Drive = ReadRecording(kDrive);
  ASSERT_EQ(Drive.Steps, 1100);
  TSimulator Sim;
  const TPose Final = Replay(Sim, Drive);
  EXPECT_EQ(Sim.Prog.World->StepCount, Drive.Steps);
  EXPECT_EQ(PoseDifference(Final, Drive.Final), "");
  // The drive went where it was meant to: it knocked boxes out of their
  // column, so its pose depends on them.
  double Farthest = 0;
  for (int I = 0; I < 10; ++I) {
    const dReal* P = dBodyGetPosition(Sim.Prog.World->Objects[I]->Body);
    Farthest = std::max(Farthest, std::hypot(P[0] + 25, P[2] - 35));
  }
  EXPECT_GT(Farthest, 1);
}

}  // namespace
