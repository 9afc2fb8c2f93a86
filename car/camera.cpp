#include "car/camera.h"

#include <algorithm>
#include <cmath>

#include "car/controls.h"
#include "physics/lerp.h"

namespace {

const float FollowDistance = 25.0f;
const float FollowHeight = 10.0f;
const float CameraSmoothing = 0.03f;

}  // namespace

TVector CameraTarget(const dReal* Position, const dReal* Rotation) {
  // Behind the car along its local -Z axis, measured in the horizontal plane
  // without normalising; always 10 above the chassis centre.
  return TVector{float(Position[0] - Rotation[2] * FollowDistance),
                 float(Position[1] + FollowHeight),
                 float(Position[2] - Rotation[10] * FollowDistance)};
}

void TChaseCamera::Follow(const dReal* Chassis, const dReal* Rotation) {
  const TVector Target = CameraTarget(Chassis, Rotation);
  Position.X = Lerp(Position.X, Target.X, CameraSmoothing);
  Position.Y = Lerp(Position.Y, Target.Y, CameraSmoothing);
  Position.Z = Lerp(Position.Z, Target.Z, CameraSmoothing);
}

void TChaseCamera::PutBehind(const dReal* Chassis, const dReal* Rotation) {
  Position = CameraTarget(Chassis, Rotation);
}

namespace {

const double AboveHeight = 60.0;
const double FreeSpeed = 30.0;      // units a second
const double FreeTurnRate = 60.0;   // degrees a second
const double Degree = M_PI / 180.0;

}  // namespace

void TViewer::Cycle(const TVector& Chase, const dReal* Car) {
  Mode = TCameraMode((Mode + 1) % 3);
  Fov = DefaultFov;
  if (Mode != cmFree) return;
  FreeEye = Chase;
  const double X = Car[0] - Chase.X, Y = Car[1] - Chase.Y, Z = Car[2] - Chase.Z;
  Yaw = std::atan2(X, Z) / Degree;
  Pitch = std::atan2(Y, std::sqrt(X * X + Z * Z)) / Degree;
}

void TViewer::Move(unsigned Held, double Seconds) {
  if (Mode != cmFree) return;
  const int Ahead = ((Held & hkUp) ? 1 : 0) - ((Held & hkDown) ? 1 : 0);
  const int Right = ((Held & hkRight) ? 1 : 0) - ((Held & hkLeft) ? 1 : 0);
  if (Held & hkShift) {
    Yaw -= Right * FreeTurnRate * Seconds;  // towards the right, -X when looking along +Z
    Pitch = std::clamp(Pitch + Ahead * FreeTurnRate * Seconds, -89.0, 89.0);
    return;
  }
  const double Step = FreeSpeed * Seconds;
  const double Forward[3] = {std::sin(Yaw * Degree) * std::cos(Pitch * Degree), std::sin(Pitch * Degree),
                             std::cos(Yaw * Degree) * std::cos(Pitch * Degree)};
  // To the right of the way looked, seen from above with +Y up.
  const double Side[2] = {-std::cos(Yaw * Degree), std::sin(Yaw * Degree)};
  FreeEye.X = float(FreeEye.X + Step * (Ahead * Forward[0] + Right * Side[0]));
  FreeEye.Y = float(FreeEye.Y + Step * Ahead * Forward[1]);
  FreeEye.Z = float(FreeEye.Z + Step * (Ahead * Forward[2] + Right * Side[1]));
}

void TViewer::Zoom(int Direction) {
  if (Mode == cmChase) return;
  Fov = std::clamp(Fov - Direction * 5.0, 10.0, 90.0);
}

TView TViewer::ViewOf(const TVector& Chase, const dReal* Car) const {
  TView View;
  const TVector At{float(Car[0]), float(Car[1]), float(Car[2])};
  switch (Mode) {
    case cmChase:
      View.Eye = Chase;
      View.Target = At;
      break;
    case cmAbove:
      View.Eye = TVector{At.X, float(At.Y + AboveHeight), At.Z};
      View.Target = At;
      View.Up = TVector{0, 0, 1};  // +Z up the screen
      break;
    case cmFree:
      View.Eye = FreeEye;
      View.Target = TVector{float(FreeEye.X + std::sin(Yaw * Degree) * std::cos(Pitch * Degree)),
                            float(FreeEye.Y + std::sin(Pitch * Degree)),
                            float(FreeEye.Z + std::cos(Yaw * Degree) * std::cos(Pitch * Degree))};
      break;
  }
  View.Fov = Mode == cmChase ? DefaultFov : Fov;
  return View;
}

const char* TViewer::ModeName() const {
  switch (Mode) {
    case cmChase: return "chase";
    case cmAbove: return "above";
    case cmFree: return "free";
  }
  return "";
}
