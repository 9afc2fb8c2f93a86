/*
 * Builds ODE bodies with their geoms and masses, singly or joined into a car. Each body gets a
 * geom attached to it, which then follows the body's pose, and a mass matching the geom's shape.
 * The car makes its space first, then the chassis, then the wheels, because each step uses handles
 * stored by the one before.
 */
#include "physics/odeclasses.h"

TOdeCubeObject::TOdeCubeObject(dWorldID World, dSpaceID Space, dReal X, dReal Y, dReal Z,
                               dReal LX, dReal LY, dReal LZ, dReal Mass) {
  Body = dBodyCreate(World);
  dBodySetPosition(Body, X, Y, Z);
  Geom = dCreateBox(Space, LX, LY, LZ);
  dGeomSetBody(Geom, Body);
  dMass M;
  // Density 1.0 is provisional: dMassAdjust rescales mass and inertia together to the total Mass,
  // which must be positive.
  dMassSetBox(&M, 1.0, LX, LY, LZ);
  dMassAdjust(&M, Mass);
  dBodySetMass(Body, &M);
}

TOdeSphereObject::TOdeSphereObject(dWorldID World, dSpaceID Space, dReal X, dReal Y, dReal Z,
                                   dReal Radius, dReal Mass) {
  Body = dBodyCreate(World);
  dBodySetPosition(Body, X, Y, Z);
  Geom = dCreateSphere(Space, Radius);
  dGeomSetBody(Geom, Body);
  dMass M;
  dMassSetSphere(&M, 1.0, Radius);
  dMassAdjust(&M, Mass);
  dBodySetMass(Body, &M);
}

TOdeCar::TOdeCar(dWorldID World, dSpaceID Parent, dReal X, dReal Y, dReal Z) {
  Space = dHashSpaceCreate(Parent);
  // The chassis comes first: every wheel joint is attached to it.
  CreateChassis(World, X, Y, Z);
  // With radius 1, a wheel centred at X + 1.6 starts at X + 0.6, inside the chassis side at X + 1,
  // so these geoms overlap at rest.
  Wheel1 = CreateWheel(World, X + 1.6, Y - 1, Z + 1.7);
  Wheel2 = CreateWheel(World, X - 1.6, Y - 1, Z + 1.7);
  Wheel3 = CreateWheel(World, X + 1.6, Y - 1, Z - 1.7);
  Wheel4 = CreateWheel(World, X - 1.6, Y - 1, Z - 1.7);
}

void TOdeCar::CreateChassis(dWorldID World, dReal X, dReal Y, dReal Z) {
  ChassisGeom = dCreateBox(Space, 2.0, 1.0, 5.0);
  ChassisBody = dBodyCreate(World);
  dGeomSetBody(ChassisGeom, ChassisBody);
  dBodySetPosition(ChassisBody, X, Y, Z);
  dMass M;
  // These sides must match the geom's. They give a mass of 10, which the adjustment to 2 scales by
  // 0.2, inertia included.
  dMassSetBox(&M, 1.0, 2.0, 1.0, 5.0);
  dMassAdjust(&M, 2.0);
  dBodySetMass(ChassisBody, &M);
  // The geoms keep this address, so the car must stay at it while they are in use.
  dGeomSetData(ChassisGeom, this);
}

dBodyID TOdeCar::CreateWheel(dWorldID World, dReal X, dReal Y, dReal Z) {
  dGeomID WheelGeom = dCreateSphere(Space, 1.0);
  dBodyID WheelBody = dBodyCreate(World);
  dGeomSetBody(WheelGeom, WheelBody);
  dBodySetPosition(WheelBody, X, Y, Z);
  dMass M;
  dMassSetSphere(&M, 1.0, 1.0);
  dMassAdjust(&M, 0.5);
  dBodySetMass(WheelBody, &M);
  // In no joint group, so the hinge stays joint 0 of the wheel body.
  dJointID Hinge = dJointCreateHinge2(World, nullptr);
  // The order matters: the first body carries the steering axis, the second the spin axis. Attach
  // before setting anchor and axes, which ODE stores relative to the attached bodies.
  dJointAttach(Hinge, ChassisBody, WheelBody);
  dJointSetHinge2Anchor(Hinge, X, Y, Z);
  // dJointSetHinge2Axis1/2 are deprecated in 0.16 in favour of SetAxes.
  const dReal Steer[3] = {0, 1, 0};
  const dReal Spin[3] = {1, 0, 0};
  dJointSetHinge2Axes(Hinge, Steer, Spin);
  dJointSetHinge2Param(Hinge, dParamSuspensionERP, 0.15);
  dJointSetHinge2Param(Hinge, dParamSuspensionCFM, 0.6);
  // Both stops at 0 hold the steering angle at 0, so the wheel points straight ahead.
  dJointSetHinge2Param(Hinge, dParamLoStop, 0);
  dJointSetHinge2Param(Hinge, dParamHiStop, 0);
  dGeomSetData(WheelGeom, this);
  return WheelBody;
}
