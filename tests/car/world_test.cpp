// Worlds built from scenes: again and alongside each other in one process,
// each with its own copies of the scaled meshes, their tri-mesh data built
// once for the things that share one; nothing chosen by a thing's name; and
// the control table the keys, recordings and carsim read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "car/car.h"
#include "car/controls.h"
#include "car/kinds.h"
#include "car/world.h"
#include "tests/support/ode_environment.h"

namespace {

// The driven car's pose after Steps steps of World with nothing held.
TPose PoseAfter(TWorld& World, int Steps) {
  for (int I = 0; I < Steps; ++I) World.Step();
  return PoseOf(World.Car->ChassisBody);
}

TEST(World, BuildsAgainAndAlongsideAnotherAndStepsAlike) {
  TFileMediaManager Media;
  auto First = std::make_unique<TWorld>(BuiltInScene(), Media);
  const TPose Alone = PoseAfter(*First, 300);
  {
    TWorld Beside(BuiltInScene(), Media);
    EXPECT_EQ(PoseAfter(Beside, 300), Alone);
  }
  First.reset();
  TWorld Again(BuiltInScene(), Media);
  EXPECT_EQ(PoseAfter(Again, 300), Alone);

  // The obstacle is ten times its file in every world; the cache keeps it
  // as the file has it.
  TMesh File;
  File.LoadFromFile("obj/test.mesh");
  const TMesh* Cached = Media.GetMesh("test");
  EXPECT_EQ(Cached->Points[0].X, File.Points[0].X);
  for (size_t I = 0; I < Again.Scene.Things.size(); ++I)
    if (Again.Scene.Things[I].Mesh == "test") {
      ASSERT_NE(Again.Made[I].Mesh, Cached);
      EXPECT_EQ(Again.Made[I].Mesh->Points[0].X, 10.0f * File.Points[0].X);
    }
}

TEST(World, OneMeshAtTwoScalesIsTwoCopies) {
  // The obstacle's mesh as it is, ten times and twice as large, and the
  // chassis as a tri-mesh three times as large: each thing collides with
  // and draws its own, and the cars keep theirs.
  TScene Scene = BuiltInScene();
  Scene.DrawOrder.clear();
  TThing Obstacle;
  for (const TThing& T : Scene.Things)
    if (T.Mesh == "test") Obstacle = T;
  for (const float Scale : {1.0f, 2.0f}) {
    Obstacle.MeshScale = Scale;
    Scene.Things.push_back(Obstacle);
  }
  Obstacle.Mesh = "chassis";
  Obstacle.MeshScale = 3;
  Scene.Things.push_back(Obstacle);
  TFileMediaManager Media;
  const TWorld World(Scene, Media);
  const size_t Last = Scene.Things.size() - 1;
  const TMesh* Test = Media.GetMesh("test");
  const TMesh* Chassis = Media.GetMesh("chassis");
  EXPECT_EQ(World.Made[Last - 2].Mesh, Test);
  EXPECT_EQ(World.Made[Last - 1].Mesh->Points[3].Z, 2 * Test->Points[3].Z);
  EXPECT_EQ(World.Made[Last].Mesh->Points[3].Z, 3 * Chassis->Points[3].Z);
  EXPECT_EQ(World.ChassisMesh, Chassis);
  EXPECT_EQ(World.DrawnMeshes().size(), 8u);  // chassis, wheel, test three ways, road, loop, big chassis
}

TEST(World, ThingsOfOneMeshAndScaleShareItsTriMeshData) {
  // Two more loops as the scene's and one twice as large: the first two
  // collide with the scene's loop's data, the third with its own.
  TScene Scene = BuiltInScene();
  Scene.DrawOrder.clear();
  size_t First = 0;
  for (size_t I = 0; I < Scene.Things.size(); ++I)
    if (Scene.Things[I].Mesh == "loop") First = I;
  TThing Loop = Scene.Things[First];
  for (const float Scale : {1.0f, 1.0f, 2.0f}) {
    Loop.Place[0] -= 200;
    Loop.MeshScale = Scale;
    Scene.Things.push_back(Loop);
  }
  TFileMediaManager Media;
  const TWorld World(Scene, Media);
  const auto Data = [&World](size_t I) { return dGeomTriMeshGetTriMeshDataID(World.Made[I].Geom); };
  const size_t Last = Scene.Things.size() - 1;
  EXPECT_EQ(Data(Last - 2), Data(First));
  EXPECT_EQ(Data(Last - 1), Data(First));
  EXPECT_NE(Data(Last), Data(First));
}

TEST(World, TheProgramBuildsItsWorldAnew) {
  TProg Prog;
  Prog.Prepare();
  const TPose Start = PoseOf(Prog.World->Car->ChassisBody);
  for (int I = 0; I < 200; ++I) Prog.PhysicsStep();
  ASSERT_FALSE(PoseOf(Prog.World->Car->ChassisBody) == Start);
  Prog.BuildWorld();
  EXPECT_EQ(Prog.World->StepCount, 0);
  EXPECT_EQ(PoseOf(Prog.World->Car->ChassisBody), Start);
}

TEST(World, NoThingIsChosenByItsName) {
  // Every thing named as another kind of thing is: built and stepped as
  // the built-in scene is.
  TScene Renamed = BuiltInScene();
  for (TThing& T : Renamed.Things)
    T.Name = T.Kind == tkTriMesh ? "box" : T.Kind == tkBox ? "road" : "obstacle";
  TFileMediaManager Media;
  TWorld Named(BuiltInScene(), Media);
  TWorld Others(Renamed, Media);
  ASSERT_EQ(Others.Made.size(), Named.Made.size());
  EXPECT_EQ(PoseAfter(Others, 300), PoseAfter(Named, 300));
}

TEST(Controls, EachControlHasItsKeyNameBitAndEffect) {
  const struct {
    SDLKey Key;
    const char* Name;
    unsigned Bit;
    dReal Speed, Steer;
    bool Torque;
  } Rows[] = {
      {SDLK_UP, "up", hkUp, 6.0, 0, false},       {SDLK_DOWN, "down", hkDown, -2.0, 0, false},
      {SDLK_LEFT, "left", hkLeft, 0, -0.5, false}, {SDLK_RIGHT, "right", hkRight, 0, 0.5, false},
      {SDLK_TAB, "tab", hkTab, 0, 0, true},        {SDLK_LSHIFT, "shift", hkShift, 0, 0, false},
      {SDLK_RSHIFT, "shift", hkShift, 0, 0, false},
  };
  for (const auto& R : Rows) {
    const TControl* Control = ControlOfKey(R.Key);
    ASSERT_NE(Control, nullptr) << R.Name;
    EXPECT_EQ(Control->Bit, R.Bit) << R.Name;
    EXPECT_EQ(KeysText(R.Bit), R.Name);
    unsigned Parsed = 0;
    EXPECT_TRUE(ParseKeys(R.Name, Parsed) && Parsed == R.Bit) << R.Name;
    const TDrive Drive = DriveOf(R.Bit);
    EXPECT_EQ(Drive.Speed, R.Speed) << R.Name;
    EXPECT_EQ(Drive.Steer, R.Steer) << R.Name;
    EXPECT_EQ(Drive.Torque, R.Torque) << R.Name;
  }
  // Down wins over Up, Right over Left; keys that hold nothing are none.
  EXPECT_EQ(DriveOf(hkUp | hkDown).Speed, -2.0);
  EXPECT_EQ(DriveOf(hkLeft | hkRight).Steer, 0.5);
  for (SDLKey Key : {SDLK_a, SDLK_r, SDLK_ESCAPE, SDLK_4, SDLK_F1, SDLK_UNKNOWN})
    EXPECT_EQ(ControlOfKey(Key), nullptr) << Key;
  // The bits follow the table, one each.
  for (size_t I = 0; I < std::size(ControlTable); ++I) EXPECT_EQ(ControlTable[I].Bit, 1u << I);
}

TEST(Kinds, EachKindIsFoundByItsElement) {
  for (int K = 0; K < ThingKindCount; ++K) {
    TThingKind Found = ThingKindCount;
    EXPECT_TRUE(KindOfElement(KindOf(TThingKind(K)).Element, Found));
    EXPECT_EQ(Found, K);
  }
  TThingKind Found;
  for (const char* Name : {"", "Box", "cylinder", "place", "scene"})
    EXPECT_FALSE(KindOfElement(Name, Found)) << Name;
}

}  // namespace
