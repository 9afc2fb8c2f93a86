/*
 * Checks the window, caption and OpenGL state that TScreen sets up by reading them back from SDL
 * and OpenGL. The fixture tests work on a Screen that is already open and compare its matrices
 * with ones computed here; the driver and full-screen tests open their own once a display answers.
 * The driver tests need a process in which SDL video has not started, since the driver is chosen
 * at that start.
 */
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/support/gltest.h"

namespace {

// The column-major perspective matrix for a 45 degree field of view, near
// 0.1 and far 1000.
void Perspective(double Aspect, double M[16]) {
  // The cotangent of half the field of view, 22.5 degrees or pi/8: about 2.414. For a 4:3 window
  // M[0] is then 2.414 / 1.333, about 1.811.
  const double F = 1.0 / std::tan(M_PI / 8.0);
  const double Near = 0.1, Far = 1000.0;
  for (int I = 0; I < 16; ++I) M[I] = 0;
  M[0] = F / Aspect;
  M[5] = F;
  // Together with M[14], and the division by distance that M[11] brings about, this maps distance
  // 0.1 to depth -1 and 1000 to 1.
  M[10] = (Far + Near) / (Near - Far);
  M[11] = -1;
  M[14] = 2 * Far * Near / (Near - Far);
}

void ExpectMatrix(GLenum Which, const double Expected[16]) {
  double M[16];
  glGetDoublev(Which, M);
  // The tolerance grows with the expected value: 0.0001 at 0, about 0.00034 at 2.414.
  for (int I = 0; I < 16; ++I) EXPECT_NEAR(M[I], Expected[I], 1e-4 * (1 + std::fabs(Expected[I]))) << I;
}

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

using ScreenTest = GlTest;

TEST_F(ScreenTest, InitOpensTheWindowAndSetsTheDefaultState) {
  ASSERT_NE(Screen->Surface, nullptr);
  EXPECT_EQ(Screen->Surface->w, kWidth);
  EXPECT_EQ(Screen->Surface->h, kHeight);
  EXPECT_TRUE(Screen->Surface->flags & SDL_OPENGL);
  EXPECT_FALSE(Screen->Surface->flags & SDL_FULLSCREEN);
  char* Title = nullptr;
  char* Icon = nullptr;
  SDL_WM_GetCaption(&Title, &Icon);
  EXPECT_EQ(std::string(Title), "car test");
  EXPECT_EQ(Icon, nullptr);
  // SDL_QUERY reads the cursor state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

  GLfloat Clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, Clear);
  EXPECT_EQ(Clear[0], 0);
  EXPECT_EQ(Clear[1], 0);
  EXPECT_EQ(Clear[2], 0);
  EXPECT_EQ(Clear[3], 0);
  GLfloat ClearDepth;
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &ClearDepth);
  EXPECT_EQ(ClearDepth, 1.0f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint Value;
  glGetIntegerv(GL_DEPTH_FUNC, &Value);
  EXPECT_EQ(Value, GL_LEQUAL);
  glGetIntegerv(GL_SHADE_MODEL, &Value);
  EXPECT_EQ(Value, GL_SMOOTH);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &Value);
  EXPECT_EQ(Value, GL_NICEST);
  GLint Viewport[4];
  glGetIntegerv(GL_VIEWPORT, Viewport);
  EXPECT_EQ(Viewport[0], 0);
  EXPECT_EQ(Viewport[1], 0);
  EXPECT_EQ(Viewport[2], kWidth);
  EXPECT_EQ(Viewport[3], kHeight);
  // Lighting and texturing are the application's business.
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  for (GLenum Face : {GL_FRONT, GL_BACK}) {
    for (GLenum Param : {GL_AMBIENT, GL_DIFFUSE}) {
      GLfloat C[4];
      glGetMaterialfv(Face, Param, C);
      for (float V : C) EXPECT_EQ(V, 1.0f);
    }
  }

  double Expected[16];
  Perspective(4.0 / 3.0, Expected);
  ExpectMatrix(GL_PROJECTION_MATRIX, Expected);
  ExpectMatrix(GL_MODELVIEW_MATRIX, kIdentity);
  glGetIntegerv(GL_MATRIX_MODE, &Value);
  EXPECT_EQ(Value, GL_MODELVIEW);
  // OpenGL keeps an error until it is read, so this also covers calls made before the test's own.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ScreenTest, ResizeSetsViewportAndAspectAndLeavesIdentityModelView) {
  struct TCase {
    int W, H;
    int ViewportH;
    double Aspect;
  };
  // A height of 0 is taken as 1, which keeps the aspect finite: 640 / 1 = 640. The second case
  // gives 300 / 600 = 0.5.
  const TCase Cases[] = {{640, 0, 1, 640.0}, {300, 600, 600, 0.5}, {800, 600, 600, 4.0 / 3.0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
    // Spoils the model-view matrix and leaves another matrix mode current, so the checks below
    // pass only if Resize resets both.
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_TEXTURE);
    EXPECT_TRUE(Screen->Resize(C.W, C.H));
    GLint Viewport[4];
    glGetIntegerv(GL_VIEWPORT, Viewport);
    EXPECT_EQ(Viewport[2], C.W);
    EXPECT_EQ(Viewport[3], C.ViewportH);
    double Expected[16];
    Perspective(C.Aspect, Expected);
    ExpectMatrix(GL_PROJECTION_MATRIX, Expected);
    ExpectMatrix(GL_MODELVIEW_MATRIX, kIdentity);
    GLint Mode;
    glGetIntegerv(GL_MATRIX_MODE, &Mode);
    EXPECT_EQ(Mode, GL_MODELVIEW);
  }
  // The stored size stays that of the video mode.
  EXPECT_EQ(Screen->Width, kWidth);
  EXPECT_EQ(Screen->Height, kHeight);
}

TEST_F(ScreenTest, MaterialColorIsTakenFromBytes) {
  // Each byte is divided by 255, so 51 becomes 0.2; alpha comes out as 1.
  SetMaterialColor(255, 51, 0);
  for (GLenum Param : {GL_AMBIENT, GL_DIFFUSE}) {
    GLfloat C[4];
    glGetMaterialfv(GL_BACK, Param, C);
    EXPECT_FLOAT_EQ(C[0], 1.0f);
    EXPECT_FLOAT_EQ(C[1], 0.2f);
    EXPECT_FLOAT_EQ(C[2], 0.0f);
    EXPECT_FLOAT_EQ(C[3], 1.0f);
  }
}

TEST(ScreenDriverTest, EmptyVideoDriverBecomesX11) {
  // TScreen leaves SDL running when it goes, so when both driver tests run in one process, the
  // second is skipped.
  if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "needs a process in which SDL has not started";
  TDisplayKeeper Keeper;
  ASSERT_TRUE(Keeper.Open());
  setenv("SDL_VIDEODRIVER", "", 1);
  TScreen Screen("", 64, 48, 16, false);
  ASSERT_TRUE(Screen.Init()) << SDL_GetError();
  char Name[32];
  ASSERT_NE(SDL_VideoDriverName(Name, sizeof Name), nullptr);
  EXPECT_EQ(std::string(Name), "x11");
}

TEST(ScreenDriverTest, UnsetVideoDriverBecomesX11) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "needs a process in which SDL has not started";
  TDisplayKeeper Keeper;
  ASSERT_TRUE(Keeper.Open());
  unsetenv("SDL_VIDEODRIVER");
  TScreen Screen("", 64, 48, 16, false);
  ASSERT_TRUE(Screen.Init()) << SDL_GetError();
  char Name[32];
  ASSERT_NE(SDL_VideoDriverName(Name, sizeof Name), nullptr);
  EXPECT_EQ(std::string(Name), "x11");
  char* Title = nullptr;
  char* Icon = nullptr;
  SDL_WM_GetCaption(&Title, &Icon);
  EXPECT_EQ(std::string(Title), "");
}

TEST(ScreenFullScreenTest, FullScreenAddsOnlyTheFullScreenFlag) {
  TDisplayKeeper Keeper;
  ASSERT_TRUE(Keeper.Open());
  Uint32 Flags[2];
  for (int I = 0; I < 2; ++I) {
    TScreen Screen("car test", 640, 480, 16, I == 1);
    ASSERT_TRUE(Screen.Init()) << SDL_GetError();
    // Copied while this Screen lives, for comparison after its scope ends.
    Flags[I] = Screen.Surface->flags;
  }
  EXPECT_FALSE(Flags[0] & SDL_FULLSCREEN);
  EXPECT_TRUE(Flags[1] & SDL_FULLSCREEN);
  // With the full-screen bit masked out the two values must be equal, so a difference in any other
  // flag fails too.
  EXPECT_EQ(Flags[0], Flags[1] & ~Uint32(SDL_FULLSCREEN));
}

}  // namespace
