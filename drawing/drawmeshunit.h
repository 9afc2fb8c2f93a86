// Draws meshes in immediate mode and caches them in display lists.
#pragma once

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
