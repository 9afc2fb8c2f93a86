#include "drawing/StringDrawer.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/feedback.h"
#include "tests/support/gltest.h"

namespace {

// Serves one texture for every name, and remembers the names asked for.
class TFontMedia : public TGenericMediaManager {
 public:
  TMesh* GetMesh(const std::string&) override { return nullptr; }
  TTexture* GetTexture(const std::string& Name) override {
    Asked.push_back(Name);
    // The caller gets a pointer into this object, so the manager must outlive the use of the
    // texture.
    return &Font;
  }
  TTexture Font;
  std::vector<std::string> Asked;
};

// Bounds of one glyph on screen, with y growing downwards, and its texture cell as a least corner
// U, V and a size DU, DV.
struct TQuad {
  double Left, Top, Right, Bottom;
  float U, V, DU, DV;
};

// The glyph quads of a feedback capture: each strip is two triangles.
std::vector<TQuad> Quads(const std::vector<TFbPrimitive>& Got) {
  std::vector<TQuad> Result;
  for (size_t I = 0; I + 1 < Got.size(); I += 2) {
    // Starts with the bounds inside out, so the first vertex replaces them all. DU and DV hold the
    // greatest coordinates until the loop ends and become sizes only then.
    TQuad Q{1e9, 1e9, -1e9, -1e9, 1e9f, 1e9f, -1e9f, -1e9f};
    for (const TFbVertex& P : Corners(Got, I, 2)) {
      Q.Left = std::min(Q.Left, P.X), Q.Right = std::max(Q.Right, P.X);
      Q.Top = std::min(Q.Top, P.Y), Q.Bottom = std::max(Q.Bottom, P.Y);
      Q.U = std::min(Q.U, P.S), Q.DU = std::max(Q.DU, P.S);
      Q.V = std::min(Q.V, P.T), Q.DV = std::max(Q.DV, P.T);
    }
    Q.DU -= Q.U, Q.DV -= Q.V;
    Result.push_back(Q);
  }
  return Result;
}

class TextTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // Lighting starts enabled so that a test can see BeginText2D switch it off.
    glEnable(GL_LIGHTING);
  }
};

TEST_F(TextTest, BeginSetsPixelCoordinatesFromTheTopLeft) {
  glMatrixMode(GL_MODELVIEW);
  // A leftover offset, which must be gone from the model-view matrix once text begins.
  glTranslatef(5, 6, 7);
  BeginText2D(kWidth, kHeight);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  GLint Value;
  glGetIntegerv(GL_MATRIX_MODE, &Value);
  EXPECT_EQ(Value, GL_MODELVIEW);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &Value);
  EXPECT_EQ(Value, 2);
  GLdouble M[16], P[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, M);
  // Elements 0, 5, 10 and 15 are the diagonal, so this expects the identity.
  for (int I = 0; I < 16; ++I) EXPECT_EQ(M[I], I % 5 == 0 ? 1.0 : 0.0);
  // Pixel (x, y) from the top-left is window (x, height - y).
  glGetDoublev(GL_PROJECTION_MATRIX, P);
  GLint Viewport[4];
  glGetIntegerv(GL_VIEWPORT, Viewport);
  GLdouble X, Y, Z;
  gluProject(100, 20, 0, M, P, Viewport, &X, &Y, &Z);
  EXPECT_NEAR(X, 100, 1e-4);
  EXPECT_NEAR(Y, kHeight - 20, 1e-4);
  // Depth 0 lies midway between -100 and 100, hence 0.5 in the window.
  EXPECT_NEAR(Z, 0.5, 1e-4);
  gluProject(0, 0, 100, M, P, Viewport, &X, &Y, &Z);
  EXPECT_NEAR(Z, 0, 1e-4);  // depth range -100 .. 100
  EndText2D();
}

TEST_F(TextTest, EndRestoresTheProjectionAndEnablesLightingAndDepth) {
  GLdouble Before[16], After[16];
  glGetDoublev(GL_PROJECTION_MATRIX, Before);
  BeginText2D(kWidth, kHeight);
  // Switched off here so that the check below shows EndText2D turning it on.
  glDisable(GL_DEPTH_TEST);
  EndText2D();
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint Value;
  glGetIntegerv(GL_MATRIX_MODE, &Value);
  // The projection matrix stays selected after EndText2D, so code that next changes the model-view
  // matrix must select it first.
  EXPECT_EQ(Value, GL_PROJECTION);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &Value);
  EXPECT_EQ(Value, 1);
  glGetDoublev(GL_PROJECTION_MATRIX, After);
  for (int I = 0; I < 16; ++I) EXPECT_EQ(After[I], Before[I]);
}

TEST_F(TextTest, CharactersUseTheirFontCells) {
  struct TCase {
    int Code;
    float U, V;
  };
  // The font has 16 cells a row and starts at the space, so the cell is (code - 32) modulo 256.
  // 'A' is 65, giving cell 33: row 2, column 1, so V = 2 * 0.0625 and U = 0.046875. Code 10 wraps
  // to cell 234, which is row 14, column 10.
  const TCase Cases[] = {
      {'A', 0.046875f, 0.125f},   {' ', 0, 0},           {127, 0.703125f, 0.3125f},
      {10, 0.46875f, 0.875f},     {0, 0, 0.875f},        {255, 0.703125f, 0.8125f},
      {'0', 0, 0.0625f},
  };
  BeginText2D(kWidth, kHeight);
  EnableTestTexture();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Code);
    const auto Q = Quads(Feedback([&] { DrawChar(100, 20, uint8_t(C.Code)); }));
    ASSERT_EQ(Q.size(), 1u);
    EXPECT_NEAR(Q[0].Left, 100, 1e-3);
    EXPECT_NEAR(Q[0].Right, 106, 1e-3);
    EXPECT_NEAR(Q[0].Top, 20, 1e-3);
    EXPECT_NEAR(Q[0].Bottom, 28, 1e-3);
    EXPECT_FLOAT_EQ(Q[0].U, C.U);
    EXPECT_FLOAT_EQ(Q[0].V, C.V);
    EXPECT_FLOAT_EQ(Q[0].DU, 0.046875f);
    EXPECT_FLOAT_EQ(Q[0].DV, 0.0625f);
  }
  EndText2D();
}

TEST_F(TextTest, TextAdvancesSixPixelsAndSetsBlendingForItsDrawing) {
  TFontMedia Media;
  glGenTextures(1, &Media.Font.TexId);
  BeginText2D(kWidth, kHeight);
  // Both start true, so the checks for false pass only if the values read after drawing replace
  // them.
  GLboolean Blend = GL_TRUE, Texturing = GL_TRUE;
  const auto Got = Feedback([&] {
    DrawText(100, 20, "AB\xff", Media);
    Blend = glIsEnabled(GL_BLEND);
    Texturing = glIsEnabled(GL_TEXTURE_2D);
  });
  EndText2D();
  EXPECT_EQ(Media.Asked, std::vector<std::string>{"font"});
  const auto Q = Quads(Got);
  ASSERT_EQ(Q.size(), 3u);
  // The third glyph starts two advances along: 100 + 2 * 6 = 112.
  EXPECT_NEAR(Q[2].Left, 112, 1e-3);
  EXPECT_NEAR(Q[2].Right, 118, 1e-3);
  EXPECT_NEAR(Q[2].Top, 20, 1e-3);
  EXPECT_NEAR(Q[2].Bottom, 28, 1e-3);
  EXPECT_FLOAT_EQ(Q[1].U, 2 * 0.046875f);  // 'B'
  EXPECT_FLOAT_EQ(Q[2].V, 0.8125f);        // byte 255, no sign trouble
  for (const TFbVertex& V : Corners(Got, 0, Got.size())) EXPECT_FLOAT_EQ(V.R, 1.0f);
  EXPECT_FALSE(Blend);
  EXPECT_FALSE(Texturing);
  GLint Value;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Value);
  EXPECT_EQ(GLuint(Value), Media.Font.TexId);
  // The blend function outlasts the drawing although blending itself is off again: source alpha,
  // added to what is already there.
  glGetIntegerv(GL_BLEND_SRC, &Value);
  EXPECT_EQ(Value, GL_SRC_ALPHA);
  glGetIntegerv(GL_BLEND_DST, &Value);
  EXPECT_EQ(Value, GL_ONE);
}

TEST_F(TextTest, EmptyTextBindsTheFontAndDrawsNothing) {
  TFontMedia Media;
  glGenTextures(1, &Media.Font.TexId);
  BeginText2D(kWidth, kHeight);
  // Enabled beforehand to show that even an empty string leaves blending off.
  glEnable(GL_BLEND);
  EXPECT_TRUE(Feedback([&] { DrawText(0, 0, "", Media); }).empty());
  EndText2D();
  EXPECT_EQ(Media.Asked.size(), 1u);
  GLint Value;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Value);
  EXPECT_EQ(GLuint(Value), Media.Font.TexId);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

}  // namespace
