/*
 * Checks how ODE geoms, spaces and body axes turn into OpenGL primitives by drawing them in
 * feedback mode and comparing the returned corners with shapes worked out by hand. The fixture
 * opens the window, ODE, a space and the shared quadric in that order, and ends them so that the
 * space goes before ODE and the window last. Single geoms mostly pass through a helper that also
 * checks that the matrix stack, the modelview matrix and the GL error state are left untouched.
 * Boxes are compared face by face, while spheres and cylinders are checked by radius, extent and
 * number of distinct rings or slices.
 */
#include "drawing/drawworldunit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "physics/odeutils.h"
#include "tests/support/feedback.h"
#include "tests/support/gltest.h"

namespace {

struct TCorner {
  float S, T, X, Y, Z;
};

struct TFace {
  float NX, NY, NZ;
  TCorner Corners[4];
};

// The ramp of the scene: 15 x 1 x 8, half sides 7.5, 0.5 and 4.
const float A = 7.5f, B = 0.5f, C = 4;
// The rows stand in the order DrawBox sends its faces, since the box tests pair row F with
// primitives 2F and 2F + 1. The corner order inside a row is free, because ExpectFace compares
// sets.
const TFace kRamp[6] = {
    {0, 0, 1, {{0, 0, -A, -B, C}, {1, 0, A, -B, C}, {1, 1, A, B, C}, {0, 1, -A, B, C}}},
    {0, 0, -1, {{0, 0, -A, -B, -C}, {0, 1, -A, B, -C}, {1, 1, A, B, -C}, {1, 0, A, -B, -C}}},
    {0, 1, 0, {{0, 0, -A, B, -C}, {1, 0, A, B, -C}, {1, 1, A, B, C}, {0, 1, -A, B, C}}},
    {0, -1, 0, {{0, 0, -A, -B, -C}, {1, 0, A, -B, -C}, {1, 1, A, -B, C}, {0, 1, -A, -B, C}}},
    {1, 0, 0, {{0, 0, A, -B, -C}, {1, 0, A, B, -C}, {1, 1, A, B, C}, {0, 1, A, -B, C}}},
    {-1, 0, 0, {{0, 0, -A, -B, -C}, {1, 0, -A, B, -C}, {1, 1, -A, B, C}, {0, 1, -A, -B, C}}},
};

bool Near(double P, double Q) { return std::fabs(P - Q) < 1e-3; }

bool SameCorner(const TFbVertex& V, const TCorner& K) {
  return Near(V.X, K.X) && Near(V.Y, K.Y) && Near(V.Z, K.Z) && Near(V.S, K.S) && Near(V.T, K.T);
}

// Every corner of the face's two triangles is one of its four, and all four
// are there.
void ExpectFace(const std::vector<TFbVertex>& Got, const TFace& Want) {
  // Two triangles give six corners with the shared diagonal sent twice, so the set folds them to
  // four. A corner that matches nothing enters as -1 and fails the last comparison too.
  std::set<int> Used;
  for (const TFbVertex& V : Got) {
    int Found = -1;
    for (int K = 0; K < 4; ++K)
      if (SameCorner(V, Want.Corners[K])) Found = K;
    EXPECT_GE(Found, 0) << "(" << V.X << ", " << V.Y << ", " << V.Z << ") tex " << V.S << ", "
                        << V.T;
    Used.insert(Found);
  }
  EXPECT_EQ(Used, (std::set<int>{0, 1, 2, 3}));
}

GLint StackDepth() {
  GLint Depth;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &Depth);
  return Depth;
}

class DrawWorldTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    dInitODE2(0);
    Space = dSimpleSpaceCreate(nullptr);
    InitQuadric();
    ObliqueView(20);
  }
  void TearDown() override {
    // By default the space destroys the geoms still in it, so tests need not free theirs; this has
    // to happen while ODE is still open.
    dSpaceDestroy(Space);
    FreeQuadric();
    dCloseODE();
    GlTest::TearDown();
  }

  // Draws one geom and checks that it leaves the matrix stack as it was.
  std::vector<TFbPrimitive> Draw(dGeomID Geom) {
    const GLint Depth = StackDepth();
    auto Got = Feedback([&] { DrawGeom(Geom); });
    EXPECT_EQ(StackDepth(), Depth);
    GLdouble M[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, M);
    // Indices 0, 5, 10 and 15 are the diagonal, so this asks for the exact identity. It holds only
    // if the matrix was the identity before drawing, so a test must not leave a transform of its
    // own in the modelview.
    for (int I = 0; I < 16; ++I) EXPECT_EQ(M[I], I % 5 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return Got;
  }

  dSpaceID Space = nullptr;
};

TEST_F(DrawWorldTest, BoxFacesCornersAndTextureCoordinates) {
  EnableTestTexture();
  const dVector3 Lengths = {15, 1, 8, 0};
  const auto Got = Feedback([&] { DrawBox(Lengths); });
  ASSERT_EQ(Got.size(), 12u);  // each fan of four corners is two triangles
  for (int F = 0; F < 6; ++F) {
    SCOPED_TRACE(F);
    ExpectFace(Corners(Got, size_t(2 * F), 2), kRamp[F]);
  }
}

TEST_F(DrawWorldTest, BoxFaceNormals) {
  const dVector3 Lengths = {15, 1, 8, 0};
  // Lit from a slant and from the opposite slant, every face shows N.L.
  for (float Sign : {1.0f, -1.0f}) {
    const float L[3] = {Sign * 1, Sign * 2, Sign * 3};
    LightFrom(L[0], L[1], L[2]);
    const auto Got = Feedback([&] { DrawBox(Lengths); });
    ASSERT_EQ(Got.size(), 12u);
    for (int F = 0; F < 6; ++F) {
      const TFace& W = kRamp[F];
      // The light's length is sqrt(1 + 4 + 9). The +Z face gets 3 / 3.742 = 0.802 with sign 1 and
      // is clamped to 0 with sign -1. X and Y faces give 0.267 and 0.535, so normals swapped
      // between axes would show.
      const float Dot = (W.NX * L[0] + W.NY * L[1] + W.NZ * L[2]) / std::sqrt(14.0f);
      for (const TFbVertex& V : Corners(Got, size_t(2 * F), 2))
        EXPECT_NEAR(V.R, std::max(0.0f, Dot), 1e-3) << "face " << F << " sign " << Sign;
    }
  }
}

TEST_F(DrawWorldTest, BoxGeomIsDrawnAtItsPose) {
  dGeomID Box = dCreateBox(Space, 15, 1, 8);
  dGeomSetPosition(Box, 10, 5, -3);
  dMatrix3 R;
  dRFromAxisAndAngle(R, 0, 1, 0, M_PI / 2);  // local X becomes world -Z
  dGeomSetRotation(Box, R);
  const auto Got = Draw(Box);
  ASSERT_EQ(Got.size(), 12u);
  for (const TFbVertex& V : Corners(Got, 0, 12)) {
    // After the quarter turn the half depth 4 lies along X and the half length 7.5 along Z; a pose
    // without the rotation would swap the two.
    EXPECT_NEAR(std::fabs(V.X - 10), 4, 1e-3);
    EXPECT_NEAR(std::fabs(V.Y - 5), 0.5, 1e-3);
    EXPECT_NEAR(std::fabs(V.Z + 3), 7.5, 1e-3);
  }
}

TEST_F(DrawWorldTest, SphereHasItsPolesOnLocalX) {
  dGeomID Ball = dCreateSphere(Space, 3);
  dGeomSetPosition(Ball, 10, 0, 0);
  // The quadric makes no texture coordinates: the current one stays.
  EnableTestTexture();
  glTexCoord2f(0.25f, 0.75f);
  const auto Got = Draw(Ball);
  ASSERT_FALSE(Got.empty());
  std::vector<double> Xs;
  int Poles = 0;
  for (const TFbVertex& V : Corners(Got, 0, Got.size())) {
    const double DX = V.X - 10;
    EXPECT_NEAR(std::sqrt(DX * DX + V.Y * V.Y + V.Z * V.Z), 3, 1e-3);
    EXPECT_FLOAT_EQ(V.S, 0.25f);
    EXPECT_FLOAT_EQ(V.T, 0.75f);
    bool Seen = false;
    // Corners of one ring share their X up to rounding, so comparing with Near keeps one entry for
    // each ring.
    for (double X : Xs) Seen = Seen || Near(X, V.X);
    if (!Seen) Xs.push_back(V.X);
    if (Near(std::fabs(DX), 3)) {
      ++Poles;
      // Tighter than the radius check, which at this X would still let a corner stray about 0.1
      // from the axis.
      EXPECT_NEAR(V.Y, 0, 1e-3);
      EXPECT_NEAR(V.Z, 0, 1e-3);
    }
  }
  // 8 stacks make 9 rings across X, the poles included.
  EXPECT_EQ(Xs.size(), 9u);
  EXPECT_GT(Poles, 0);
}

TEST_F(DrawWorldTest, CylinderStandsAlongYShiftedByAFixedTwo) {
  // The shift is 2 whatever the length: a length of 6 spans y 2 .. -4.
  struct TCase {
    double Length, Top, Bottom;
  };
  // Length 4 alone can't tell a fixed shift from half the length, as both are 2. Length 6 can:
  // half the length would give 3 to -3.
  for (const TCase& K : {TCase{4, 2, -2}, TCase{6, 2, -4}}) {
    dGeomID Cylinder = dCreateCylinder(Space, 1.5, K.Length);
    const auto Got = Draw(Cylinder);
    ASSERT_FALSE(Got.empty());
    std::set<std::pair<long, long>> Around;
    for (const TFbVertex& V : Corners(Got, 0, Got.size())) {
      EXPECT_NEAR(std::sqrt(V.X * V.X + V.Z * V.Z), 1.5, 1e-3);
      EXPECT_TRUE(Near(V.Y, K.Top) || Near(V.Y, K.Bottom)) << V.Y;
      // Rounding to hundredths folds the top and bottom corners of one slice edge into a single
      // entry despite float noise.
      Around.insert({std::lround(V.X * 100), std::lround(V.Z * 100)});
    }
    EXPECT_EQ(Around.size(), 6u);  // six slices
    dGeomDestroy(Cylinder);
  }
}

TEST_F(DrawWorldTest, OtherClassesDrawNothing) {
  TMesh Mesh;
  Mesh.SetPointCount(3);
  Mesh.SetFaceCount(1);
  Mesh.Points = {{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 1, 0, 0, 0}};
  Mesh.Faces = {{0, 1, 2, {0, 1, 0}, 0, 0, 0, 0, 0, 0}};
  // Owner has to stay alive while the geom is drawn; it ends with the test body, before TearDown
  // destroys the space.
  const std::unique_ptr<TTriMesh> Owner = MeshToTriMesh(Mesh, Space);
  const dGeomID TriMesh = Owner->Geom;
  // A plane and a space have no pose at all; ODE aborts if asked for one.
  const dGeomID Geoms[] = {dCreatePlane(Space, 0, 1, 0, 0), dCreateCapsule(Space, 1, 2),
                           dCreateRay(Space, 5), TriMesh, dGeomID(dSimpleSpaceCreate(Space))};
  for (dGeomID Geom : Geoms) EXPECT_TRUE(Draw(Geom).empty()) << dGeomGetClass(Geom);
}

TEST_F(DrawWorldTest, SpaceIsDrawnWithEverythingInside) {
  dGeomID Box = dCreateBox(Space, 2, 2, 2);
  dCreatePlane(Space, 0, 1, 0, 0);
  dSpaceID Inner = dSimpleSpaceCreate(Space);
  dGeomID Ball = dCreateSphere(Inner, 1);
  dGeomSetPosition(Ball, 5, 0, 0);
  // Each shape is counted alone first, so the sum below shows that the plane adds nothing and that
  // nothing is drawn twice.
  const size_t BoxCount = Draw(Box).size();
  const size_t BallCount = Draw(Ball).size();
  const GLint Depth = StackDepth();
  const auto Got = Feedback([&] { DrawSpace(dGeomID(Space)); });
  EXPECT_EQ(StackDepth(), Depth);
  ASSERT_EQ(Got.size(), BoxCount + BallCount);
  int NearBall = 0;
  // The box ends at X = 1 and the ball spans 4 to 6, so a corner beyond 3 can only come from the
  // ball in the inner space.
  for (const TFbVertex& V : Corners(Got, 0, Got.size())) NearBall += V.X > 3;
  EXPECT_GT(NearBall, 0);
  // A lone geom is simply drawn.
  EXPECT_EQ(Feedback([&] { DrawSpace(Box); }).size(), BoxCount);
}

TEST_F(DrawWorldTest, BodyAxesAtTheBodysPose) {
  dWorldID World = dWorldCreate();
  dBodyID Body = dBodyCreate(World);
  dBodySetPosition(Body, 1, 2, 3);
  // Switched off first so that finding it on afterwards shows that DrawBodyAxes itself enables it.
  glDisable(GL_LIGHTING);
  const GLint Depth = StackDepth();
  const auto Got = Feedback([&] { DrawBodyAxes(Body); });
  EXPECT_EQ(StackDepth(), Depth);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  ExpectAxes(Got, 1, 2, 3, 5);
  dWorldDestroy(World);
}

// Needs no fixture, as a GLU quadric can be made without a window. The last call checks that
// freeing again, with Quadric already null, does no harm.
TEST(QuadricTest, InitKeepsOneQuadricAndFreeReleasesIt) {
  InitQuadric();
  GLUquadricObj* First = Quadric;
  ASSERT_NE(First, nullptr);
  InitQuadric();
  EXPECT_EQ(Quadric, First);
  FreeQuadric();
  EXPECT_EQ(Quadric, nullptr);
  FreeQuadric();
}

}  // namespace
