// Named triangle meshes and their XML file format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/types3d.h"
#include "xml/streams.h"

// The most points or faces a mesh may have, so that a bad count fails with a
// message instead of exhausting memory (32 bytes per point, 48 per face).
const int32_t MaxMeshCount = 1 << 22;
// The largest mesh file read, 64 MB: a hundred times the largest mesh made,
// and a file that never ends (those of /proc) stops there.
const uint64_t MaxMeshFileBytes = uint64_t(64) << 20;

class TMesh {
 public:
  std::string Name;
  int32_t FaceCount = 0;
  int32_t PointCount = 0;
  uint32_t DisplayList = 0;  // owned by the mesh drawing; 0 means none
  std::vector<TVertex> Points;
  std::vector<TFace> Faces;

  // Both fail with TError; LoadFromFile with `Unable to open file "<path>"`,
  // and with `...: larger than 64 MB` past MaxMeshFileBytes.
  // A loaded mesh has every face index inside 0 .. PointCount - 1, and
  // counts no larger than the size of its file in bytes.
  void LoadFromFile(const std::string& Path);
  void LoadFromStream(TMemoryStream& Stream);
  // The mesh in its file format, through the XML writer: one element a line
  // below the root, POINTS and FACES; every vertex with its normal and
  // texture coordinate, every face with its corners' coordinates; reals with
  // six significant digits, those below 5e-7 in size as 0. Fail with TError;
  // SaveToFile with `Unable to create file "<path>"`.
  void SaveToStream(TWriteStream& Stream) const;
  void SaveToFile(const std::string& Path) const;

  // Resize keeping existing entries, new ones all zero; a count outside
  // 0 .. MaxMeshCount fails and changes nothing.
  void SetFaceCount(int32_t N);
  void SetPointCount(int32_t N);
  void Scale(float Factor);
  void Translate(float DX, float DY, float DZ);
  // Unit face normals, and per vertex the mean of the normals of the faces
  // using it; zero for a face of zero area and for an unused vertex.
  void CalculateNormals();
};

// A list of meshes it does not own.
class TMeshList {
 public:
  int Count() const { return int(List.size()); }
  TMesh* Items(int Index) const { return List.at(size_t(Index)); }
  void Add(TMesh* Mesh) { List.push_back(Mesh); }
  // The first mesh whose Name equals the key exactly, or null.
  TMesh* FindByName(const std::string& Name) const;

 private:
  std::vector<TMesh*> List;
};
