// Draws meshes in immediate mode and caches them in display lists.
#pragma once

#include <vector>

#include "media/meshunit.h"

// All faces as one GL_TRIANGLES batch: vertex normals, corner texture
// coordinates, vertex positions.
void DrawMeshImmediate(const TMesh& Mesh);
// Records the mesh into a new display list, once; later changes to the mesh
// stay invisible until FreeMeshList and CompileMesh again.
void CompileMesh(TMesh& Mesh);
void CallMeshList(const TMesh& Mesh);
// Replays the list when there is one, otherwise draws immediately.
void DrawMesh(const TMesh& Mesh);
void FreeMeshList(TMesh& Mesh);

// The display lists of the meshes compiled through it, which it frees: on
// Free or when it is destroyed, and that must happen while the OpenGL
// context they were made in is current and before the meshes go. A mesh
// that already had a list when it came here stays its compiler's to free.
class TMeshLists {
 public:
  TMeshLists() = default;
  TMeshLists(const TMeshLists&) = delete;
  TMeshLists& operator=(const TMeshLists&) = delete;
  ~TMeshLists() { Free(); }

  // CompileMesh, keeping the list when it made one.
  void Compile(TMesh& Mesh);
  // FreeMeshList on every mesh whose list it keeps.
  void Free();

 private:
  std::vector<TMesh*> Compiled;
};
