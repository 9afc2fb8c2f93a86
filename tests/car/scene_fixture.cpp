#include "tests/car/scene_fixture.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include "tests/support/ode_environment.h"
#include "xml/convert.h"

namespace {

TVertex Point(float X, float Y, float Z) { return TVertex{X, Y, Z, 0, 0, 0, 0, 0}; }

// The corners go round the face in order. Splitting along A-C gives ABC and ACD, which both keep
// the winding of the quad.
void AddQuad(TMesh& Mesh, int32_t A, int32_t B, int32_t C, int32_t D) {
  TFace F{};
  F.A = A, F.B = B, F.C = C;
  Mesh.Faces.push_back(F);
  F.A = A, F.B = C, F.C = D;
  Mesh.Faces.push_back(F);
}

// The counts are taken from the vectors, so a point or face added after this call would not be
// counted.
void Finish(TMesh& Mesh) {
  Mesh.PointCount = int32_t(Mesh.Points.size());
  Mesh.FaceCount = int32_t(Mesh.Faces.size());
}

}  // namespace

void TMemoryMediaManager::Add(std::unique_ptr<TMesh> Mesh) {
  const std::string Name = Mesh->Name;
  // A second mesh of the same name replaces and frees the first, which leaves pointers GetMesh
  // gave out for it dangling.
  Meshes[Name] = std::move(Mesh);
}

TMesh* TMemoryMediaManager::GetMesh(const std::string& Name) {
  const auto Found = Meshes.find(Name);
  if (Found == Meshes.end()) throw TError("no mesh \"" + Name + "\"");
  return Found->second.get();
}

TTexture* TMemoryMediaManager::GetTexture(const std::string&) { return &Empty; }

std::unique_ptr<TMesh> BoxMesh(const std::string& Name, float LX, float LY, float LZ) {
  auto Mesh = std::make_unique<TMesh>();
  Mesh->Name = Name;
  for (int I = 0; I < 8; ++I)
    Mesh->Points.push_back(Point(I & 1 ? LX / 2 : -LX / 2, I & 2 ? LY / 2 : -LY / 2,
                                 I & 4 ? LZ / 2 : -LZ / 2));
  AddQuad(*Mesh, 0, 1, 3, 2);
  AddQuad(*Mesh, 4, 6, 7, 5);
  AddQuad(*Mesh, 0, 4, 5, 1);
  AddQuad(*Mesh, 2, 3, 7, 6);
  AddQuad(*Mesh, 0, 2, 6, 4);
  AddQuad(*Mesh, 1, 5, 7, 3);
  Finish(*Mesh);
  return Mesh;
}

std::unique_ptr<TMesh> GridMesh(const std::string& Name, float Half, int Cells) {
  auto Mesh = std::make_unique<TMesh>();
  Mesh->Name = Name;
  const float Size = 2 * Half / float(Cells);
  for (int Z = 0; Z <= Cells; ++Z)
    for (int X = 0; X <= Cells; ++X) Mesh->Points.push_back(Point(-Half + X * Size, 0, -Half + Z * Size));
  const int Row = Cells + 1;
  // (x, z), (x + 1, z), (x + 1, z + 1) turns clockwise seen from above.
  for (int Z = 0; Z < Cells; ++Z)
    for (int X = 0; X < Cells; ++X) {
      // With 2 cells a row has 3 points, so cell (1, 1) starts at point 4 and its quad is 4, 5, 8,
      // 7.
      const int32_t P = Z * Row + X;
      AddQuad(*Mesh, P, P + 1, P + Row + 1, P + Row);
    }
  Finish(*Mesh);
  return Mesh;
}

std::unique_ptr<TMemoryMediaManager> BoxMedia() {
  auto Media = std::make_unique<TMemoryMediaManager>();
  Media->Add(BoxMesh("chassis", 2, 1, 5));
  Media->Add(BoxMesh("ruota", 0.5f, 2, 2));
  Media->Add(BoxMesh("test", 1, 0.2f, 1));
  Media->Add(BoxMesh("road", 8, 0.5f, 40));
  Media->Add(BoxMesh("loop", 4, 4, 4));
  return Media;
}

std::unique_ptr<TProg> BoxScene() {
  auto Prog = std::make_unique<TProg>();
  Prog->Prepare(BoxMedia());
  return Prog;
}

std::vector<TMadeThing> MadeNamed(const TWorld& World, const std::string& Name) {
  std::vector<TMadeThing> Found;
  for (size_t I = 0; I < World.Scene.Things.size(); ++I)
    if (World.Scene.Things[I].Name == Name) Found.push_back(World.Made[I]);
  return Found;
}

int ContactCount(dBodyID Body) {
  int Count = 0;
  for (int I = 0; I < dBodyGetNumJoints(Body); ++I)
    if (dJointGetType(dBodyGetJoint(Body, I)) == dJointTypeContact) ++Count;
  return Count;
}
