// Bridges between meshes and ODE.
#pragma once

#include <ode/ode.h>

#include <memory>
#include <vector>

#include "media/meshunit.h"

// A static tri-mesh geom with everything it reads: the tri-mesh data and the
// vertex and index arrays that ODE reads in place. It frees all of them, in
// an order that leaves nothing reading freed memory: its destructor frees the
// geom, then the data, and the arrays go only after that, as members.
// Destroy it while its space exists: a space destroyed first would free the
// geom itself.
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
