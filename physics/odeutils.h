// Bridges between meshes and ODE.
#pragma once

#include <ode/ode.h>

#include <memory>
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

// The tri-mesh data of a mesh with the vertex and index arrays that ODE
// reads in place: built once and shared by every geom made of it. It frees
// the data, and the arrays go only after that, as members. Each geom holds
// it, so it outlives them all.
class TTriMeshData {
 public:
  TTriMeshData() = default;
  TTriMeshData(const TTriMeshData&) = delete;
  TTriMeshData& operator=(const TTriMeshData&) = delete;
  ~TTriMeshData();

  std::vector<dReal> Vertices;
  std::vector<dTriIndex> Indices;
  dTriMeshDataID Data = nullptr;
};

// The tri-mesh data of Mesh. Each face A, B, C is handed to ODE as A, C, B.
std::shared_ptr<const TTriMeshData> MeshToTriMeshData(const TMesh& Mesh);

// A static tri-mesh geom and the data it reads. Its destructor frees the
// geom, then lets go of the data. Destroy it while its space exists: a
// space destroyed first would free the geom itself.
class TTriMesh {
 public:
  TTriMesh() = default;
  TTriMesh(const TTriMesh&) = delete;
  TTriMesh& operator=(const TTriMesh&) = delete;
  ~TTriMesh();

  std::shared_ptr<const TTriMeshData> Shape;
  dGeomID Geom = nullptr;
};

// A static tri-mesh of Shape in Space, with no body, at the origin.
std::unique_ptr<TTriMesh> MakeTriMesh(std::shared_ptr<const TTriMeshData> Shape, dSpaceID Space);
// The same of Mesh, with data of its own.
std::unique_ptr<TTriMesh> MeshToTriMesh(const TMesh& Mesh, dSpaceID Space);

// Keeps, in order, those of the first N contacts whose position, normal and
// depth are all finite, and returns how many those are. ODE's sphere and
// tri-mesh test can report a depth that is not a number (for a sphere whose
// centre lies on a triangle's plane), and one such contact would spoil the
// whole world in the next step.
int KeepFiniteContacts(dContact* Contacts, int N);

// The column-major OpenGL matrix of an ODE position and 3x4 row-major rotation.
void PoseToMatrix(const dReal* Position, const dReal* Rotation, float Matrix[16]);
