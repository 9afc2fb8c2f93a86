// Named triangle meshes and their XML file format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/types3d.h"
#include "xml/streams.h"

class TMesh {
 public:
  std::string Name;
  int32_t FaceCount = 0;
  int32_t PointCount = 0;
  uint32_t DisplayList = 0;  // owned by the mesh drawing; 0 means none
  std::vector<TVertex> Points;
  std::vector<TFace> Faces;

  // Both fail with TError; LoadFromFile with `Unable to open file "<path>"`.
  void LoadFromFile(const std::string& Path);
  void LoadFromStream(TMemoryStream& Stream);

  void SetFaceCount(int32_t N);
  void SetPointCount(int32_t N);
  void Scale(float Factor);
  void Translate(float DX, float DY, float DZ);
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
