// Draws ODE collision geometry, and places drawing at ODE poses.
#pragma once

#include <GL/glu.h>
#include <ode/ode.h>

// The one quadric that spheres and cylinders are drawn with.
extern GLUquadricObj* Quadric;

// Creates Quadric; a second call keeps the first one.
void InitQuadric();
// Deletes Quadric, for a clean end of the program.
void FreeQuadric();

// Multiplies the current OpenGL matrix by an ODE pose: what is drawn next is
// drawn where the simulation has the body or geom.
void MultiplyPose(const dReal* Position, const dReal* Rotation);

// Draws a sphere, box or cylinder at its pose; other classes draw nothing.
// The model-view matrix is the same afterwards.
void DrawGeom(dGeomID Geom);
// A box of the given full side lengths, centred on the current origin, each
// face textured once.
void DrawBox(const dVector3 Lengths);
// A geom, or every geom inside a space, depth first.
void DrawSpace(dGeomID Geom);
// The axis cross of size 5 at the pose of a body.
void DrawBodyAxes(dBodyID Body);
