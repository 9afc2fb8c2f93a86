/*
 * Records what a draw call sends to OpenGL as a list of primitives, and gives tests the state and
 * checks to go with it. The view, texture and light helpers change the current GL state and leave
 * it changed, so they must run before Feedback, which reads the matrices first and then runs the
 * draw. Corners and ExpectAxes work on the list that comes back.
 */
#include "tests/support/feedback.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

std::vector<TFbPrimitive> Feedback(const std::function<void()>& Draw) {
  GLdouble ModelView[16], Projection[16];
  GLint Viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, ModelView);
  glGetDoublev(GL_PROJECTION_MATRIX, Projection);
  glGetIntegerv(GL_VIEWPORT, Viewport);

  std::vector<GLfloat> Buffer(1 << 20);
  // The buffer has to be named before feedback mode is entered; OpenGL refuses the switch
  // otherwise.
  glFeedbackBuffer(GLsizei(Buffer.size()), GL_3D_COLOR_TEXTURE, Buffer.data());
  glRenderMode(GL_FEEDBACK);
  Draw();
  // Going back to render mode returns the number of floats written, or a negative number if the
  // buffer overflowed. In that case the loop below never runs and the result is empty.
  const GLint Size = glRenderMode(GL_RENDER);

  std::vector<TFbPrimitive> Result;
  GLint I = 0;
  const auto Vertex = [&]() {
    const GLfloat* F = &Buffer[size_t(I)];
    TFbVertex V;
    gluUnProject(F[0], F[1], F[2], ModelView, Projection, Viewport, &V.X, &V.Y, &V.Z);
    V.R = F[3], V.G = F[4], V.B = F[5], V.A = F[6];
    V.S = F[7], V.T = F[8];
    I += 11;
    return V;
  };
  while (I < Size) {
    TFbPrimitive P;
    P.Token = GLenum(Buffer[size_t(I++)]);
    // One vertex is right for points, bitmaps and pixel tokens. A polygon gives its own count, a
    // line has two, and a pass-through token carries one plain float, which is stepped over.
    int Count = 1;
    if (P.Token == GL_POLYGON_TOKEN)
      Count = int(Buffer[size_t(I++)]);
    else if (P.Token == GL_LINE_TOKEN || P.Token == GL_LINE_RESET_TOKEN)
      Count = 2;
    else if (P.Token == GL_PASS_THROUGH_TOKEN)
      Count = 0, ++I;
    for (int K = 0; K < Count; ++K) P.Vertices.push_back(Vertex());
    Result.push_back(P);
  }
  return Result;
}

std::vector<TFbVertex> Corners(const std::vector<TFbPrimitive>& Primitives, size_t First,
                               size_t Count) {
  std::vector<TFbVertex> Result;
  for (size_t I = First; I < First + Count && I < Primitives.size(); ++I)
    Result.insert(Result.end(), Primitives[I].Vertices.begin(), Primitives[I].Vertices.end());
  return Result;
}

void ObliqueView(double Range) {
  glViewport(0, 0, 1000, 1000);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Clipped parts would be missing from the capture. With Range 1, R is 2, and a corner of the
  // cube lies about 1.73 from the centre, so it fits at any angle. The slant goes into the
  // projection so that the model-view can stay identity.
  const double R = Range * 2;  // room for the cube's diagonal
  glOrtho(-R, R, -R, R, -R, R);
  glRotated(25, 1, 0, 0);
  glRotated(35, 0, 1, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

GLuint EnableTestTexture() {
  GLuint Name;
  glGenTextures(1, &Name);
  glBindTexture(GL_TEXTURE_2D, Name);
  const GLubyte White[3] = {255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, White);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  return Name;
}

void LightFrom(float X, float Y, float Z) {
  const float Length = std::sqrt(X * X + Y * Y + Z * Z);
  const GLfloat Direction[4] = {X / Length, Y / Length, Z / Length, 0};
  const GLfloat Black[4] = {0, 0, 0, 1};
  const GLfloat White[4] = {1, 1, 1, 1};
  // OpenGL transforms a light's position by the current model-view, so identity is loaded for that
  // one call to keep the direction as given. Its fourth component 0 makes the light directional.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_POSITION, Direction);
  glPopMatrix();
  glLightfv(GL_LIGHT0, GL_AMBIENT, Black);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, White);
  glLightfv(GL_LIGHT0, GL_SPECULAR, Black);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, Black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, White);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, Black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, Black);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
}

void ExpectAxes(const std::vector<TFbPrimitive>& Got, double X, double Y, double Z, double Size) {
  struct TLine {
    double X1, Y1, Z1, X2, Y2, Z2;
    float R, G, B;
  };
  const double W = Size / 50;
  const TLine Want[4] = {{X, Y, Z, X + Size, Y, Z, 0, 0, 1},
                         {X, Y, Z, X, Y + Size, Z, 1, 0, 0},
                         {X + W, Y, Z, X, Y, Z + Size, 0, 1, 0},
                         {X - W, Y, Z, X, Y, Z + Size, 0, 1, 0}};
  const auto Near = [](double P, double Q) { return std::fabs(P - Q) < 1e-3; };
  // A wrong count ends only this function, before Got is indexed; the calling test carries on.
  ASSERT_EQ(Got.size(), 4u);
  for (int I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    const TFbVertex& P = Got[size_t(I)].Vertices[0];
    const TFbVertex& Q = Got[size_t(I)].Vertices[1];
    EXPECT_TRUE(Near(P.X, Want[I].X1) && Near(P.Y, Want[I].Y1) && Near(P.Z, Want[I].Z1));
    EXPECT_TRUE(Near(Q.X, Want[I].X2) && Near(Q.Y, Want[I].Y2) && Near(Q.Z, Want[I].Z2));
    EXPECT_FLOAT_EQ(P.R, Want[I].R);
    EXPECT_FLOAT_EQ(P.G, Want[I].G);
    EXPECT_FLOAT_EQ(P.B, Want[I].B);
  }
}
