// Bridges between meshes and ODE.
#pragma once

#include <ode/ode.h>

#include <memory>
#include <vector>

#include "media/meshunit.h"

// A static tri-mesh geom with everything it reads: the vertex and index
// arrays ODE reads in place and the tri-mesh data built on them. It frees all
// three; members are destroyed in reverse order of declaration, and the
// destructor frees the geom before the data, so nothing ever reads freed
// memory. Destroy it before its space: a space that is destroyed frees the
// geoms still in it.
class TTriMesh {
 public:
  TTriMesh() = default;
  TTriMesh(const TTriMesh&) = delete;
  TTriMesh& operator=(const TTriMesh&) = delete;
  ~TTriMesh();

  std::vector<dReal> Vertices;
  std::vector<dTriIndex> Indices;
  dTriMeshDataID Data = nullptr;
  dGeomID Geom = nullptr;
};

// A static tri-mesh of Mesh in Space, with no body, at the origin. Each face
// A, B, C is handed to ODE as A, C, B.
std::unique_ptr<TTriMesh> MeshToTriMesh(const TMesh& Mesh, dSpaceID Space);

// The column-major OpenGL matrix of an ODE position and 3x4 row-major rotation.
void PoseToMatrix(const dReal* Position, const dReal* Rotation, float Matrix[16]);
