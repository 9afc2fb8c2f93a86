// ODE-backed physics objects: box and sphere bodies, and the car.
#pragma once

#include <ode/ode.h>

// A rigid body with its collision geom. The handles belong to ODE: the body
// to its world, the geom to its space; the object frees neither.
class TOdeObject {
 public:
  virtual ~TOdeObject() = default;

  dBodyID Body = nullptr;
  dGeomID Geom = nullptr;
};

// A solid box of uniform density with full side lengths LX, LY, LZ.
class TOdeCubeObject : public TOdeObject {
 public:
  TOdeCubeObject(dWorldID World, dSpaceID Space, dReal X, dReal Y, dReal Z, dReal LX,
                 dReal LY, dReal LZ, dReal Mass);
};

// A solid ball of uniform density.
class TOdeSphereObject : public TOdeObject {
 public:
  TOdeSphereObject(dWorldID World, dSpaceID Space, dReal X, dReal Y, dReal Z, dReal Radius,
                   dReal Mass);
};

// A box chassis on four ball wheels, each held by a hinge-2 joint (vertical
// steering axis, spin axis along X, soft suspension). The front is +Z.
// Every geom lives in the car's own Space and carries the car as user data.
// That space is made inside Parent, which frees it with everything in it.
class TOdeCar {
 public:
  TOdeCar(dWorldID World, dSpaceID Parent, dReal X, dReal Y, dReal Z);

  dSpaceID Space = nullptr;
  dGeomID ChassisGeom = nullptr;
  dBodyID ChassisBody = nullptr;
  dBodyID Wheel1 = nullptr;  // front, +X side
  dBodyID Wheel2 = nullptr;  // front, -X side
  dBodyID Wheel3 = nullptr;  // rear, +X side
  dBodyID Wheel4 = nullptr;  // rear, -X side

 private:
  void CreateChassis(dWorldID World, dReal X, dReal Y, dReal Z);
  dBodyID CreateWheel(dWorldID World, dReal X, dReal Y, dReal Z);
};
