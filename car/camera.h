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

// The field of view of the window's projection, in degrees.
constexpr double DefaultFov = 45.0;

// Where a frame is seen from: the eye, the point looked at, the way up,
// and the field of view.
struct TView {
  TVector Eye{0, 0, 0};
  TVector Target{0, 0, 0};
  TVector Up{0, 1, 0};
  double Fov = DefaultFov;
};

// The cameras of a replay, cycled by C: the chase camera, one above the car
// looking straight down on it, and a free one, moved by the arrows held
// (Up and Down forward and back, Left and Right sideways) and turned by
// them while Shift is held. Zoom narrows or widens the view of the two
// that are not the chase camera.
enum TCameraMode { cmChase, cmAbove, cmFree };

class TViewer {
 public:
  TCameraMode Mode = cmChase;
  TVector FreeEye{0, 0, 0};
  double Yaw = 0;    // degrees from +Z towards +X
  double Pitch = 0;  // degrees up from the horizontal
  double Fov = DefaultFov;

  // The next camera; the free one starts at the chase camera's eye Chase,
  // looking at the car at Car.
  void Cycle(const TVector& Chase, const dReal* Car);
  // Moves or turns the free camera for Seconds with the arrows of Held
  // (the bits of car/controls.h) held, turning while hkShift is.
  void Move(unsigned Held, double Seconds);
  // In (+1) or out (-1) by a step, within 10 to 90 degrees.
  void Zoom(int Direction);
  // The view of the current camera with the chase camera at Chase and the
  // car at Car.
  TView ViewOf(const TVector& Chase, const dReal* Car) const;
  const char* ModeName() const;
};
