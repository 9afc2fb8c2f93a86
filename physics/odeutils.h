// Bridges between meshes, ODE and OpenGL.
#pragma once

#include <ode/ode.h>

#include <string>
#include <vector>

#include "media/meshunit.h"

// How far from its origin a collision surface may reach on every axis. ODE
// fails on coordinates it cannot square, and slows to a crawl well before.
const float MaxSurfaceCoordinate = 100000;

// Why Mesh is unfit to be a static tri-mesh, or empty when it is fit: it
// needs at least one face, and every point finite and within
// MaxSurfaceCoordinate on every axis. Check after any scaling.
std::string SurfaceProblem(const TMesh& Mesh);

// Fails with a TError of FileName (where Mesh came from), ": " and the
// problem, when SurfaceProblem finds one.
void CheckCollisionSurface(const TMesh& Mesh, const std::string& FileName);

// A static tri-mesh geom of Mesh in Space, with no body, at the origin.
// Vertices and Indices receive the arrays the geom reads in place: they must
// outlive it. Each face A, B, C is handed to ODE as A, C, B.
dGeomID MeshToTriMesh(const TMesh& Mesh, dSpaceID Space, std::vector<dReal>& Vertices,
                      std::vector<dTriIndex>& Indices);

// Keeps, in order, those of the first N contacts whose position, normal and
// depth are all finite, and returns how many those are. ODE's sphere and
// tri-mesh test can report a depth that is not a number (for a sphere whose
// centre lies on a triangle's plane), and one such contact would spoil the
// whole world in the next step.
int KeepFiniteContacts(dContact* Contacts, int N);

// The column-major OpenGL matrix of an ODE position and 3x4 row-major rotation.
void PoseToMatrix(const dReal* Position, const dReal* Rotation, float Matrix[16]);

// Multiplies the current OpenGL matrix by an ODE pose.
void MultiplyPose(const dReal* Position, const dReal* Rotation);
