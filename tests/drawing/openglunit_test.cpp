/*
 * Draws the floor, axes, rectangles and panels in OpenGL feedback mode and compares the captured
 * primitives with worked-out corners, texture coordinates and colours. The floor and axes are seen
 * through an oblique view, while the 2D shapes use a fixture whose projection counts pixels from
 * the top-left. Several tests also read the OpenGL state left behind, because later drawing
 * inherits it.
 */
#include "drawing/openglunit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/feedback.h"
#include "tests/support/gltest.h"

namespace {

bool Near(double P, double Q) { return std::fabs(P - Q) < 1e-3; }

// Corners of one floor tile: texture coordinate, then x and z (y is 0).
struct TTileCorner {
  float S, T;
  double X, Z;
};

// A tile arrives as two triangles, six vertices for four corners, so each vertex is matched
// against the whole set, whatever its order. Positions get a tolerance, but texture coordinates
// must be exact.
void ExpectTile(const std::vector<TFbVertex>& Got, const TTileCorner (&Want)[4]) {
  for (const TFbVertex& V : Got) {
    bool Found = false;
    for (const TTileCorner& W : Want)
      Found = Found || (Near(V.X, W.X) && Near(V.Y, 0) && Near(V.Z, W.Z) && V.S == W.S &&
                        V.T == W.T);
    EXPECT_TRUE(Found) << V.X << ", " << V.Y << ", " << V.Z << " tex " << V.S << ", " << V.T;
  }
}

using PrimitivesTest = GlTest;

TEST_F(PrimitivesTest, FloorHas1681TilesFromMinus80To84) {
  ObliqueView(120);
  const GLuint Texture = EnableTestTexture();
  // Both switches start opposite to the values checked at the end, so those checks show what the
  // floor drawing itself sets.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  const auto Got = Feedback([&] { DrawTiledFloor(Texture); });
  // Tiles start at -80, -76 and so on up to 80, which is 41 a side, and 41 * 41 = 1681.
  ASSERT_EQ(Got.size(), 2u * 1681);  // two triangles a tile
  const TTileCorner First[4] = {
      {0, 0, -80, -80}, {1, 0, -76, -80}, {1, 1, -76, -76}, {0, 1, -80, -76}};
  const TTileCorner Last[4] = {{0, 0, 80, 80}, {1, 0, 84, 80}, {1, 1, 84, 84}, {0, 1, 80, 84}};
  // Tiles go along z first, then along x.
  const TTileCorner Second[4] = {
      {0, 0, -80, -76}, {1, 0, -76, -76}, {1, 1, -76, -72}, {0, 1, -80, -72}};
  ExpectTile(Corners(Got, 0, 2), First);
  ExpectTile(Corners(Got, 2, 2), Second);
  ExpectTile(Corners(Got, Got.size() - 2, 2), Last);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLint Bound;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
  EXPECT_EQ(GLuint(Bound), Texture);
}

TEST_F(PrimitivesTest, FloorFacesUpInTheCurrentColour) {
  ObliqueView(120);
  LightFrom(0, 1, 0);
  const auto Lit = Corners(Feedback([] { DrawTiledFloor(0); }), 0, 2 * 1681);
  ASSERT_EQ(Lit.size(), 3u * 2 * 1681);
  // Full red under a light from straight above needs normals that point up. The step of 97 is no
  // multiple of 3, so the samples fall on different corners of the triangles.
  for (size_t I = 0; I < Lit.size(); I += 97) EXPECT_NEAR(Lit[I].R, 1, 1e-3);

  // Untextured with name 0, in the current colour.
  glDisable(GL_LIGHTING);
  glColor3f(0.25f, 0.5f, 0.75f);
  const auto Plain = Feedback([] { DrawTiledFloor(0); });
  ASSERT_EQ(Plain.size(), 2u * 1681);
  EXPECT_FLOAT_EQ(Plain[0].Vertices[0].B, 0.75f);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(PrimitivesTest, DefaultAxesAreTenLongWithAWedgeTowardsZ) {
  ObliqueView(20);
  const auto Got = Feedback([] { DrawDefaultAxes(); });
  ExpectAxes(Got, 0, 0, 0, 10);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLfloat Color[4];
  glGetFloatv(GL_CURRENT_COLOR, Color);
  EXPECT_EQ(Color[1], 1.0f);
}

class Overlay2DTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing kHeight as the bottom and 0 as the top makes y grow downwards.
    glOrtho(0, kWidth, kHeight, 0, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
  }
};

TEST_F(Overlay2DTest, FilledRectangleSpansWidthAndHeightMinusOne) {
  const auto Got = Feedback([] { FillRect2D(10, 20, 5, 3, 0.25f, 0.5f, 0.75f); });
  ASSERT_EQ(Got.size(), 2u);
  // The far corner is start + size - 1: 10 + 5 - 1 = 14 and 20 + 3 - 1 = 22.
  const double Want[4][2] = {{10, 20}, {10, 22}, {14, 20}, {14, 22}};
  // Counts the hits on each corner. The two triangles share a diagonal, so some corners are met
  // twice and the check asks only for more than zero.
  int Seen[4] = {};
  for (const TFbVertex& V : Corners(Got, 0, 2)) {
    for (int K = 0; K < 4; ++K) Seen[K] += Near(V.X, Want[K][0]) && Near(V.Y, Want[K][1]);
    EXPECT_FLOAT_EQ(V.R, 0.25f);
    EXPECT_FLOAT_EQ(V.G, 0.5f);
    EXPECT_FLOAT_EQ(V.B, 0.75f);
  }
  for (int K = 0; K < 4; ++K) EXPECT_GT(Seen[K], 0) << K;
}

TEST_F(Overlay2DTest, OnePixelRectangleCoversNoArea) {
  const auto Got = Feedback([] { FillRect2D(7, 9, 1, 1, 1, 1, 1); });
  // Feedback still reports triangles whose corners all coincide, although they fill no pixels.
  ASSERT_EQ(Got.size(), 2u);
  for (const TFbVertex& V : Corners(Got, 0, Got.size())) {
    EXPECT_NEAR(V.X, 7, 1e-3);
    EXPECT_NEAR(V.Y, 9, 1e-3);
  }
  // Drawn for real, it leaves the picture black.
  glClear(GL_COLOR_BUFFER_BIT);
  FillRect2D(7, 9, 1, 1, 1, 1, 1);
  glFinish();
  GLubyte Pixels[16 * 16 * 3];
  // glReadPixels counts rows from the bottom, so this block is the top-left 16 x 16 pixels, with
  // (7, 9) inside it. A row takes 48 bytes, a multiple of the default pack alignment of 4, so no
  // padding is written.
  glReadPixels(0, kHeight - 16, 16, 16, GL_RGB, GL_UNSIGNED_BYTE, Pixels);
  for (GLubyte P : Pixels) EXPECT_EQ(P, 0);
}

TEST_F(Overlay2DTest, PanelEdgesAreLighterAndDarker) {
  struct TCase {
    bool Raised;
    float TopLeft, BottomRight;  // colours sent, before OpenGL clamps them
  };
  for (const TCase& C : {TCase{true, 0.9f + 0.2f, 0.9f - 0.2f}, TCase{false, 0.9f - 0.2f, 0.9f + 0.2f}}) {
    SCOPED_TRACE(C.Raised);
    const auto Got = Feedback([&] { DrawPanel2D(10, 20, 30, 40, 0.9f, 0.9f, 0.9f, C.Raised); });
    // The last colour sent stays current, unclamped.
    GLfloat Current[4];
    glGetFloatv(GL_CURRENT_COLOR, Current);
    EXPECT_FLOAT_EQ(Current[0], C.BottomRight);
    // Two fill triangles, then two line strips of two segments each.
    ASSERT_EQ(Got.size(), 6u);
    EXPECT_FLOAT_EQ(Got[0].Vertices[0].R, 0.9f);
    // The outline as one path: up the left side, along the top, down the right side and back along
    // the bottom. The far corner is again one less than start + size: 10 + 30 - 1 = 39 and 20 + 40
    // - 1 = 59.
    const double Path[5][2] = {{10, 59}, {10, 20}, {39, 20}, {39, 59}, {10, 59}};
    for (int S = 0; S < 4; ++S) {
      SCOPED_TRACE(S);
      const TFbPrimitive& Line = Got[size_t(2 + S)];
      // OpenGL uses the reset token for a segment that restarts the line stipple, such as the
      // first of a strip.
      EXPECT_TRUE(Line.Token == GL_LINE_TOKEN || Line.Token == GL_LINE_RESET_TOKEN);
      ASSERT_EQ(Line.Vertices.size(), 2u);
      for (int E = 0; E < 2; ++E) {
        EXPECT_NEAR(Line.Vertices[size_t(E)].X, Path[S + E][0], 1e-3);
        EXPECT_NEAR(Line.Vertices[size_t(E)].Y, Path[S + E][1], 1e-3);
      }
      // Feedback colours are clamped to 0 .. 1.
      const float Sent = S < 2 ? C.TopLeft : C.BottomRight;
      EXPECT_FLOAT_EQ(Line.Vertices[0].R, std::min(Sent, 1.0f));
    }
  }
}

}  // namespace
