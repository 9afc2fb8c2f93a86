#include "physics/odeutils.h"

TTriMesh::~TTriMesh() {
  if (Geom) dGeomDestroy(Geom);
  if (Data) dGeomTriMeshDataDestroy(Data);
}

std::unique_ptr<TTriMesh> MeshToTriMesh(const TMesh& Mesh, dSpaceID Space) {
  auto TriMesh = std::make_unique<TTriMesh>();
  std::vector<dReal>& Vertices = TriMesh->Vertices;
  std::vector<dTriIndex>& Indices = TriMesh->Indices;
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
  TriMesh->Data = dGeomTriMeshDataCreate();
  // Our vertex records are four dReals: the stride BuildSimple expects.
  dGeomTriMeshDataBuildSimple(TriMesh->Data, Vertices.data(), Mesh.PointCount, Indices.data(),
                              3 * Mesh.FaceCount);
  TriMesh->Geom = dCreateTriMesh(Space, TriMesh->Data, nullptr, nullptr, nullptr);
  return TriMesh;
}

void PoseToMatrix(const dReal* Position, const dReal* Rotation, float Matrix[16]) {
  const dReal* R = Rotation;
  const float Values[16] = {
      float(R[0]), float(R[4]), float(R[8]),  0,
      float(R[1]), float(R[5]), float(R[9]),  0,
      float(R[2]), float(R[6]), float(R[10]), 0,
      float(Position[0]), float(Position[1]), float(Position[2]), 1};
  for (int I = 0; I < 16; ++I) Matrix[I] = Values[I];
}
