// Scenes other than the built-in one, drawn into a real window with the
// real media: each thing wears its own texture whatever the drawing order,
// a scene without a ground is drawn textured, a ground stands at its
// height, and the land beyond it reaches the horizon.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "car/render.h"
#include "car/scenefile.h"
#include "car/world.h"
#include "drawing/drawworldunit.h"
#include "drawing/openglunit.h"
#include "framework/screenunit.h"
#include "tests/support/gltest.h"
#include "tests/support/feedback.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

TThing Thing(TThingKind Kind, dReal X, dReal Y, dReal Z, const std::string& Texture) {
  TThing T;
  T.Kind = Kind;
  T.Name = "thing";
  T.Place[0] = X;
  T.Place[1] = Y;
  T.Place[2] = Z;
  T.Texture = Texture;
  return T;
}

TThing Box(dReal X, dReal Z) {
  TThing T = Thing(tkBox, X, 2, Z, "cassa");
  T.Sizes[0] = T.Sizes[1] = T.Sizes[2] = 4;
  T.Mass = 1;
  return T;
}

// A driven car with two boxes beyond it, and a ground at Height when
// Ground is set, first in Things.
TScene BoxesScene(bool Ground, dReal Height = 0) {
  TScene S = BuiltInScene();
  S.Things.clear();
  S.DrawOrder.clear();
  S.Places.clear();
  if (Ground) S.Things.push_back(Thing(tkGround, 0, Height, 0, "marmoblu"));
  TThing Car = Thing(tkCar, 0, 6, 0, "");
  Car.Driven = true;
  S.Things.push_back(Car);
  S.Things.push_back(Box(-5, 12));
  S.Things.push_back(Box(5, 12));
  return S;
}

class SceneRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    Screen = OpenTestScreen(kWidth, kHeight);
    ASSERT_NE(Screen, nullptr) << SDL_GetError();
    SetUpLight();
    InitQuadric();
    Media = std::make_unique<TFileMediaManager>();
  }

  void TearDown() override {
    Media.reset();  // its textures need the context
    FreeQuadric();
    Screen.reset();
    dCloseODE();
  }

  // The whole frame of Scene seen from behind and above its car, drawn
  // with texturing off beforehand, as a new window has it.
  std::string Frame(const TScene& Scene) {
    glDisable(GL_TEXTURE_2D);
    const TWorld World(Scene, *Media);
    const TRenderer Renderer(World, *Media);
    Renderer.Draw(TVector{0.0f, 12.0f, -20.0f}, Scene.StartSkin);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::string Pixels(size_t(kWidth * kHeight * 3), '\0');
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, &Pixels[0]);
    return Pixels;
  }

  std::unique_ptr<TScreen> Screen;
  std::unique_ptr<TFileMediaManager> Media;
};

TEST_F(SceneRenderTest, EachThingWearsItsTextureWhateverTheDrawingOrder) {
  TScene Scene = BoxesScene(true);  // ground 0, car 1, boxes 2 and 3
  const std::string Made = Frame(Scene);
  // A box right after the ground binds its texture again, though the one
  // before the ground had bound the same.
  for (const std::vector<size_t>& Order :
       {std::vector<size_t>{2, 0, 3, 1}, {1, 3, 0, 2}, {3, 2, 1, 0}}) {
    Scene.DrawOrder = Order;
    EXPECT_TRUE(Frame(Scene) == Made) << Order[0] << Order[1] << Order[2] << Order[3];
  }
}

TEST_F(SceneRenderTest, ASceneWithoutAGroundIsDrawnTextured) {
  const std::string Bare = Frame(BoxesScene(false));
  // The same things over a ground below them: where the bare scene shows a
  // thing, this one shows it alike.
  const std::string Grounded = Frame(BoxesScene(true, -1));
  const unsigned char Sky[3] = {26, 128, 230};
  size_t Things = 0, Alike = 0;
  for (size_t I = 0; I < Bare.size(); I += 3) {
    const auto Near = [&](size_t C) { return std::abs(int(uint8_t(Bare[I + C])) - Sky[C]) <= 2; };
    if (Near(0) && Near(1) && Near(2)) continue;
    ++Things;
    if (Bare.compare(I, 3, Grounded, I, 3) == 0) ++Alike;
  }
  EXPECT_GT(Things, 5000u);
  EXPECT_EQ(Alike, Things);
}

TEST_F(SceneRenderTest, TheGroundStandsAtItsHeight) {
  for (const dReal Height : {0.0, 5.0, -2.5}) {
    const TScene Scene = BoxesScene(true, Height);
    const TWorld World(Scene, *Media);
    TFrame Frame(*Media, World, Scene.StartSkin);
    ObliqueView(200);
    const std::vector<TFbPrimitive> Drawn =
        Feedback([&] { DrawGroundThing(Frame, Scene.Things[0], World.Made[0]); });
    ASSERT_FALSE(Drawn.empty());
    for (const TFbPrimitive& P : Drawn)
      for (const TFbVertex& V : P.Vertices) ASSERT_NEAR(V.Y, Height, 1e-3) << Height;
  }
}

TEST_F(SceneRenderTest, AScenesGroundReachesPastEveryThingAndPlace) {
  TScene Scene = BoxesScene(true, 2);
  Scene.FloorToEdges = true;
  Scene.Things.push_back(Box(150, 0));
  TPlace Far;
  Far.Position[0] = -10;
  Far.Position[2] = -90;
  Scene.Places.push_back(Far);
  const TWorld World(Scene, *Media);
  TFrame Frame(*Media, World, Scene.StartSkin);
  ObliqueView(400);
  const std::vector<TFbPrimitive> Drawn =
      Feedback([&] { DrawGroundThing(Frame, Scene.Things[0], World.Made[0]); });
  double Low[2] = {1e9, 1e9}, High[2] = {-1e9, -1e9};
  for (const TFbPrimitive& P : Drawn)
    for (const TFbVertex& V : P.Vertices) {
      ASSERT_NEAR(V.Y, 2, 1e-3);
      Low[0] = std::min(Low[0], V.X), High[0] = std::max(High[0], V.X);
      Low[1] = std::min(Low[1], V.Z), High[1] = std::max(High[1], V.Z);
    }
  // The box's far side at 152, the place at z -90, each with 40 to spare.
  EXPECT_LE(Low[0], -10 - FloorMargin);
  EXPECT_GE(High[0], 152 + FloorMargin);
  EXPECT_LE(Low[1], -90 - FloorMargin);
  EXPECT_GE(High[1], 14 + FloorMargin);
  EXPECT_LT(High[0], 152 + FloorMargin + 8);
}

// From the start, from the floor's far corners and edges, looking level
// and looking down, nothing below the horizon shows the sky: the land
// reaches from every floor to the horizon.
TEST_F(SceneRenderTest, NoViewShowsSkyBelowTheHorizon) {
  for (const std::string& File : {std::string(), std::string("circuit"), std::string("sprint")}) {
    SCOPED_TRACE(File.empty() ? "built-in" : File);
    const TScene Scene =
        File.empty() ? BuiltInScene() : ReadSceneFile(CAR_SOURCE_DIR "/courses/" + File + ".scene");
    const TWorld World(Scene, *Media);
    const TRenderer Renderer(World, *Media);
    const TWorld::TFloor& F = World.Floor;
    const float X0 = Scene.FloorToEdges ? F.X0 : FloorLow, Z0 = Scene.FloorToEdges ? F.Z0 : FloorLow;
    const float X1 = Scene.FloorToEdges ? F.X0 + F.Tile * float(F.CountX) : FloorHigh;
    const float Z1 = Scene.FloorToEdges ? F.Z0 + F.Tile * float(F.CountZ) : FloorHigh;
    const float MidX = (X0 + X1) / 2, MidZ = (Z0 + Z1) / 2;
    const dReal* Car = dBodyGetPosition(World.Car->ChassisBody);
    const float Down20 = std::tan(20 * float(M_PI) / 180), Down30 = std::tan(30 * float(M_PI) / 180);
    const struct {
      const char* Name;
      TVector Eye, Ahead;  // Ahead zero: looking at the car
    } Views[] = {
        {"behind the car at the start", {float(Car[0]), float(Car[1]) + 8, float(Car[2]) - 15}, {0, 0, 0}},
        {"a far corner, looking out", {X1, 10, Z1}, {1, -0.05f, 1}},
        {"a far corner, looking in", {X0, 10, Z0}, {1, -0.1f, 1}},
        {"an edge, looking out and 20 degrees down", {MidX, 30, Z0}, {0, -Down20, -1}},
        {"an edge, looking along it and 30 degrees down", {X1, 25, MidZ}, {0, -Down30, 1}},
        {"far out, looking back", {X0 - 300, 15, MidZ}, {1, -0.02f, 0}},
    };
    for (const auto& V : Views) {
      SCOPED_TRACE(V.Name);
      glDisable(GL_TEXTURE_2D);
      if (V.Ahead.X == 0 && V.Ahead.Z == 0) {
        Renderer.Draw(V.Eye, Scene.StartSkin);
      } else {
        TView View;
        View.Eye = V.Eye;
        View.Target = {V.Eye.X + V.Ahead.X, V.Eye.Y + V.Ahead.Y, V.Eye.Z + V.Ahead.Z};
        Renderer.Draw(View, Scene.StartSkin);
      }
      ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      double Model[16], Projection[16];
      GLint Viewport[4];
      glGetDoublev(GL_MODELVIEW_MATRIX, Model);
      glGetDoublev(GL_PROJECTION_MATRIX, Projection);
      glGetIntegerv(GL_VIEWPORT, Viewport);
      std::vector<unsigned char> Row(size_t(kWidth) * 3);
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      int Below = 0, Sky = 0;
      for (int Y = 0; Y < kHeight; ++Y) {
        // Upright views: a row is below the horizon, more than a pixel, where
        // its rays point down.
        double Near[3], Far[3];
        gluUnProject(kWidth / 2.0, Y + 0.5, 0, Model, Projection, Viewport, &Near[0], &Near[1], &Near[2]);
        gluUnProject(kWidth / 2.0, Y + 0.5, 1, Model, Projection, Viewport, &Far[0], &Far[1], &Far[2]);
        const double Ray[3] = {Far[0] - Near[0], Far[1] - Near[1], Far[2] - Near[2]};
        if (Ray[1] / std::hypot(Ray[0], Ray[1], Ray[2]) > -0.002) continue;
        ++Below;
        glReadPixels(0, Y, kWidth, 1, GL_RGB, GL_UNSIGNED_BYTE, Row.data());
        for (int X = 0; X < kWidth; ++X) {
          const unsigned char* P = &Row[size_t(X) * 3];
          Sky += std::abs(P[0] - 26) <= 2 && std::abs(P[1] - 128) <= 2 && std::abs(P[2] - 230) <= 2;
        }
      }
      EXPECT_GT(Below, kHeight / 3);
      EXPECT_EQ(Sky, 0);
    }
  }
}

TEST_F(SceneRenderTest, AGhostIsDrawnSeeThroughInItsColour) {
  const TScene Scene = BoxesScene(false);
  const TWorld World(Scene, *Media);
  const TRenderer Renderer(World, *Media);
  const float Cyan[3] = {0.2f, 0.9f, 1.0f};
  // The car alone over black and over white: where it covers them, what
  // is behind shows through.
  const auto Over = [&](float Grey) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 12, -20, 0, 6, 0, 0, 1, 0);
    glClearColor(Grey, Grey, Grey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Renderer.DrawGhost(*World.Car, Cyan);
    std::string Pixels(size_t(kWidth * kHeight * 3), '\0');
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, &Pixels[0]);
    return Pixels;
  };
  const std::string Black = Over(0), White = Over(1);
  size_t Covered = 0;
  double Through = 0, Red = 0, Blue = 0;
  for (size_t I = 0; I < Black.size(); I += 3) {
    const auto At = [&](const std::string& P, size_t C) { return double(uint8_t(P[I + C])); };
    if (At(Black, 0) + At(Black, 1) + At(Black, 2) == 0) continue;
    ++Covered;
    Through += At(White, 0) - At(Black, 0);
    Red += At(Black, 0);
    Blue += At(Black, 2);
  }
  EXPECT_GT(Covered, 2000u);
  // Less than half opaque, its nearest surface blended once (over white,
  // 0.55 of 255 comes through); tinted its colour.
  EXPECT_NEAR(Through / double(Covered), 0.55 * 255, 10);
  EXPECT_GT(Blue, 2 * Red);
  // It leaves the state as it found it.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint DepthFunc = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &DepthFunc);
  EXPECT_EQ(DepthFunc, GL_LEQUAL);
  GLboolean DepthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &DepthWrites);
  EXPECT_TRUE(DepthWrites);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
