// The chase camera: at every physics step it closes a fixed part of the way
// to a point behind and above the driven car, so it lags, swings round in
// turns and glides in.
#pragma once

#include <ode/ode.h>

#include "media/types3d.h"

// Where the camera heads for behind a chassis at Position turned by
// Rotation: 25 back along its forward axis in the horizontal plane, 10 up.
TVector CameraTarget(const dReal* Position, const dReal* Rotation);

class TChaseCamera {
 public:
  TVector Position{0, 0, 0};

  // One smoothing step towards the point behind a chassis at Position
  // turned by Rotation (dBodyGetPosition, dBodyGetRotation).
  void Follow(const dReal* Position, const dReal* Rotation);
  // Straight to that point, with no glide.
  void PutBehind(const dReal* Position, const dReal* Rotation);
};
