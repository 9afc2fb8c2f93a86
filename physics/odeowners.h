// Owners of the ODE world, space and joint group a scene is made in: each
// takes its handle when it is made and frees it when it goes.
#pragma once

#include <ode/ode.h>

// Holds one handle of type TId and frees it with Destroy. It reads as the
// handle itself, so ODE calls take it as they are.
template <typename TId, void (*Destroy)(TId)>
class TOdeOwner {
 public:
  explicit TOdeOwner(TId Id) : Handle(Id) {}
  TOdeOwner(const TOdeOwner&) = delete;
  TOdeOwner& operator=(const TOdeOwner&) = delete;
  ~TOdeOwner() {
    if (Handle) Destroy(Handle);
  }

  operator TId() const { return Handle; }

 private:
  const TId Handle;
};

// Frees its bodies and joints.
using TOdeWorld = TOdeOwner<dWorldID, dWorldDestroy>;
// Frees the geoms and spaces in it (a space frees its members by default).
using TOdeSpace = TOdeOwner<dSpaceID, dSpaceDestroy>;
using TOdeJointGroup = TOdeOwner<dJointGroupID, dJointGroupDestroy>;
// A geom of no space, such as a ray cast once.
using TOdeGeom = TOdeOwner<dGeomID, dGeomDestroy>;
