// Owners of the ODE world, space and joint group a scene is made in: each
// frees its handle when it goes, so members declared in the order they are
// made are freed in the reverse order, as ODE needs.
#pragma once

#include <ode/ode.h>

// Holds one handle of type TId and frees it with Destroy. It reads as the
// handle itself, so ODE calls take it as they are.
template <typename TId, void (*Destroy)(TId)>
class TOdeOwner {
 public:
  TOdeOwner() = default;
  TOdeOwner(const TOdeOwner&) = delete;
  TOdeOwner& operator=(const TOdeOwner&) = delete;
  ~TOdeOwner() { Reset(); }

  // Takes Id over, freeing the handle held before.
  TOdeOwner& operator=(TId Id) {
    Reset();
    Handle = Id;
    return *this;
  }
  operator TId() const { return Handle; }

 private:
  void Reset() {
    if (Handle) Destroy(Handle);
    Handle = nullptr;
  }
  TId Handle = nullptr;
};

// Frees its bodies and joints.
using TOdeWorld = TOdeOwner<dWorldID, dWorldDestroy>;
// Frees the geoms and spaces in it (a space frees its members by default).
using TOdeSpace = TOdeOwner<dSpaceID, dSpaceDestroy>;
using TOdeJointGroup = TOdeOwner<dJointGroupID, dJointGroupDestroy>;
