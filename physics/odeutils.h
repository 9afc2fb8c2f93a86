// Bridges between meshes, ODE and OpenGL.
#pragma once

#include <ode/ode.h>

#include <vector>

#include "media/meshunit.h"

// A static tri-mesh geom of Mesh in Space, with no body, at the origin.
// Vertices and Indices receive the arrays the geom reads in place: they must
// outlive it. Each face A, B, C is handed to ODE as A, C, B.
dGeomID MeshToTriMesh(const TMesh& Mesh, dSpaceID Space, std::vector<dReal>& Vertices,
                      std::vector<dTriIndex>& Indices);

// The column-major OpenGL matrix of an ODE position and 3x4 row-major rotation.
void PoseToMatrix(const dReal* Position, const dReal* Rotation, float Matrix[16]);

// Multiplies the current OpenGL matrix by an ODE pose.
void MultiplyPose(const dReal* Position, const dReal* Rotation);
