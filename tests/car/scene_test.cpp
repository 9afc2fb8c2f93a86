#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "tests/car/crowded_scene.h"
#include "tests/car/scene_fixture.h"
#include "tests/error_of.h"

namespace {

void ExpectAt(const dReal* P, dReal X, dReal Y, dReal Z) {
  EXPECT_NEAR(P[0], X, 1e-9);
  EXPECT_NEAR(P[1], Y, 1e-9);
  EXPECT_NEAR(P[2], Z, 1e-9);
}

dJointID Hinge(dBodyID Wheel) { return dBodyGetJoint(Wheel, 0); }

TEST(Scene, SpaceHoldsThirtyTwoMembersAndGravityIsOneDown) {
  const auto Prog = BoxScene();
  EXPECT_EQ(dSpaceGetNumGeoms(Prog->World->Space), 32);
  dVector3 G;
  dWorldGetGravity(Prog->World->OdeWorld, G);
  ExpectAt(G, 0, -1, 0);
  EXPECT_EQ(dSpaceGetNumGeoms(Prog->World->Car->Space), 5);
  const TOdeCar* Cars[] = {Prog->World->Car, Prog->World->OtherCars[0], Prog->World->OtherCars[1],
                           Prog->World->OtherCars[2], Prog->World->OtherCars[3]};
  for (const TOdeCar* Car : Cars)
    EXPECT_EQ(dGeomGetSpace(reinterpret_cast<dGeomID>(Car->Space)), Prog->World->Space);
  // The tri-mesh geoms of the scene, in the order made: the obstacle, the
  // road pieces, the loop; the data built once for each mesh, so that the
  // road pieces share theirs.
  std::vector<dGeomID> TriMeshes;
  for (int I = 0; I < dSpaceGetNumGeoms(Prog->World->Space); ++I)
    if (dGeomGetClass(dSpaceGetGeom(Prog->World->Space, I)) == dTriMeshClass)
      TriMeshes.push_back(dSpaceGetGeom(Prog->World->Space, I));
  ASSERT_EQ(TriMeshes.size(), 13u);
  std::vector<dGeomID> Made;
  for (const char* Name : {"obstacle", "road", "loop"})
    for (const TMadeThing& M : MadeNamed(*Prog->World, Name)) Made.push_back(M.Geom);
  ASSERT_EQ(Made.size(), 13u);
  std::vector<dTriMeshDataID> Data;
  for (dGeomID Geom : Made) {
    EXPECT_EQ(std::count(TriMeshes.begin(), TriMeshes.end(), Geom), 1);
    EXPECT_EQ(dGeomGetSpace(Geom), Prog->World->Space);
    ASSERT_NE(dGeomTriMeshGetTriMeshDataID(Geom), nullptr);
    Data.push_back(dGeomTriMeshGetTriMeshDataID(Geom));
  }
  const dTriMeshDataID Road = Data[1];
  EXPECT_EQ(std::count(Data.begin(), Data.end(), Road), 11);
  EXPECT_NE(Data.front(), Road);
  EXPECT_NE(Data.back(), Road);
  EXPECT_NE(Data.front(), Data.back());
  for (size_t I = 0; I < Made.size(); ++I) EXPECT_EQ(Prog->World->Made[19 + I].Geom, Made[I]);
}

TEST(Scene, CarsStandWhereTheyAreBuiltWithTheirJointSettings) {
  const auto Prog = BoxScene();
  ExpectAt(dBodyGetPosition(Prog->World->Car->ChassisBody), 0, 6, 0);
  // Wheels hang 4 above the ground.
  EXPECT_NEAR(dBodyGetPosition(Prog->World->Car->Wheel1)[1] - 1, 4, 1e-12);
  const TOdeCar& Driven = *Prog->World->Car;
  for (dBodyID Wheel : {Driven.Wheel1, Driven.Wheel2, Driven.Wheel3, Driven.Wheel4}) {
    EXPECT_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamLoStop), 0);
    EXPECT_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamHiStop), 0);
    EXPECT_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamVel2), 0);
    EXPECT_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamFMax2), 0);
  }
  for (int I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    const TOdeCar& Car = *Prog->World->OtherCars[I];
    ExpectAt(dBodyGetPosition(Car.ChassisBody), 30 + 10 * I, 5, -20 + 5 * I);
    EXPECT_NEAR(dBodyGetPosition(Car.Wheel4)[1] - 1, 3, 1e-12);
    for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2}) {
      EXPECT_DOUBLE_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamLoStop), 0.3);
      EXPECT_DOUBLE_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamHiStop), 0.3);
      EXPECT_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamFMax2), 0);
    }
    for (dBodyID Wheel : {Car.Wheel3, Car.Wheel4}) {
      EXPECT_DOUBLE_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamVel2), -2.0);
      EXPECT_DOUBLE_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamFMax2), 0.8);
      EXPECT_EQ(dJointGetHinge2Param(Hinge(Wheel), dParamLoStop), 0);
    }
  }
}

TEST(Scene, RampsFormAJumpWithHighEndsFacingEachOther) {
  const auto Prog = BoxScene();
  struct {
    dGeomID Ramp;
    dReal X, Angle, HighEndX;
  } const Ramps[] = {{Prog->World->Made[6].Geom, 10, 0.45, 16.75},
                     {Prog->World->Made[7].Geom, 40, -0.45, 33.25}};
  ASSERT_EQ(MadeNamed(*Prog->World, "ramp").size(), 2u);
  EXPECT_EQ(MadeNamed(*Prog->World, "ramp")[0].Geom, Ramps[0].Ramp);
  for (const auto& R : Ramps) {
    SCOPED_TRACE(R.X);
    EXPECT_EQ(dGeomGetBody(R.Ramp), nullptr);
    EXPECT_EQ(dGeomGetClass(R.Ramp), dBoxClass);
    dVector3 Sides;
    dGeomBoxGetLengths(R.Ramp, Sides);
    ExpectAt(Sides, 15, 1, 8);
    ExpectAt(dGeomGetPosition(R.Ramp), R.X, 3, 30);
    const dReal* M = dGeomGetRotation(R.Ramp);
    EXPECT_NEAR(M[0], std::cos(R.Angle), 1e-12);
    EXPECT_NEAR(M[4], std::sin(R.Angle), 1e-12);
    EXPECT_NEAR(M[10], 1, 1e-12);
    // The upper end of the centre line, 7.5 along the ramp's local X.
    const dReal Sign = R.Angle > 0 ? 1 : -1;
    EXPECT_NEAR(R.X + Sign * 7.5 * M[0], R.HighEndX, 0.01);
    EXPECT_NEAR(3 + Sign * 7.5 * M[4], 6.26, 0.01);
  }
}

TEST(Scene, BoxesFormAColumnAndTheBallLiesApart) {
  const auto Prog = BoxScene();
  for (int I = 0; I < 10; ++I) {
    const TOdeObject& Box = *Prog->World->Objects[I];
    ExpectAt(dBodyGetPosition(Box.Body), -25, 4.1 * I, 35);
    EXPECT_EQ(dGeomGetClass(Box.Geom), dBoxClass);
    dMass M;
    dBodyGetMass(Box.Body, &M);
    EXPECT_NEAR(M.mass, 0.05, 1e-12);
    EXPECT_EQ(dGeomGetData(Box.Geom), nullptr);
  }
  EXPECT_NEAR(dBodyGetPosition(Prog->World->Objects[9]->Body)[1], 36.9, 1e-9);
  const TOdeObject& Ball = *Prog->World->Objects[10];
  ExpectAt(dBodyGetPosition(Ball.Body), -20, 5, 20);
  EXPECT_EQ(dGeomGetClass(Ball.Geom), dSphereClass);
  EXPECT_DOUBLE_EQ(dGeomSphereGetRadius(Ball.Geom), 3);
}

TEST(Scene, StaticGeomsHaveNoBodyAndStayWherePut) {
  const auto Prog = BoxScene();
  const std::vector<TMadeThing>& Made = Prog->World->Made;
  const dGeomID Ground = Made[0].Geom, Obstacle = Made[19].Geom, Loop = Made[31].Geom;
  dVector4 Plane;
  ASSERT_EQ(dGeomGetClass(Ground), dPlaneClass);
  dGeomPlaneGetParams(Ground, Plane);
  EXPECT_EQ(Plane[0], 0);
  EXPECT_EQ(Plane[1], 1);
  EXPECT_EQ(Plane[2], 0);
  EXPECT_EQ(Plane[3], 0);
  for (dGeomID Geom : {Ground, Made[6].Geom, Made[7].Geom, Obstacle, Loop})
    EXPECT_EQ(dGeomGetBody(Geom), nullptr);
  ExpectAt(dGeomGetPosition(Obstacle), -50, 0, -30);
  ExpectAt(dGeomGetPosition(Loop), -80, 0, 20);
  const std::vector<TMadeThing> Roads = MadeNamed(*Prog->World, "road");
  ASSERT_EQ(Roads.size(), 11u);
  for (int I = 0; I < 11; ++I) {
    EXPECT_EQ(Roads[I].Geom, Made[20 + I].Geom);
    EXPECT_EQ(dGeomGetBody(Roads[I].Geom), nullptr);
    EXPECT_EQ(dGeomGetClass(Roads[I].Geom), dTriMeshClass);
    ExpectAt(dGeomGetPosition(Roads[I].Geom), 50, 1, -80 - 40 * I);
  }
  // The test obstacle is built from the mesh scaled ten times.
  dVector3 V0, V1, V2;
  dGeomTriMeshGetTriangle(Obstacle, 0, &V0, &V1, &V2);
  EXPECT_NEAR(V0[0], -50 - 5, 1e-5);
  EXPECT_NEAR(V0[1], -1, 1e-5);
}

// What start-up reads ahead and the order of drawing follow from the one
// description of the scene: the meshes as they are read, the textures as
// the first frame binds them, the loop drawn before the road it is made after.
TEST(Scene, ReadAheadAndDrawingOrderComeFromTheDescription) {
  EXPECT_EQ(StartMeshes, (std::vector<std::string>{"chassis", "ruota", "test", "road", "loop"}));
  EXPECT_EQ(StartTextures, (std::vector<std::string>{"grass", "marmoblu", "car4", "ruota", "car0",
                                                     "car1", "car2", "car3", "cassa", "text", "road"}));
  const TScene& Scene = BuiltInScene();
  ASSERT_EQ(Scene.Things.size(), 32u);  // one for each member of the space
  std::string Drawn;
  for (const size_t I : DrawingOrder(Scene)) {
    const std::string& Name = Scene.Things[I].Name;
    if (Drawn.empty() || Drawn.rfind(Name) + Name.size() != Drawn.size()) Drawn += " " + Name;
  }
  EXPECT_EQ(Drawn, " ground car other car ramp box ball obstacle loop road");
  const auto Prog = BoxScene();
  ASSERT_EQ(Prog->World->Made.size(), Scene.Things.size());
  EXPECT_EQ(Prog->World->Made[1].Car, Prog->World->Car);
  // The loop is made last.
  EXPECT_EQ(Prog->World->Made.back().Mesh, Prog->MediaManager->GetMesh("loop"));
  ExpectAt(dGeomGetPosition(Prog->World->Made.back().Geom), -80, 0, 20);
}

// Ten thousand things of every kind: each is made, one space member each,
// the program's fields keep the built-in things where they were and take
// in every further one, and the world steps.
TEST(Scene, TenThousandThingsOfEveryKindBuildAndStep) {
  TProg Prog;
  Prog.Scene = CrowdedScene(10000);
  Prog.Prepare(BoxMedia());
  const TScene& Scene = Prog.Scene;
  ASSERT_EQ(Prog.World->Made.size(), 10000u);
  EXPECT_EQ(dSpaceGetNumGeoms(Prog.World->Space), 10000);
  std::map<std::string, size_t> Count;
  for (const TThing& T : Scene.Things) ++Count[T.Name];
  EXPECT_EQ(Prog.World->OtherCars.size(), Count["other car"]);
  EXPECT_EQ(Prog.World->Objects.size(), Count["box"] + Count["ball"]);
  size_t TriMeshes = 0;
  for (const TMadeThing& M : Prog.World->Made)
    TriMeshes += M.Mesh && dGeomGetClass(M.Geom) == dTriMeshClass;
  EXPECT_EQ(TriMeshes, Count["obstacle"] + Count["road"] + Count["loop"]);
  EXPECT_GT(Count["loop"], 1000u);
  // The built-in ones keep their places in what the world made.
  const std::vector<TMadeThing>& Made = Prog.World->Made;
  ExpectAt(dGeomGetPosition(Made[6].Geom), 10, 3, 30);
  ExpectAt(dGeomGetPosition(Made[7].Geom), 40, 3, 30);
  ExpectAt(dGeomGetPosition(Made[19].Geom), -50, 0, -30);
  ExpectAt(dGeomGetPosition(Made[31].Geom), -80, 0, 20);
  ExpectAt(dBodyGetPosition(Prog.World->Objects[10]->Body), -20, 5, 20);
  ExpectAt(dGeomGetPosition(Made[30].Geom), 50, 1, -480);
  ExpectAt(dBodyGetPosition(Prog.World->OtherCars[3]->ChassisBody), 60, 5, -5);
  // Every thing where the scene puts it, the last ones too.
  for (size_t I = Scene.Things.size() - 7; I < Scene.Things.size(); ++I) {
    const TThing& T = Scene.Things[I];
    SCOPED_TRACE(T.Name);
    const TMadeThing& M = Prog.World->Made[I];
    const dReal* P = M.Car ? dBodyGetPosition(M.Car->ChassisBody) : dGeomGetPosition(M.Geom);
    ExpectAt(P, T.Place[0], T.Place[1], T.Place[2]);
  }
  // A far car drives on its own like the built-in ones.
  const TOdeCar& Last = *Prog.World->OtherCars.back();
  EXPECT_DOUBLE_EQ(dJointGetHinge2Param(Hinge(Last.Wheel1), dParamHiStop), 0.3);
  EXPECT_DOUBLE_EQ(dJointGetHinge2Param(Hinge(Last.Wheel3), dParamVel2), -2.0);
  for (int I = 0; I < 3; ++I) Prog.PhysicsStep();
  EXPECT_EQ(Prog.World->StepCount, 3);
  for (const auto& Object : Prog.World->Objects)
    ASSERT_TRUE(std::isfinite(dBodyGetPosition(Object->Body)[1]));
  // The last box, made half in the ground, is pushed up out of it.
  size_t Box = Scene.Things.size();
  while (Scene.Things[--Box].Kind != tkBox) {}
  EXPECT_EQ(Scene.Things[Box].Place[1], 0);
  EXPECT_GT(dGeomGetPosition(Prog.World->Made[Box].Geom)[1], 0);
}

// A run can end without leaks however far start-up got: the scene frees
// what it made (checked under the sanitizers), also when building it failed
// half-way, and a TProg that never built a scene frees nothing.
TEST(Scene, AProgramCanBeDestroyedAtAnyStageOfStartUp) {
  { TProg Unbuilt; }
  {
    auto Media = std::make_unique<TMemoryMediaManager>();
    for (const char* Name : {"chassis", "ruota", "test", "road"}) Media->Add(BoxMesh(Name, 1, 1, 1));
    TProg Unread;
    // Every mesh is read before anything is built.
    EXPECT_EQ(ErrorOf([&] { Unread.Prepare(std::move(Media)); }), "no mesh \"loop\"");
    EXPECT_EQ(Unread.World, nullptr);
  }
  // A second driven car, after everything but the loop is made, is refused,
  // and what was made is freed with the world that was not finished.
  TProg HalfBuilt;
  const auto Loop = HalfBuilt.Scene.Things.end() - 1;
  HalfBuilt.Scene.Things.insert(Loop, HalfBuilt.Scene.Things[1]);
  EXPECT_EQ(ErrorOf([&] { HalfBuilt.Prepare(BoxMedia()); }),
            "the scene has more than one driven car");
  EXPECT_EQ(HalfBuilt.World, nullptr);
  EXPECT_NE(HalfBuilt.MediaManager, nullptr);
}

}  // namespace
