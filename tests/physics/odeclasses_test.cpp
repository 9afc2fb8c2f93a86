/*
 * Builds cubes, balls and cars in a fresh ODE world and collision space and reads their properties
 * back through the ODE API. The fixture creates world and space before each test and destroys them
 * after it; the helpers compare vectors and mass properties within 1e-12. The expected inertias
 * come from the formulas for uniform solids, so they check size and mass together. The car tests
 * cover its bodies, its joints and the nesting of its space in the parent.
 */
#include "physics/odeclasses.h"
#include "tests/support/ode_environment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class OdeWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    World = dWorldCreate();
    Space = dHashSpaceCreate(nullptr);
  }
  void TearDown() override {
    // Destroying the space also destroys the geoms in it, as is ODE's default; the bodies and
    // joints go with the world.
    dSpaceDestroy(Space);
    dWorldDestroy(World);
  }
  dWorldID World = nullptr;
  dSpaceID Space = nullptr;
};

void ExpectVector(const dReal* Actual, dReal X, dReal Y, dReal Z) {
  EXPECT_NEAR(Actual[0], X, 1e-12);
  EXPECT_NEAR(Actual[1], Y, 1e-12);
  EXPECT_NEAR(Actual[2], Z, 1e-12);
}

// Inertia about the principal axes, and the total mass.
void ExpectMass(dBodyID Body, dReal Total, dReal IX, dReal IY, dReal IZ) {
  dMass M;
  dBodyGetMass(Body, &M);
  EXPECT_NEAR(M.mass, Total, 1e-12);
  // ODE stores a 3 x 3 matrix as rows of four, so the diagonal is at 0, 5 and 10, and the elements
  // above it at 1, 2 and 6.
  EXPECT_NEAR(M.I[0], IX, 1e-12);
  EXPECT_NEAR(M.I[5], IY, 1e-12);
  EXPECT_NEAR(M.I[10], IZ, 1e-12);
  EXPECT_NEAR(M.I[1], 0, 1e-12);
  EXPECT_NEAR(M.I[2], 0, 1e-12);
  EXPECT_NEAR(M.I[6], 0, 1e-12);
  ExpectVector(M.c, 0, 0, 0);
}

using OdeObjects = OdeWorld;

TEST_F(OdeObjects, CubeIsAUniformBoxOfTheGivenMass) {
  TOdeCubeObject Cube(World, Space, -25, 4.1, 35, 4, 4, 4, 0.05);
  ExpectVector(dBodyGetPosition(Cube.Body), -25, 4.1, 35);
  ExpectVector(dGeomGetPosition(Cube.Geom), -25, 4.1, 35);
  EXPECT_EQ(dGeomGetBody(Cube.Geom), Cube.Body);
  EXPECT_EQ(dGeomGetClass(Cube.Geom), dBoxClass);
  EXPECT_EQ(dGeomGetSpace(Cube.Geom), Space);
  EXPECT_EQ(dGeomGetData(Cube.Geom), nullptr);
  dVector3 Sides;
  dGeomBoxGetLengths(Cube.Geom, Sides);
  ExpectVector(Sides, 4, 4, 4);
  // A uniform cube: m s^2 / 6 about every axis.
  const dReal I = 0.05 * 16 / 6;
  ExpectMass(Cube.Body, 0.05, I, I, I);

  TOdeCubeObject Slab(World, Space, 0, 0, 0, 2, 1, 5, 3);
  // Three different sides make swapped axes visible. Each moment uses the two sides across its
  // axis: 3 / 12 * (1 + 25) = 6.5 about x, then 7.25 and 1.25.
  ExpectMass(Slab.Body, 3, 3.0 / 12 * (1 + 25), 3.0 / 12 * (4 + 25), 3.0 / 12 * (4 + 1));
}

TEST_F(OdeObjects, SphereIsAUniformBallOfTheGivenMass) {
  TOdeSphereObject Ball(World, Space, -20, 5, 20, 3, 1);
  ExpectVector(dGeomGetPosition(Ball.Geom), -20, 5, 20);
  EXPECT_EQ(dGeomGetBody(Ball.Geom), Ball.Body);
  EXPECT_EQ(dGeomGetClass(Ball.Geom), dSphereClass);
  EXPECT_DOUBLE_EQ(dGeomSphereGetRadius(Ball.Geom), 3);
  EXPECT_EQ(dGeomGetData(Ball.Geom), nullptr);
  // A solid ball has 2/5 m r^2: with mass 1 and radius 3 that is 3.6.
  const dReal I = 2.0 / 5 * 1 * 9;
  ExpectMass(Ball.Body, 1, I, I, I);
}

// The car's space is freed with the fixture's space it is made in.
class OdeCar : public OdeWorld {
 protected:
  // A fixture's members are destroyed after TearDown, so the car object goes when its world and
  // space are already gone; its destructor must not use them.
  std::unique_ptr<TOdeCar> Car;
};

TEST_F(OdeCar, ChassisAndWheelsHaveTheirSizesPlacesAndMasses) {
  Car = std::make_unique<TOdeCar>(World, Space, 0, 6, 0);
  ExpectVector(dBodyGetPosition(Car->ChassisBody), 0, 6, 0);
  EXPECT_EQ(dGeomGetBody(Car->ChassisGeom), Car->ChassisBody);
  dVector3 Sides;
  dGeomBoxGetLengths(Car->ChassisGeom, Sides);
  ExpectVector(Sides, 2, 1, 5);
  // Mass 2 with sides 2, 1 and 5: the sums of squares are 1 + 25 = 26, 4 + 25 = 29 and 4 + 1 = 5.
  ExpectMass(Car->ChassisBody, 2, 2.0 / 12 * 26, 2.0 / 12 * 29, 2.0 / 12 * 5);

  struct TWheel {
    dBodyID Body;
    dReal X, Z;
  };
  const TWheel Wheels[] = {{Car->Wheel1, 1.6, 1.7},
                           {Car->Wheel2, -1.6, 1.7},
                           {Car->Wheel3, 1.6, -1.7},
                           {Car->Wheel4, -1.6, -1.7}};
  dReal Total = 2;
  for (const TWheel& Wheel : Wheels) {
    SCOPED_TRACE(Wheel.X + Wheel.Z);
    // The wheel centres lie 1 below the chassis centre, at 6 - 1 = 5.
    ExpectVector(dBodyGetPosition(Wheel.Body), Wheel.X, 5, Wheel.Z);
    const dGeomID Geom = dBodyGetFirstGeom(Wheel.Body);
    ASSERT_NE(Geom, nullptr);
    EXPECT_EQ(dGeomGetClass(Geom), dSphereClass);
    EXPECT_DOUBLE_EQ(dGeomSphereGetRadius(Geom), 1);
    // Lowest wheel point 4 above the ground.
    EXPECT_DOUBLE_EQ(dBodyGetPosition(Wheel.Body)[1] - 1, 4);
    const dReal I = 2.0 / 5 * 0.5;
    ExpectMass(Wheel.Body, 0.5, I, I, I);
    dMass M;
    dBodyGetMass(Wheel.Body, &M);
    Total += M.mass;
  }
  // The chassis weighs 2 and the four wheels 0.5 each: 2 + 4 * 0.5 = 4.
  EXPECT_DOUBLE_EQ(Total, 4);
}

TEST_F(OdeCar, EveryWheelHangsOnAStraightHinge2WithoutMotor) {
  Car = std::make_unique<TOdeCar>(World, Space, 10, 5, -20);
  for (dBodyID Wheel : {Car->Wheel1, Car->Wheel2, Car->Wheel3, Car->Wheel4}) {
    ASSERT_EQ(dBodyGetNumJoints(Wheel), 1);
    const dJointID Hinge = dBodyGetJoint(Wheel, 0);
    EXPECT_EQ(dJointGetType(Hinge), dJointTypeHinge2);
    // The order of the bodies matters: in a hinge-2 joint axis 1 is fixed to the first body, here
    // the chassis, and axis 2 to the second, the wheel.
    EXPECT_EQ(dJointGetBody(Hinge, 0), Car->ChassisBody);
    EXPECT_EQ(dJointGetBody(Hinge, 1), Wheel);
    dVector3 V;
    dJointGetHinge2Anchor(Hinge, V);
    const dReal* Centre = dBodyGetPosition(Wheel);
    ExpectVector(V, Centre[0], Centre[1], Centre[2]);
    dJointGetHinge2Axis1(Hinge, V);
    // Axis 1 points up, for steering, and axis 2 sideways, for rolling.
    ExpectVector(V, 0, 1, 0);
    dJointGetHinge2Axis2(Hinge, V);
    ExpectVector(V, 1, 0, 0);
    EXPECT_DOUBLE_EQ(dJointGetHinge2Param(Hinge, dParamSuspensionERP), 0.15);
    EXPECT_DOUBLE_EQ(dJointGetHinge2Param(Hinge, dParamSuspensionCFM), 0.6);
    // Both stops at 0 leave no room to turn about the steering axis, so the wheel is held
    // straight.
    EXPECT_EQ(dJointGetHinge2Param(Hinge, dParamLoStop), 0);
    EXPECT_EQ(dJointGetHinge2Param(Hinge, dParamHiStop), 0);
    EXPECT_EQ(dJointGetHinge2Param(Hinge, dParamVel2), 0);
    // With a maximum force of 0 the motor on the rolling axis does nothing, whatever its target
    // speed.
    EXPECT_EQ(dJointGetHinge2Param(Hinge, dParamFMax2), 0);
  }
  EXPECT_EQ(dBodyGetNumJoints(Car->ChassisBody), 4);
}

TEST_F(OdeCar, GeomsLiveInTheCarsOwnSpaceInsideTheParentAndNameTheCar) {
  Car = std::make_unique<TOdeCar>(World, Space, 0, 6, 0);
  // An ODE space is itself a geom, so it can be asked for the space that contains it; the cast is
  // needed because the two handle types are unrelated to the compiler.
  EXPECT_EQ(dGeomGetSpace(reinterpret_cast<dGeomID>(Car->Space)), Space);
  // The parent holds just the car's space as one geom; the chassis and four wheels are counted
  // inside that space.
  ASSERT_EQ(dSpaceGetNumGeoms(Space), 1);
  ASSERT_EQ(dSpaceGetNumGeoms(Car->Space), 5);
  EXPECT_EQ(dGeomGetSpace(Car->ChassisGeom), Car->Space);
  for (int I = 0; I < 5; ++I) {
    const dGeomID Geom = dSpaceGetGeom(Car->Space, I);
    // The user data leads from a geom back to its car, whereas the cube and ball above leave it
    // null.
    EXPECT_EQ(dGeomGetData(Geom), Car.get());
    EXPECT_EQ(dGeomGetSpace(Geom), Car->Space);
  }
  for (dBodyID Wheel : {Car->Wheel1, Car->Wheel2, Car->Wheel3, Car->Wheel4})
    EXPECT_EQ(dGeomGetData(dBodyGetFirstGeom(Wheel)), Car.get());
}

}  // namespace
