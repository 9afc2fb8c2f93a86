#include "physics/odeutils.h"

#include <algorithm>
#include <cmath>

#include "xml/convert.h"

TTriMeshData::~TTriMeshData() {
  if (Data) dGeomTriMeshDataDestroy(Data);
}

TTriMesh::~TTriMesh() {
  if (Geom) dGeomDestroy(Geom);
}

std::string SurfaceProblem(const TMesh& Mesh) {
  if (Mesh.FaceCount <= 0) return "a collision surface needs at least one face, and it has none";
  // Every point is checked, even one no face uses, and the first bad coordinate ends the search.
  // Face indices are not checked.
  for (int32_t I = 0; I < Mesh.PointCount; ++I) {
    const TVertex& P = Mesh.Points[size_t(I)];
    const float Axes[3] = {P.X, P.Y, P.Z};
    for (int Axis = 0; Axis < 3; ++Axis) {
      // Written so that NaN fails too.
      if (std::fabs(Axes[Axis]) <= MaxSurfaceCoordinate) continue;
      // The text to the left is already a std::string, so "XYZ"[Axis] appends a single letter:
      // Axis 1 gives Y.
      return "point " + IntToStr(I) + " has " + "XYZ"[Axis] + " = " + SingleToStr(Axes[Axis]) +
             ", beyond \u00b1" + FloatToStr(MaxSurfaceCoordinate) +
             ", the bound of a collision surface on every axis";
    }
  }
  return "";
}

void CheckCollisionSurface(const TMesh& Mesh, const std::string& FileName) {
  const std::string Problem = SurfaceProblem(Mesh);
  if (!Problem.empty()) throw TError(FileName + ": " + Problem);
}

std::shared_ptr<const TTriMeshData> MeshToTriMeshData(const TMesh& Mesh) {
  auto Shape = std::make_shared<TTriMeshData>();
  std::vector<dReal>& Vertices = Shape->Vertices;
  std::vector<dTriIndex>& Indices = Shape->Indices;
  Vertices.assign(size_t(Mesh.PointCount) * 4, 0);
  Indices.assign(size_t(Mesh.FaceCount) * 3, 0);
  for (size_t I = 0; I < size_t(Mesh.PointCount); ++I) {
    Vertices[4 * I] = Mesh.Points[I].X;
    Vertices[4 * I + 1] = Mesh.Points[I].Y;
    Vertices[4 * I + 2] = Mesh.Points[I].Z;
  }
  for (size_t J = 0; J < size_t(Mesh.FaceCount); ++J) {
    Indices[3 * J] = dTriIndex(Mesh.Faces[J].A);
    Indices[3 * J + 1] = dTriIndex(Mesh.Faces[J].C);
    Indices[3 * J + 2] = dTriIndex(Mesh.Faces[J].B);
  }
  Shape->Data = dGeomTriMeshDataCreate();
  // Our vertex records are four dReals: the stride BuildSimple expects.
  dGeomTriMeshDataBuildSimple(Shape->Data, Vertices.data(), Mesh.PointCount, Indices.data(),
                              3 * Mesh.FaceCount);
  return Shape;
}

std::unique_ptr<TTriMesh> MakeTriMesh(std::shared_ptr<const TTriMeshData> Shape, dSpaceID Space) {
  auto TriMesh = std::make_unique<TTriMesh>();
  TriMesh->Geom = dCreateTriMesh(Space, Shape->Data, nullptr, nullptr, nullptr);
  TriMesh->Shape = std::move(Shape);
  return TriMesh;
}

std::unique_ptr<TTriMesh> MeshToTriMesh(const TMesh& Mesh, dSpaceID Space) {
  return MakeTriMesh(MeshToTriMeshData(Mesh), Space);
}

// Compacts in place: if the second of three contacts is bad, the third moves to slot 1 and 2 is
// returned. Slots from the returned count on hold leftovers and must not be used.
int KeepFiniteContacts(dContact* Contacts, int N) {
  int Kept = 0;
  for (int I = 0; I < N; ++I) {
    const dContactGeom& G = Contacts[I].geom;
    const dReal Values[7] = {G.pos[0], G.pos[1], G.pos[2], G.normal[0], G.normal[1], G.normal[2], G.depth};
    if (!std::all_of(Values, Values + 7, [](dReal V) { return std::isfinite(V); })) continue;
    if (Kept != I) Contacts[Kept] = Contacts[I];
    ++Kept;
  }
  return Kept;
}

// ODE pads each rotation row to four values, so R[3], R[7] and R[11] are skipped. The first matrix
// column is R[0], R[4], R[8], and the position lands in elements 12 to 14.
void PoseToMatrix(const dReal* Position, const dReal* Rotation, float Matrix[16]) {
  const dReal* R = Rotation;
  const float Values[16] = {
      float(R[0]), float(R[4]), float(R[8]),  0,
      float(R[1]), float(R[5]), float(R[9]),  0,
      float(R[2]), float(R[6]), float(R[10]), 0,
      float(Position[0]), float(Position[1]), float(Position[2]), 1};
  for (int I = 0; I < 16; ++I) Matrix[I] = Values[I];
}
