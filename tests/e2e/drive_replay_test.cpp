// The committed drive over the jump and into the boxes, played back by the
// real program in a window of its own and by carsim: both reach the pose
// recorded before the scene was last reworked.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const char kDrive[] = "tests/drives/jump-and-boxes.rec";

TEST(DriveReplay, TheProgramAndCarsimReachTheRecordedPose) {
  const TScratch Scratch{"car-drive-replay"};
  ASSERT_FALSE(Scratch.Path.empty());
  const TXServer Server;
  ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
  const std::string Matches = std::string("the replay of \"") + kDrive +
                              "\" matches: 1100 steps, the same final pose\n";
  {
    TChild Car({CAR_BINARY_DIR "/car/car", "--replay", kDrive}, CAR_SOURCE_DIR,
               CarEnv(Server.Name), Scratch.Path / "car");
    EXPECT_EQ(Car.WaitExit(120), std::optional<int>(0)) << Car.Stderr();
    EXPECT_EQ(Car.Stderr(), "car: " + Matches);
  }
  TChild Sim({CAR_BINARY_DIR "/tools/carsim/carsim", "--every", "100000", "--replay", kDrive},
             CAR_SOURCE_DIR, CarEnv(""), Scratch.Path / "carsim");
  EXPECT_EQ(Sim.WaitExit(60), std::optional<int>(0)) << Sim.Stderr();
  EXPECT_EQ(Sim.Stderr(), "carsim: " + Matches);
}

// The built-in scene written as a file and played by the program: the same
// drive, the same pose.
TEST(DriveReplay, TheProgramPlaysTheBuiltInSceneWrittenAsAFile) {
  const TScratch Scratch{"car-scene-replay"};
  ASSERT_FALSE(Scratch.Path.empty());
  const std::string Scene = (Scratch.Path / "built-in.xml").string();
  TChild Write({CAR_BINARY_DIR "/tools/carsim/carsim", "--write-scene", Scene}, CAR_SOURCE_DIR,
               CarEnv(""), Scratch.Path / "write");
  ASSERT_EQ(Write.WaitExit(30), std::optional<int>(0)) << Write.Stderr();
  const TXServer Server;
  ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
  TChild Car({CAR_BINARY_DIR "/car/car", "--scene", Scene, "--replay", kDrive}, CAR_SOURCE_DIR,
             CarEnv(Server.Name), Scratch.Path / "car");
  EXPECT_EQ(Car.WaitExit(120), std::optional<int>(0)) << Car.Stderr();
  EXPECT_EQ(Car.Stderr(), std::string("car: the replay of \"") + kDrive +
                              "\" matches: 1100 steps, the same final pose\n");
}

// A scene file that cannot be played is said before a window is asked for:
// with no display at all, the scene's line still comes, not the window's.
TEST(DriveReplay, ABadSceneFileEndsTheProgramBeforeItsWindow) {
  const TScratch Scratch{"car-bad-scene"};
  ASSERT_FALSE(Scratch.Path.empty());
  const std::string Scene = (Scratch.Path / "bad.xml").string();
  WriteFile(Scene, "<scene version=\"1\"><car driven=\"true\"/><box size=\"1 1 1\" mass=\"0\" texture=\"cassa\"/></scene>");
  TChild Car({CAR_BINARY_DIR "/car/car", "--scene", Scene}, CAR_SOURCE_DIR, CarEnv(""),
             Scratch.Path / "car");
  EXPECT_EQ(Car.WaitExit(30), std::optional<int>(1));
  EXPECT_EQ(Car.Stderr(), Scene + ": thing 2 (box): mass must be at least 0.001\n");
}

// A step the physics cannot make in its memory (2744 boxes touching in a
// lattice, all solved at once) ends carsim and the program with one line
// naming the step, status 1; the drive recorded is kept up to there, ended.
TEST(DriveReplay, AStepThePhysicsCannotMakeEndsTheRunAndTheRecording) {
  const TScratch Scratch{"car-step-fails"};
  ASSERT_FALSE(Scratch.Path.empty());
  std::string Text = "<scene version=\"1\"><ground texture=\"marmoblu\"/><car y=\"6\" driven=\"true\"/>";
  for (int I = 0; I < 14; ++I)
    for (int J = 0; J < 14; ++J)
      for (int K = 0; K < 14; ++K)
        Text += "<box x=\"" + std::to_string(20 + I) + "\" y=\"" + std::to_string(J) + ".5\" z=\"" +
                std::to_string(20 + K) + "\" size=\"1 1 1\" mass=\"0.05\" texture=\"cassa\"/>";
  const std::string Scene = (Scratch.Path / "lattice.scene").string();
  WriteFile(Scene, Text + "</scene>\n");
  const std::string Failed = "step 1: the physics could not be solved in 1 GB of memory\n";
  TChild Sim({CAR_BINARY_DIR "/tools/carsim/carsim", "--scene", Scene, "--steps", "3"}, CAR_SOURCE_DIR,
             CarEnv(""), Scratch.Path / "carsim");
  EXPECT_EQ(Sim.WaitExit(60), std::optional<int>(1));
  EXPECT_EQ(Sim.Stderr(), "carsim: " + Failed);
  EXPECT_EQ(Sim.Stdout(), "step,x,y,z,vx,vy,vz,fx,fy,fz,ux,uy,uz\n");
  const TXServer Server;
  ASSERT_FALSE(Server.Name.empty()) << "Xvfb did not start";
  const std::string Drive = (Scratch.Path / "drive.rec").string();
  TChild Car({CAR_BINARY_DIR "/car/car", "--scene", Scene, "--record", Drive}, CAR_SOURCE_DIR,
             CarEnv(Server.Name), Scratch.Path / "car");
  EXPECT_EQ(Car.WaitExit(60), std::optional<int>(1));
  EXPECT_EQ(Car.Stderr(), "car: " + Failed);
  const std::string Recorded = ReadFile(Drive);
  EXPECT_NE(Recorded.find("\nend 0 position 0 6 0 "), std::string::npos) << Recorded;
}

}  // namespace
