#include "drawing/drawmeshunit.h"

#include <gtest/gtest.h>

#include "tests/support/feedback.h"
#include "tests/support/gltest.h"

namespace {

// Two triangles of a unit square sharing the points 1 and 2, each with its
// own corner texture coordinates.
TMesh Square() {
  TMesh Mesh;
  Mesh.Name = "square";
  Mesh.SetPointCount(4);
  Mesh.SetFaceCount(2);
  // X, Y, Z, NX, NY, NZ, U, V (U and V are not drawn)
  Mesh.Points = {{0, 0, 0, 0, 0, 1, 9, 9},
                 {1, 0, 0, 0, 0.6f, 0.8f, 9, 9},
                 {0, 1, 0, 0.8f, 0, 0.6f, 9, 9},
                 {1, 1, 0, 0, 0, 1, 9, 9}};
  // A, B, C, Normal, AU, AV, BU, BV, CU, CV
  Mesh.Faces = {{0, 1, 2, {0, 0, -1}, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f},
                {1, 3, 2, {0, 0, -1}, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}};
  return Mesh;
}

struct TCorner {
  float X, Y, Z, S, T;
};

void ExpectTriangles(const std::vector<TFbPrimitive>& Got, const std::vector<TCorner>& Want) {
  const std::vector<TFbVertex> V = Corners(Got, 0, Got.size());
  ASSERT_EQ(V.size(), Want.size());
  for (size_t I = 0; I < V.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_NEAR(V[I].X, Want[I].X, 1e-3);
    EXPECT_NEAR(V[I].Y, Want[I].Y, 1e-3);
    EXPECT_NEAR(V[I].Z, Want[I].Z, 1e-3);
    EXPECT_FLOAT_EQ(V[I].S, Want[I].S);
    EXPECT_FLOAT_EQ(V[I].T, Want[I].T);
  }
}

const std::vector<TCorner> kSquare = {{0, 0, 0, 0, 0},       {1, 0, 0, 0.5f, 0},
                                      {0, 1, 0, 0, 0.5f},    {1, 0, 0, 0.1f, 0.2f},
                                      {1, 1, 0, 0.3f, 0.4f}, {0, 1, 0, 0.5f, 0.6f}};

class DrawMeshTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    ObliqueView(10);
    EnableTestTexture();
  }
};

TEST_F(DrawMeshTest, ImmediateDrawingSendsCornersInFaceOrder) {
  const TMesh Mesh = Square();
  const auto Got = Feedback([&] { DrawMeshImmediate(Mesh); });
  ASSERT_EQ(Got.size(), 2u);
  EXPECT_EQ(Got[0].Token, GLenum(GL_POLYGON_TOKEN));
  ExpectTriangles(Got, kSquare);
}

TEST_F(DrawMeshTest, NormalsComeFromThePointsSharedByBothFaces) {
  const TMesh Mesh = Square();
  LightFrom(0, 0, 1);
  const auto V = Corners(Feedback([&] { DrawMeshImmediate(Mesh); }), 0, 2);
  // N.L of points 0, 1, 2, then 1, 3, 2.
  const float Want[6] = {1, 0.8f, 0.6f, 0.8f, 1, 0.6f};
  ASSERT_EQ(V.size(), 6u);
  for (size_t I = 0; I < 6; ++I) EXPECT_NEAR(V[I].R, Want[I], 1e-3) << I;
}

TEST_F(DrawMeshTest, CompilingTwiceMakesOneListAndFreeingResets) {
  TMesh Mesh = Square();
  CompileMesh(Mesh);
  const GLuint List = Mesh.DisplayList;
  ASSERT_NE(List, 0u);
  EXPECT_TRUE(glIsList(List));
  CompileMesh(Mesh);
  EXPECT_EQ(Mesh.DisplayList, List);
  // The next list name shows that no second list was made.
  const GLuint Next = glGenLists(1);
  EXPECT_EQ(Next, List + 1);
  glDeleteLists(Next, 1);

  FreeMeshList(Mesh);
  EXPECT_EQ(Mesh.DisplayList, 0u);
  EXPECT_FALSE(glIsList(List));
  FreeMeshList(Mesh);
  EXPECT_EQ(Mesh.DisplayList, 0u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawMeshTest, CompiledListIsASnapshot) {
  TMesh Mesh = Square();
  CompileMesh(Mesh);
  Mesh.Scale(2);
  // The list still holds the unscaled square ...
  ExpectTriangles(Feedback([&] { DrawMesh(Mesh); }), kSquare);
  ExpectTriangles(Feedback([&] { CallMeshList(Mesh); }), kSquare);
  // ... while immediate drawing, and a list compiled anew, show the change.
  std::vector<TCorner> Scaled = kSquare;
  for (TCorner& C : Scaled) C.X *= 2, C.Y *= 2;
  ExpectTriangles(Feedback([&] { DrawMeshImmediate(Mesh); }), Scaled);
  FreeMeshList(Mesh);
  ExpectTriangles(Feedback([&] { DrawMesh(Mesh); }), Scaled);
  CompileMesh(Mesh);
  ExpectTriangles(Feedback([&] { DrawMesh(Mesh); }), Scaled);
}

TEST_F(DrawMeshTest, EmptyMeshCompilesAndDrawsNothing) {
  TMesh Mesh;
  CompileMesh(Mesh);
  EXPECT_NE(Mesh.DisplayList, 0u);
  EXPECT_TRUE(Feedback([&] { DrawMesh(Mesh); }).empty());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawMeshTest, DrawingTouchesOnlyTheVertexAttributes) {
  TMesh Mesh = Square();
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.25f, 0.5f, 0.75f);
  CompileMesh(Mesh);
  DrawMesh(Mesh);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  GLfloat Color[4], Normal[3], Tex[4];
  glGetFloatv(GL_CURRENT_COLOR, Color);
  EXPECT_FLOAT_EQ(Color[2], 0.75f);
  // The last corner drawn: point 2 of the second face.
  glGetFloatv(GL_CURRENT_NORMAL, Normal);
  EXPECT_FLOAT_EQ(Normal[0], 0.8f);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, Tex);
  EXPECT_FLOAT_EQ(Tex[0], 0.5f);
  EXPECT_FLOAT_EQ(Tex[1], 0.6f);
}

// The lists a TMeshLists made go with it, or with Free; a list some other
// code compiled stays that code's.
TEST_F(DrawMeshTest, MeshListsFreeTheListsTheyMade) {
  TMesh A = Square(), B = Square(), Elsewhere = Square();
  CompileMesh(Elsewhere);
  const GLuint Kept = Elsewhere.DisplayList;
  GLuint ListA = 0, ListB = 0;
  {
    TMeshLists Lists;
    Lists.Compile(A);
    Lists.Compile(A);
    Lists.Compile(B);
    Lists.Compile(Elsewhere);
    ListA = A.DisplayList;
    ListB = B.DisplayList;
    ASSERT_TRUE(glIsList(ListA));
    ASSERT_TRUE(glIsList(ListB));
    EXPECT_NE(ListA, ListB);
    EXPECT_EQ(Elsewhere.DisplayList, Kept);
    ExpectTriangles(Feedback([&] { DrawMesh(A); }), kSquare);
  }
  EXPECT_EQ(A.DisplayList, 0u);
  EXPECT_EQ(B.DisplayList, 0u);
  EXPECT_FALSE(glIsList(ListA));
  EXPECT_FALSE(glIsList(ListB));
  EXPECT_TRUE(glIsList(Kept));
  EXPECT_EQ(Elsewhere.DisplayList, Kept);

  TMeshLists Lists;
  Lists.Compile(A);
  const GLuint Again = A.DisplayList;
  Lists.Free();
  EXPECT_EQ(A.DisplayList, 0u);
  EXPECT_FALSE(glIsList(Again));
  Lists.Compile(A);  // kept anew, and freed when Lists goes
  EXPECT_TRUE(glIsList(A.DisplayList));
  FreeMeshList(Elsewhere);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
