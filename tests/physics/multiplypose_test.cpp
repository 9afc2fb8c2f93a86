// MultiplyPose against a real OpenGL context (needs an X display).
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "physics/odeutils.h"

namespace {

class GlContext : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dInitODE2(0);
    // The window is opened once for the whole suite, and Open tells each test whether that worked.
    if (SDL_Init(SDL_INIT_VIDEO) == 0) Open = SDL_SetVideoMode(64, 64, 0, SDL_OPENGL) != nullptr;
  }
  static void TearDownTestSuite() {
    SDL_Quit();
    dCloseODE();
  }
  void SetUp() override {
    if (!Open) GTEST_SKIP() << "no display";
    // The context is shared, so the matrix left by the previous test has to be cleared.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  static bool Open;
};
bool GlContext::Open = false;

TEST_F(GlContext, IdentityRotationMultipliesByATranslation) {
  const dReal Position[3] = {1, 2, 3};
  dMatrix3 R;
  dRSetIdentity(R);
  glTranslatef(10, 0, 0);
  MultiplyPose(Position, R);
  float M[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, M);
  // OpenGL stores matrices by column, so the translation is in elements 12 to 14. The pose is
  // multiplied onto the earlier translation: 10 + 1 = 11, then 2 and 3.
  const float Expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 11, 2, 3, 1};
  for (int I = 0; I < 16; ++I) EXPECT_FLOAT_EQ(M[I], Expected[I]) << I;
}

TEST_F(GlContext, LoadsTheSameMatrixAsPoseToMatrix) {
  const dReal Position[3] = {-4, 5, 0.5};
  dMatrix3 R;
  dRFromEulerAngles(R, 0.3, -1.1, 2.0);
  // SetUp loaded the identity, so the product is the pose matrix itself.
  MultiplyPose(Position, R);
  float M[16], Expected[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, M);
  PoseToMatrix(Position, R, Expected);
  for (int I = 0; I < 16; ++I) EXPECT_FLOAT_EQ(M[I], Expected[I]) << I;
}

}  // namespace
