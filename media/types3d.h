// The plain records shared by meshes, physics and drawing.
#pragma once

#include <cstdint>

struct TVector {
  float X, Y, Z;
};

struct TRGB {
  uint8_t R, G, B;
};

// One mesh vertex: position, normal, texture coordinate.
struct TVertex {
  float X, Y, Z;
  float NX, NY, NZ;
  float U, V;
};

// One triangle: three indices into the mesh's points, a face normal, and a
// texture coordinate for each corner.
struct TFace {
  int32_t A, B, C;
  TVector Normal;
  float AU, AV;
  float BU, BV;
  float CU, CV;
};
