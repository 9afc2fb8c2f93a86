// The application object drawing the real scene into a real window.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "car/car.h"
#include "drawing/drawmeshunit.h"
#include "drawing/drawworldunit.h"
#include "framework/screenunit.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

using TPixel = std::array<int, 3>;

// The sky, as the 8-bit channels of the clear colour (0.1, 0.5, 0.9).
bool IsSky(const TPixel& P) {
  return std::abs(P[0] - 26) <= 2 && std::abs(P[1] - 128) <= 2 && std::abs(P[2] - 230) <= 2;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    // An X server that resets when its last client leaves refuses
    // connections for a moment; wait for it, within bounds.
    for (int Try = 0;; ++Try) {
      Screen = std::make_unique<TScreen>("car test", kWidth, kHeight, 16, false);
      if (Screen->Init()) break;
      ASSERT_LT(Try, 100) << SDL_GetError();
      Screen.reset();
      SDL_Delay(20);
    }
    SetUpLight();
    InitQuadric();
  }

  void TearDown() override {
    Prog.reset();  // its textures and lists need the context
    FreeQuadric();
    Screen.reset();
    dCloseODE();
  }

  // The scene as Start builds it, without the loop.
  void BuildProg() {
    Prog = std::make_unique<TProg>();
    Prog->Prepare();
    Prog->CompileMeshes();
  }

  // Lets the cars fall and settle, with the camera already close behind the
  // driven car so that it ends up looking at it from behind.
  void Settle() {
    Prog->CameraPos = TVector{0.0f, 16.0f, -25.0f};
    for (int I = 0; I < 200; ++I) Prog->PhysicsStep();
  }

  // One pixel of the frame just drawn, X from the left, Y from the top.
  // Mesa's software renderer keeps the back buffer through the swap; its
  // front buffer reads back as black under Xvfb.
  TPixel Pixel(int X, int Y) const {
    unsigned char P[3];
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(X, kHeight - 1 - Y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, P);
    return TPixel{P[0], P[1], P[2]};
  }

  // The pixels of a square of side 2 * Half + 1 round the centre of the view.
  std::string CentreBlock(int Half) const {
    const int Side = 2 * Half + 1;
    std::string Block(size_t(Side * Side * 3), '\0');
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(kWidth / 2 - Half, kHeight / 2 - Half, Side, Side, GL_RGB, GL_UNSIGNED_BYTE,
                 &Block[0]);
    return Block;
  }

  std::unique_ptr<TScreen> Screen;
  std::unique_ptr<TProg> Prog;
};

TEST_F(RenderTest, SkyAboveTheFloorAndTheCarInTheMiddle) {
  BuildProg();
  Settle();
  Prog->Render();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  for (int X : {0, kWidth / 2, kWidth - 1}) EXPECT_TRUE(IsSky(Pixel(X, 0))) << X;
  // Below the horizon there is floor everywhere along the bottom edge.
  for (int X : {0, kWidth / 2, kWidth - 1}) EXPECT_FALSE(IsSky(Pixel(X, kHeight - 1))) << X;
  EXPECT_FALSE(IsSky(Pixel(kWidth / 2, kHeight / 2)));

  // Repainting the driven car changes the middle of the view and nothing
  // about where the camera looks: the sky line stays where it was.
  const std::string Skin4 = CentreBlock(10);
  Prog->CarSkin = 6;
  Prog->Render();
  EXPECT_NE(CentreBlock(10), Skin4);
  for (int X : {0, kWidth / 2, kWidth - 1}) EXPECT_TRUE(IsSky(Pixel(X, 0))) << X;
}

TEST_F(RenderTest, LeavesTexturingOnAndTheMatrixStackAsItFoundIt) {
  BuildProg();
  Prog->CameraPos = TVector{0.0f, 2200.0f, -25.0f};
  Prog->Render();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GLint Depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &Depth);
  EXPECT_EQ(Depth, 1);
  GLint Mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &Mode);
  EXPECT_EQ(Mode, GL_MODELVIEW);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  // The start position lies beyond the far plane: the first frames are all sky.
  EXPECT_TRUE(IsSky(Pixel(0, 0)));
  EXPECT_TRUE(IsSky(Pixel(kWidth - 1, kHeight - 1)));
  EXPECT_TRUE(IsSky(Pixel(kWidth / 2, kHeight / 2)));
}

TEST_F(RenderTest, ASkinWithoutATextureFileStillDrawsTheCar) {
  BuildProg();
  Settle();
  Prog->CarSkin = 9;  // there is no obj/car9.png
  testing::internal::CaptureStderr();
  Prog->Render();
  const std::string Warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(Warnings.find("obj/car9.png"), std::string::npos) << Warnings;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_FALSE(IsSky(Pixel(kWidth / 2, kHeight / 2)));
  EXPECT_TRUE(IsSky(Pixel(kWidth / 2, 0)));
  // Cached as texture 0: the next frame asks for it again without a word.
  testing::internal::CaptureStderr();
  Prog->Render();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(RenderTest, StartRunsTheLoopUntilEscapeAndLeavesTheSceneBuilt) {
  SDL_Event Escape{};
  Escape.type = SDL_KEYDOWN;
  Escape.key.type = SDL_KEYDOWN;
  Escape.key.state = SDL_PRESSED;
  Escape.key.keysym.sym = SDLK_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&Escape), 0);
  SDL_ShowCursor(SDL_ENABLE);

  Prog = std::make_unique<TProg>();
  Prog->Start();  // one loop iteration: the key, then one frame

  EXPECT_EQ(Prog->CarSkin, 4);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ASSERT_NE(Prog->Loop, nullptr);
  EXPECT_TRUE(Prog->Loop->Terminated);
  EXPECT_TRUE(Prog->Loop->DrawHandler);
  EXPECT_TRUE(Prog->Loop->KeyDownHandler);
  EXPECT_TRUE(Prog->Loop->KeyUpHandler);
  EXPECT_FALSE(Prog->Loop->MouseMoveHandler);
  EXPECT_NE(Prog->World, nullptr);
  EXPECT_NE(Prog->LoopGeom, nullptr);
  // The camera starts high above the scene; the one frame may have begun
  // the glide down, or been dropped as the first of the clock.
  EXPECT_LE(Prog->CameraPos.Y, 2200.0f);
  EXPECT_GT(Prog->CameraPos.Y, 20.0f);

  for (TMesh* Mesh : {Prog->ChassisMesh, Prog->WheelMesh, Prog->TestMesh, Prog->RoadMesh}) {
    ASSERT_NE(Mesh, nullptr);
    EXPECT_NE(Mesh->DisplayList, 0u) << Mesh->Name;
  }
  // The mesh "loop" is drawn without a list.
  EXPECT_EQ(Prog->MediaManager->GetMesh("loop")->DisplayList, 0u);

  TMesh Unscaled;
  Unscaled.LoadFromFile("obj/test.mesh");
  ASSERT_GT(Unscaled.PointCount, 0);
  EXPECT_FLOAT_EQ(Prog->TestMesh->Points[0].X, 10.0f * Unscaled.Points[0].X);

  // The handlers are bound to this object.
  SDL_KeyboardEvent Digit{};
  Digit.type = SDL_KEYDOWN;
  Digit.keysym.sym = SDLK_2;
  Prog->Loop->KeyDownHandler(Digit);
  EXPECT_EQ(Prog->CarSkin, 2);
}

}  // namespace
