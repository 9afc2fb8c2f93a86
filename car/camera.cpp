#include "car/camera.h"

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
