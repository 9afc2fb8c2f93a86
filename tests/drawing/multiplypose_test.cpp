// MultiplyPose against a real OpenGL context (needs an X display).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/drawworldunit.h"
#include "tests/support/gltest.h"
#include "tests/support/ode_environment.h"

namespace {

class MultiplyPoseTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  // Where the current model-view matrix, as OpenGL applies it, puts a point.
  static void Transform(const dReal Local[3], dReal World[3]) {
    float M[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, M);
    for (int Row = 0; Row < 3; ++Row)
      World[Row] = M[Row] * Local[0] + M[4 + Row] * Local[1] + M[8 + Row] * Local[2] + M[12 + Row];
  }
};

TEST_F(MultiplyPoseTest, IdentityRotationMultipliesByATranslation) {
  const dReal Position[3] = {1, 2, 3};
  dMatrix3 R;
  dRSetIdentity(R);
  glTranslatef(10, 0, 0);
  MultiplyPose(Position, R);
  float M[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, M);
  const float Expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 11, 2, 3, 1};
  for (int I = 0; I < 16; ++I) EXPECT_FLOAT_EQ(M[I], Expected[I]) << I;
}

// A body turned a quarter turn about Y: its local +X axis points to world
// -Z, its local +Z axis to world +X.
TEST_F(MultiplyPoseTest, QuarterTurnAboutYMovesLocalAxesWhereTheBodyPoints) {
  const dReal Position[3] = {10, 20, 30};
  dMatrix3 R;
  dRFromAxisAndAngle(R, 0, 1, 0, M_PI / 2);
  MultiplyPose(Position, R);
  struct {
    dReal Local[3], World[3];
  } const Rows[] = {
      {{0, 0, 0}, {10, 20, 30}},
      {{1, 0, 0}, {10, 20, 29}},
      {{0, 0, 1}, {11, 20, 30}},
      {{0, 1, 0}, {10, 21, 30}},
  };
  for (const auto& Row : Rows) {
    dReal World[3];
    Transform(Row.Local, World);
    for (int I = 0; I < 3; ++I)
      EXPECT_NEAR(World[I], Row.World[I], 1e-5) << Row.Local[0] << Row.Local[1] << Row.Local[2];
  }
}

// Any pose: OpenGL puts each point where ODE's own rotation of it, plus the
// position, says the body has it.
TEST_F(MultiplyPoseTest, PutsPointsWhereOdeHasThem) {
  const dReal Position[3] = {-4, 5, 0.5};
  dMatrix3 R;
  dRFromEulerAngles(R, 0.3, -1.1, 2.0);
  MultiplyPose(Position, R);
  const dReal Points[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -3, 0.25}};
  for (const auto& Local : Points) {
    dVector3 Turned;
    dMultiply0_331(Turned, R, Local);
    dReal World[3];
    Transform(Local, World);
    for (int I = 0; I < 3; ++I)
      EXPECT_NEAR(World[I], Position[I] + Turned[I], 1e-5) << Local[0] << Local[1] << Local[2];
  }
}

}  // namespace
