/*
 * Sends meshes to OpenGL, either face by face or through a display list whose handle is kept in
 * the mesh itself. A handle of 0 means no list, and the compile, draw and free functions all
 * branch on that. TMeshLists remembers which meshes got their list through it, so that Free
 * touches only those.
 */
#include "drawing/drawmeshunit.h"

#include <GL/gl.h>

void DrawMeshImmediate(const TMesh& Mesh) {
  const auto Corner = [&Mesh](int32_t Index, float U, float V) {
    const TVertex& P = Mesh.Points[size_t(Index)];
    glNormal3f(P.NX, P.NY, P.NZ);
    glTexCoord2f(U, V);
    glVertex3f(P.X, P.Y, P.Z);
  };
  glBegin(GL_TRIANGLES);
  for (int32_t I = 0; I < Mesh.FaceCount; ++I) {
    const TFace& F = Mesh.Faces[size_t(I)];
    Corner(F.A, F.AU, F.AV);
    Corner(F.B, F.BU, F.BV);
    Corner(F.C, F.CU, F.CV);
  }
  glEnd();
}

void CompileMesh(TMesh& Mesh) {
  if (Mesh.DisplayList != 0) return;
  Mesh.DisplayList = glGenLists(1);
  // No list to be had: the mesh goes on being drawn immediately.
  if (Mesh.DisplayList == 0) return;
  glNewList(Mesh.DisplayList, GL_COMPILE);
  DrawMeshImmediate(Mesh);
  glEndList();
}

void CallMeshList(const TMesh& Mesh) { glCallList(Mesh.DisplayList); }

void DrawMesh(const TMesh& Mesh) {
  if (Mesh.DisplayList != 0)
    CallMeshList(Mesh);
  else
    DrawMeshImmediate(Mesh);
}

void FreeMeshList(TMesh& Mesh) {
  if (Mesh.DisplayList == 0) return;
  glDeleteLists(Mesh.DisplayList, 1);
  // Back to 0, so DrawMesh draws immediately again and CompileMesh may record anew.
  Mesh.DisplayList = 0;
}

void TMeshLists::Compile(TMesh& Mesh) {
  // Checked before compiling, because afterwards a non-zero handle would not tell whose list it
  // is.
  if (Mesh.DisplayList != 0) return;
  CompileMesh(Mesh);
  if (Mesh.DisplayList != 0) Compiled.push_back(&Mesh);
}

void TMeshLists::Free() {
  for (TMesh* Mesh : Compiled) FreeMeshList(*Mesh);
  Compiled.clear();
}
