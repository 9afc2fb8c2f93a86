#include <gtest/gtest.h>

#include <array>
#include <set>

#include "physics/odeutils.h"
#include "tests/car/resting_height.h"
#include "tests/car/scene_fixture.h"

namespace {

dGeomID AsGeom(dSpaceID Space) { return reinterpret_cast<dGeomID>(Space); }

// The geoms of a car: chassis first, then the wheels in order.
std::vector<dGeomID> GeomsOf(const TOdeCar& Car) {
  return {Car.ChassisGeom, dBodyGetFirstGeom(Car.Wheel1), dBodyGetFirstGeom(Car.Wheel2),
          dBodyGetFirstGeom(Car.Wheel3), dBodyGetFirstGeom(Car.Wheel4)};
}

std::set<dBodyID> BodiesOf(const TOdeCar& Car) {
  return {Car.ChassisBody, Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4};
}

class Contacts : public ::testing::Test {
 protected:
  void SetUp() override { Prog = BoxScene(); }
  void TearDown() override { dJointGroupEmpty(Prog->World->ContactGroup); }
  dGeomID Ground() const { return Prog->World->Made[0].Geom; }
  std::unique_ptr<TProg> Prog;
};

TEST_F(Contacts, PartsOfOneCarNeverCollide) {
  const TOdeCar& Car = *Prog->World->Car;
  const std::vector<dGeomID> Geoms = GeomsOf(Car);
  dContact Out[MaxContacts];
  // Each wheel reaches up into the chassis: ODE alone finds contacts.
  dContactGeom Raw[4];
  ASSERT_GT(dCollide(Geoms[0], Geoms[1], 4, Raw, sizeof(dContactGeom)), 0);
  for (dGeomID A : Geoms)
    for (dGeomID B : Geoms) {
      EXPECT_EQ(MakeContacts(A, B, Out), 0);
      TWorld::NearCallback(Prog->World.get(), A, B);
    }
  EXPECT_EQ(ContactCount(Car.ChassisBody), 0);
  // The car's space against itself descends into nothing either.
  TWorld::NearCallback(Prog->World.get(), AsGeom(Car.Space), AsGeom(Car.Space));
  EXPECT_EQ(ContactCount(Car.ChassisBody), 0);
}

TEST_F(Contacts, EveryContactHasTheSceneSurface) {
  const TOdeObject& Box = *Prog->World->Objects[0];  // half below the ground
  dContact Out[MaxContacts];
  const int N = MakeContacts(Box.Geom, Ground(), Out);
  ASSERT_GT(N, 0);
  ASSERT_LE(N, MaxContacts);
  for (int I = 0; I < N; ++I) {
    const dSurfaceParameters& S = Out[I].surface;
    // By name: this ODE numbers the flags differently from older releases.
    EXPECT_EQ(S.mode, dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM);
    EXPECT_DOUBLE_EQ(S.mu, 0.9);
    EXPECT_DOUBLE_EQ(S.slip1, 0.1);
    EXPECT_DOUBLE_EQ(S.slip2, 0.1);
    EXPECT_DOUBLE_EQ(S.soft_erp, 0.5);
    EXPECT_DOUBLE_EQ(S.soft_cfm, 0.3);
    EXPECT_EQ(Out[I].geom.g1, Box.Geom);
    EXPECT_EQ(Out[I].geom.g2, Ground());
    EXPECT_NEAR(Out[I].geom.depth, 2, 1e-9);
  }
  // Through the callback the contacts hold the box against the world.
  TWorld::NearCallback(Prog->World.get(), Box.Geom, Ground());
  ASSERT_EQ(ContactCount(Box.Body), N);
  const dJointID Joint = dBodyGetJoint(Box.Body, 0);
  EXPECT_EQ(dJointGetBody(Joint, 0), Box.Body);
  EXPECT_EQ(dJointGetBody(Joint, 1), nullptr);
}

TEST_F(Contacts, ABoxAgainstTheBallCollides) {
  const TOdeObject& Box = *Prog->World->Objects[5];
  const TOdeObject& Ball = *Prog->World->Objects[10];
  dBodySetPosition(Box.Body, -20, 5, 24.5);  // 0.5 into the ball
  TWorld::NearCallback(Prog->World.get(), Box.Geom, Ball.Geom);
  ASSERT_GT(ContactCount(Ball.Body), 0);
  EXPECT_EQ(ContactCount(Box.Body), ContactCount(Ball.Body));
  const dJointID Joint = dBodyGetJoint(Ball.Body, 0);
  EXPECT_EQ(dJointGetBody(Joint, 0), Box.Body);
  EXPECT_EQ(dJointGetBody(Joint, 1), Ball.Body);
}

// A car sunk into a finely divided floor with a bump under the chassis:
// each wheel alone could use up a shared budget of 20 contacts, yet the
// chassis gets its own.
TEST_F(Contacts, ChassisGetsContactsWhenItsWheelsHaveMany) {
  auto Grid = GridMesh("grid", 10, 80);
  // The bump: a quad 1.1 above the floor, clear of the wheels.
  const int32_t First = Grid->PointCount;
  for (float X : {-0.4f, 0.4f})
    for (float Z : {-0.5f, 0.5f}) Grid->Points.push_back(TVertex{X, 1.1f, Z, 0, 0, 0, 0, 0});
  // Points 0 to 3: (-x, -z), (-x, +z), (+x, -z), (+x, +z); (-x, -z),
  // (+x, -z), (+x, +z) turns clockwise seen from above, as the grid does.
  for (auto Corners : {std::array<int32_t, 3>{0, 2, 3}, std::array<int32_t, 3>{0, 3, 1}}) {
    TFace F{};
    F.A = First + Corners[0];
    F.B = First + Corners[1];
    F.C = First + Corners[2];
    Grid->Faces.push_back(F);
  }
  Grid->PointCount = int32_t(Grid->Points.size());
  Grid->FaceCount = int32_t(Grid->Faces.size());
  const dSpaceID Space = dSimpleSpaceCreate(nullptr);
  std::unique_ptr<TTriMesh> Floor = MeshToTriMesh(*Grid, Space);
  const dGeomID Geom = Floor->Geom;
  // Wheels (bottom at 4) sink 0.5 into the floor, the chassis (bottom at
  // 5.5) 0.1 into the bump.
  dGeomSetPosition(Geom, 0, 4.5, 0);
  const TOdeCar& Car = *Prog->World->Car;
  dContactGeom Raw[MaxContacts];
  for (int Wheel = 1; Wheel <= 4; ++Wheel)
    EXPECT_EQ(dCollide(GeomsOf(Car)[Wheel], Geom, MaxContacts, Raw, sizeof(dContactGeom)),
              MaxContacts);
  for (bool SpaceFirst : {true, false}) {
    SCOPED_TRACE(SpaceFirst);
    if (SpaceFirst)
      TWorld::NearCallback(Prog->World.get(), AsGeom(Car.Space), Geom);
    else
      TWorld::NearCallback(Prog->World.get(), Geom, AsGeom(Car.Space));
    EXPECT_GT(ContactCount(Car.ChassisBody), 0);
    for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4})
      EXPECT_EQ(ContactCount(Wheel), MaxContacts);
    dJointGroupEmpty(Prog->World->ContactGroup);
  }
  Floor.reset();
  dSpaceDestroy(Space);
}

TEST_F(Contacts, TwoCarsTouchThroughTheirActualGeoms) {
  TOdeCar& A = *Prog->World->OtherCars[0];
  TOdeCar& B = *Prog->World->OtherCars[1];
  // Put B right on top of A, overlapping A's chassis by 0.2.
  const dReal* PA = dBodyGetPosition(A.ChassisBody);
  const dReal Lift = 0.8;
  const dReal* CB = dBodyGetPosition(B.ChassisBody);
  const dReal C[3] = {CB[0], CB[1], CB[2]};
  for (dBodyID Body : BodiesOf(B)) {
    const dReal* P = dBodyGetPosition(Body);
    dBodySetPosition(Body, PA[0] + P[0] - C[0], PA[1] + Lift + 1 + P[1] - C[1], PA[2] + P[2] - C[2]);
  }
  // The whole pass, as a step runs it: it brings the moved geoms' bounds up
  // to date before it pairs the two car spaces.
  dSpaceCollide(Prog->World->Space, Prog->World.get(), &TWorld::NearCallback);
  int Between = 0;
  for (dBodyID Body : BodiesOf(A))
    for (int I = 0; I < dBodyGetNumJoints(Body); ++I) {
      const dJointID J = dBodyGetJoint(Body, I);
      if (dJointGetType(J) != dJointTypeContact) continue;
      const dBodyID Other = dJointGetBody(J, 0) == Body ? dJointGetBody(J, 1) : dJointGetBody(J, 0);
      if (BodiesOf(B).count(Other)) ++Between;
      EXPECT_EQ(BodiesOf(A).count(Other), 0u);  // never a part of A itself
    }
  EXPECT_GT(Between, 0);
  EXPECT_GT(ContactCount(A.ChassisBody), 0);
}

// The car comes to rest on its four wheels, as high as its springs say.
TEST_F(Contacts, ACarFallsOntoTheGroundOnAllFourWheels) {
  for (int I = 0; I < 200; ++I) Prog->PhysicsStep();
  dSpaceCollide(Prog->World->Space, Prog->World.get(), &TWorld::NearCallback);
  const TOdeCar& Driven = *Prog->World->Car;
  for (dBodyID Wheel : {Driven.Wheel1, Driven.Wheel2, Driven.Wheel3, Driven.Wheel4})
    EXPECT_EQ(ContactCount(Wheel), 1);  // a sphere on a plane
  EXPECT_EQ(ContactCount(Prog->World->Car->ChassisBody), 0);
  EXPECT_NEAR(dBodyGetPosition(Prog->World->Car->ChassisBody)[1], resting::ChassisHeight, 0.005);
  EXPECT_NEAR(dBodyGetPosition(Prog->World->Car->Wheel1)[1], resting::WheelHeight, 0.005);
}

}  // namespace
