#include "car/scene.h"

#include <algorithm>

#include "car/keycounts.h"

namespace {

void Add(std::vector<std::string>& Names, const std::string& Name) {
  if (std::find(Names.begin(), Names.end(), Name) == Names.end()) Names.push_back(Name);
}

TThing Thing(TThingKind Kind, const std::string& Name, dReal X, dReal Y, dReal Z) {
  TThing T;
  T.Kind = Kind;
  T.Name = Name;
  T.Place[0] = X;
  T.Place[1] = Y;
  T.Place[2] = Z;
  return T;
}

void SetSizes(TThing& T, dReal X, dReal Y, dReal Z) {
  T.Sizes[0] = X;
  T.Sizes[1] = Y;
  T.Sizes[2] = Z;
}

TPlace Place(const std::string& Name, dReal X, dReal Y, dReal Z, dReal Heading) {
  TPlace P;
  P.Name = Name;
  P.Position[0] = X;
  P.Position[1] = Y;
  P.Position[2] = Z;
  P.Heading = Heading;
  return P;
}

TScene MakeBuiltInScene() {
  TScene S;
  S.Gravity[1] = -1.0;
  S.ChassisMesh = "chassis";
  S.WheelMesh = "ruota";
  S.WheelTexture = "ruota";
  S.LandTexture = "grass";
  S.SkinPrefix = "car";
  S.SkinCount = SkinKeyCount;
  S.StartSkin = 4;
  S.CameraStart = {0.0f, 2200.0f, -25.0f};  // high above, gliding down at the start

  TThing Ground = Thing(tkGround, "ground", 0, 0, 0);
  Ground.Texture = "marmoblu";
  S.Things.push_back(Ground);

  TThing Driven = Thing(tkCar, "car", 0, 6, 0);
  Driven.Driven = true;
  S.Things.push_back(Driven);
  // Rear wheels driven at a third of the top speed, front wheels locked
  // turned to the right: they drive round in circles on their own.
  for (int I = 0; I < 4; ++I) {
    TThing Other = Thing(tkCar, "other car", 30 + 10 * I, 5, -20 + 5 * I);
    Other.Texture = SkinTexture(S, I % 7);
    Other.Wheels = TWheelSettings{0.3, -2.0, 0.8};
    S.Things.push_back(Other);
  }

  // The jump: two ramps rising towards each other across a gap along X.
  for (const dReal X : {10, 40}) {
    TThing Ramp = Thing(tkStaticBox, "ramp", X, 3, 30);
    SetSizes(Ramp, 15, 1, 8);
    Ramp.Turn.Angle = X < 20 ? 0.45 : -0.45;
    Ramp.Texture = "cassa";
    S.Things.push_back(Ramp);
  }

  // A column of boxes, the lowest centred on the ground, 0.1 apart.
  for (int I = 0; I < 10; ++I) {
    TThing Box = Thing(tkBox, "box", -25, 4.1 * I, 35);
    SetSizes(Box, 4, 4, 4);
    Box.Mass = 0.05;
    Box.Texture = "cassa";
    S.Things.push_back(Box);
  }
  TThing Ball = Thing(tkSphere, "ball", -20, 5, 20);
  Ball.Sizes[0] = 3;
  Ball.Mass = 1;
  Ball.Texture = "cassa";
  S.Things.push_back(Ball);

  TThing Obstacle = Thing(tkTriMesh, "obstacle", -50, 0, -30);
  Obstacle.Mesh = "test";
  Obstacle.MeshScale = 10;
  Obstacle.Texture = "marmoblu";
  S.Things.push_back(Obstacle);
  for (int I = 0; I < 11; ++I) {
    TThing Road = Thing(tkTriMesh, "road", 50, 1, -80 - 40 * I);
    Road.Mesh = "road";
    Road.Texture = "road";
    S.Things.push_back(Road);
  }
  TThing Loop = Thing(tkTriMesh, "loop", -80, 0, 20);
  Loop.Mesh = "loop";
  Loop.Texture = "text";
  S.Things.push_back(Loop);

  // Made after the road, the loop is drawn before it.
  for (size_t I = 0; I < S.Things.size(); ++I)
    if (S.Things[I].Name != "road") S.DrawOrder.push_back(I);
  for (size_t I = 0; I < S.Things.size(); ++I)
    if (S.Things[I].Name == "road") S.DrawOrder.push_back(I);

  // At the start's height, so that the car drops onto its wheels as it does
  // at the start. The jump's run-up stands clear of the loop's footprint (x
  // -80 to -55) and leaves some 50 units to gather speed before the first
  // ramp, enough to fly the gap; from the loop's lane and the road's entry at
  // z -40 a car standing still goes round the loop or down the road with Up.
  S.Places = {Place("start", 0, 6, 0, 0), Place("jump", -50, 6, 30, 90),
              Place("loop", -74, 6, -40, 0), Place("road", 50, 6, -40, 180)};
  return S;
}

}  // namespace

const TScene& BuiltInScene() {
  static const TScene Scene = MakeBuiltInScene();
  return Scene;
}

std::string SkinTexture(const TScene& Scene, int32_t Skin) {
  return Scene.SkinPrefix + std::to_string(Skin);
}

std::vector<size_t> DrawingOrder(const TScene& Scene) {
  if (!Scene.DrawOrder.empty()) return Scene.DrawOrder;
  std::vector<size_t> Order(Scene.Things.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  return Order;
}

std::vector<std::string> SceneMeshes(const TScene& Scene) {
  std::vector<std::string> Names{Scene.ChassisMesh, Scene.WheelMesh};
  for (const TThing& T : Scene.Things)
    if (T.Kind == tkTriMesh) Add(Names, T.Mesh);
  return Names;
}

const TThing* HighestGround(const TScene& Scene) {
  const TThing* Highest = nullptr;
  for (const TThing& T : Scene.Things)
    if (T.Kind == tkGround && (!Highest || T.Place[1] > Highest->Place[1])) Highest = &T;
  return Highest;
}

std::vector<std::string> FrameTextures(const TScene& Scene) {
  std::vector<std::string> Names;
  if (HighestGround(Scene)) Add(Names, Scene.LandTexture);
  for (const size_t I : DrawingOrder(Scene)) {
    const TThing& T = Scene.Things[I];
    Add(Names, T.Driven ? SkinTexture(Scene, Scene.StartSkin) : T.Texture);
    if (T.Kind == tkCar) Add(Names, Scene.WheelTexture);
  }
  return Names;
}

std::vector<std::string> SceneTextures(const TScene& Scene) {
  std::vector<std::string> Names = FrameTextures(Scene);
  for (int32_t Skin = 0; Skin < Scene.SkinCount; ++Skin) Add(Names, SkinTexture(Scene, Skin));
  return Names;
}
