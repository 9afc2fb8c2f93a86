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

// Keeps, in order, those of the first N contacts whose position, normal and
// depth are all finite, and returns how many those are. ODE's sphere and
// tri-mesh test can report a depth that is not a number (for a sphere whose
// centre lies on a triangle's plane), and one such contact would spoil the
// whole world in the next step.
int KeepFiniteContacts(dContact* Contacts, int N);

// The column-major OpenGL matrix of an ODE position and 3x4 row-major rotation.
void PoseToMatrix(const dReal* Position, const dReal* Rotation, float Matrix[16]);
