// Captures what a drawing routine sends to OpenGL, through feedback mode.
#pragma once

#include <GL/gl.h>

#include <functional>
#include <vector>

struct TFbVertex {
  double X, Y, Z;  // mapped back to the coordinates current at the start
  float R, G, B, A;
  float S, T;
};

struct TFbPrimitive {
  GLenum Token;  // GL_POLYGON_TOKEN, GL_LINE_TOKEN, ...
  std::vector<TFbVertex> Vertices;
};

// Runs Draw in feedback mode. Window coordinates are taken back through the
// model-view, projection and viewport that are current when it starts.
std::vector<TFbPrimitive> Feedback(const std::function<void()>& Draw);

// All vertices of the polygons (or lines) from First on, Count of them.
std::vector<TFbVertex> Corners(const std::vector<TFbPrimitive>& Primitives, size_t First,
                               size_t Count);

// An orthographic view of the cube -Range..Range seen at a slant, so that no
// axis-aligned face is edge-on; model-view identity.
void ObliqueView(double Range);

// A complete 1 x 1 texture, bound and enabled, so that feedback carries
// texture coordinates.
GLuint EnableTestTexture();

// Lighting by one directional light with N.L as the red component of every
// vertex: a way to read back normals.
void LightFrom(float X, float Y, float Z);

// Checks an axis cross of Size at (X, Y, Z) as four lines: blue along x, red
// along y, and a green wedge from x = +-Size/50 to the tip of z.
void ExpectAxes(const std::vector<TFbPrimitive>& Got, double X, double Y, double Z, double Size);
