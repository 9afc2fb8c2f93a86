/*
 * Draws ODE geoms with OpenGL by multiplying their pose into the current matrix and drawing the
 * shape around the origin. DrawSpace walks down nested spaces and passes each plain geom to
 * DrawGeom, which picks the shape by class. Spheres and cylinders share Quadric, so InitQuadric
 * must run before they are drawn; boxes do without it.
 */
#include "drawing/drawworldunit.h"

#include <GL/gl.h>

#include "drawing/openglunit.h"
#include "physics/odeutils.h"

GLUquadricObj* Quadric = nullptr;

void InitQuadric() {
  if (!Quadric) Quadric = gluNewQuadric();
}

void FreeQuadric() {
  if (Quadric) gluDeleteQuadric(Quadric);
  // Cleared so that a second call deletes nothing and InitQuadric can create a new one.
  Quadric = nullptr;
}

// Changes the current matrix without saving it, so callers wrap it in glPushMatrix and
// glPopMatrix.
void MultiplyPose(const dReal* Position, const dReal* Rotation) {
  float Matrix[16];
  PoseToMatrix(Position, Rotation, Matrix);
  glMultMatrixf(Matrix);
}

void DrawGeom(dGeomID Geom) {
  // Only these classes are placeable and drawn; ODE aborts when asked for
  // the pose of a plane or a space.
  const int Class = dGeomGetClass(Geom);
  if (Class != dSphereClass && Class != dBoxClass && Class != dCylinderClass) return;
  const dReal* Position = dGeomGetPosition(Geom);
  const dReal* Rotation = dGeomGetRotation(Geom);
  if (!Position || !Rotation) return;
  glPushMatrix();
  MultiplyPose(Position, Rotation);
  if (Class == dCylinderClass) {
    dReal Radius, Length;
    dGeomCylinderGetParams(Geom, &Radius, &Length);
    glRotatef(90, 1, 0, 0);
    glTranslatef(0, 0, -2.0f);
    gluCylinder(Quadric, Radius, Radius, Length, 6, 1);
  } else if (Class == dSphereClass) {
    // gluSphere puts its poles on the Z axis; this turns them onto the geom's local X axis.
    glRotatef(90, 0, 1, 0);
    gluSphere(Quadric, dGeomSphereGetRadius(Geom), 8, 8);
  } else {
    dVector3 Lengths;
    dGeomBoxGetLengths(Geom, Lengths);
    DrawBox(Lengths);
  }
  glPopMatrix();
}

void DrawBox(const dVector3 Lengths) {
  // Half lengths, as the box is centred: a side of 4 runs from -2 to 2.
  const float HX = float(0.5 * Lengths[0]);
  const float HY = float(0.5 * Lengths[1]);
  const float HZ = float(0.5 * Lengths[2]);
  struct TCorner {
    float U, V, X, Y, Z;
  };
  struct TSide {
    float NX, NY, NZ;
    TCorner Corners[4];
  };
  // Each side has one outward normal for its four corners, so it is lit as a flat face. The
  // corners go round the edge, as the triangle fan needs: it draws corners 0, 1, 2 and then 0, 2,
  // 3.
  const TSide Sides[6] = {
      {0, 0, 1, {{0, 0, -HX, -HY, HZ}, {1, 0, HX, -HY, HZ}, {1, 1, HX, HY, HZ}, {0, 1, -HX, HY, HZ}}},
      {0, 0, -1,
       {{0, 0, -HX, -HY, -HZ}, {0, 1, -HX, HY, -HZ}, {1, 1, HX, HY, -HZ}, {1, 0, HX, -HY, -HZ}}},
      {0, 1, 0, {{0, 0, -HX, HY, -HZ}, {1, 0, HX, HY, -HZ}, {1, 1, HX, HY, HZ}, {0, 1, -HX, HY, HZ}}},
      {0, -1, 0,
       {{0, 0, -HX, -HY, -HZ}, {1, 0, HX, -HY, -HZ}, {1, 1, HX, -HY, HZ}, {0, 1, -HX, -HY, HZ}}},
      {1, 0, 0, {{0, 0, HX, -HY, -HZ}, {1, 0, HX, HY, -HZ}, {1, 1, HX, HY, HZ}, {0, 1, HX, -HY, HZ}}},
      {-1, 0, 0,
       {{0, 0, -HX, -HY, -HZ}, {1, 0, -HX, HY, -HZ}, {1, 1, -HX, HY, HZ}, {0, 1, -HX, -HY, HZ}}},
  };
  for (const TSide& S : Sides) {
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(S.NX, S.NY, S.NZ);
    for (const TCorner& C : S.Corners) {
      glTexCoord2f(C.U, C.V);
      glVertex3f(C.X, C.Y, C.Z);
    }
    glEnd();
  }
}

void DrawSpace(dGeomID Geom) {
  if (dGeomIsSpace(Geom)) {
    // In ODE a space is itself a geom, so the handle can be cast once dGeomIsSpace has confirmed
    // it.
    const dSpaceID Space = dSpaceID(Geom);
    for (int I = 0; I < dSpaceGetNumGeoms(Space); ++I) DrawSpace(dSpaceGetGeom(Space, I));
  } else {
    DrawGeom(Geom);
  }
}

void DrawBodyAxes(dBodyID Body) {
  glPushMatrix();
  MultiplyPose(dBodyGetPosition(Body), dBodyGetRotation(Body));
  DrawAxes(5.0f);
  // Only the matrix is restored; the lighting and colour that DrawAxes leaves behind remain.
  glPopMatrix();
}
