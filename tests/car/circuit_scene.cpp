#include "tests/car/circuit_scene.h"

#include <cmath>

namespace {

TThing Thing(TThingKind Kind, const char* Name, dReal X, dReal Y, dReal Z, const char* Texture) {
  TThing T;
  T.Kind = Kind;
  T.Name = Name;
  T.Place[0] = X;
  T.Place[1] = Y;
  T.Place[2] = Z;
  T.Texture = Texture;
  return T;
}

void Turn(TThing& T, dReal AX, dReal AY, dReal AZ, dReal Angle) {
  T.Turn.Axis[0] = AX;
  T.Turn.Axis[1] = AY;
  T.Turn.Axis[2] = AZ;
  T.Turn.Angle = Angle;
}

TThing Piece(const char* Mesh, const char* Texture, dReal X, dReal Y, dReal Z, dReal Angle) {
  TThing T = Thing(tkTriMesh, Mesh, X, Y, Z, Texture);
  T.Mesh = Mesh;
  Turn(T, 0, 1, 0, Angle);
  return T;
}

}  // namespace

TScene CircuitScene() {
  using namespace circuit;
  const dReal Pi = 3.14159265358979;
  TScene S;
  const TScene& Built = BuiltInScene();
  for (int I = 0; I < 3; ++I) S.Gravity[I] = Built.Gravity[I];
  S.ChassisMesh = Built.ChassisMesh;
  S.WheelMesh = Built.WheelMesh;
  S.WheelTexture = Built.WheelTexture;
  S.SkinPrefix = Built.SkinPrefix;
  S.SkinCount = Built.SkinCount;
  S.StartSkin = Built.StartSkin;
  // High above the start, gliding down behind the car: the course seen whole.
  S.CameraStart = {-64.0f, 300.0f, -200.0f};

  S.Things.push_back(Thing(tkGround, "ground", 0, 0, 0, "marmoblu"));
  TThing Driven = Thing(tkCar, "car", StartX, 4, StartZ, "");
  Driven.Driven = true;
  S.Things.push_back(Driven);

  // Road: two pieces on the west lane, one across each end.
  S.Things.push_back(Piece("road", "road", StartX, 1, -80, 0));
  S.Things.push_back(Piece("road", "road", StartX, 1, -40, 0));
  S.Things.push_back(Piece("road", "road", 6, 1, 125, Pi / 2));
  S.Things.push_back(Piece("road", "road", -6, 1, -145, Pi / 2));
  // The loops: one along +Z, one turned round along -Z. The entry lane is
  // 6 in from the mesh's origin, the exit lane 12 further along its X.
  S.Things.push_back(Piece("loop", "text", StartX - 6, 0, Loop1MouthZ, 0));
  S.Things.push_back(Piece("loop", "text", EastX + 6, 0, Loop2MouthZ, Pi));

  // The slalom on the second loop's exit lane: boxes heavy enough to stand.
  for (const dReal Z : SlalomZ) {
    TThing Box = Thing(tkBox, "box", Loop2ExitX, 1.5, Z, "cassa");
    Box.Sizes[0] = 2, Box.Sizes[1] = 3, Box.Sizes[2] = 2;
    Box.Mass = 1;
    S.Things.push_back(Box);
  }
  // The jump on the east lane, taken along -Z: ramps turned about X, their
  // low ends sunk into the ground so a wheel meets no step.
  for (const dReal Z : RampZ) {
    TThing Ramp = Thing(tkStaticBox, "ramp", EastX, 1.9, Z, "cassa");
    Ramp.Sizes[0] = 8, Ramp.Sizes[1] = 1, Ramp.Sizes[2] = 15;
    Turn(Ramp, 1, 0, 0, Z == RampZ[0] ? 0.3 : -0.3);
    S.Things.push_back(Ramp);
  }
  TThing Ball = Thing(tkSphere, "ball", 10, 3, 0, "cassa");
  Ball.Sizes[0] = 3;
  Ball.Mass = 1;
  S.Things.push_back(Ball);
  // The obstacle as a bump across the first loop's exit lane.
  TThing Bump = Thing(tkTriMesh, "obstacle", Loop1ExitX, 0, BumpZ, "marmoblu");
  Bump.Mesh = "test";
  Bump.MeshScale = 10;
  S.Things.push_back(Bump);

  // Two cars circle in the middle; two stand by the jump, watching.
  const dReal Others[4][3] = {{-10, 5, -40}, {10, 5, 60}, {84, 3, 40}, {84, 3, 20}};
  for (int I = 0; I < 4; ++I) {
    TThing Other = Thing(tkCar, "other car", Others[I][0], Others[I][1], Others[I][2], "");
    Other.Texture = SkinTexture(S, I);
    if (I < 2) Other.Wheels = TWheelSettings{0.3, -2.0, 0.8};
    S.Things.push_back(Other);
  }
  return S;
}
