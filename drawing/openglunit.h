// Small immediate-mode drawing routines, and the texture loader.
#pragma once

#include <cstdint>

#include "media/textureunit.h"

// 41 x 41 tiles of 4 x 4 units on y = 0, x and z from -80 to 84, each
// showing the whole texture. Leaves texturing off and lighting on.
void DrawTiledFloor(uint32_t TexId);
// CountX x CountZ tiles of Tile x Tile units on y = 0 from (X0, Z0), each
// showing the whole texture, as DrawTiledFloor draws its own. Leaves
// texturing off and lighting on.
void DrawFloorTiles(uint32_t TexId, float X0, float Z0, float Tile, int CountX, int CountZ);
// The square the floor covers, in X and in Z.
constexpr float FloorLow = -80.0f;
constexpr float FloorHigh = 84.0f;
// Unlit marker lines: x blue, y red, a green wedge towards z. Leaves
// lighting on and green as the current colour.
void DrawAxes(float Size);
void DrawDefaultAxes();
// 2D shapes for a pixel overlay; Width and Height 1 cover a single point.
void FillRect2D(int32_t X, int32_t Y, int32_t Width, int32_t Height, float R, float G, float B);
// A filled rectangle with edges 0.2 lighter and darker: lighter left and
// top when Raised, lighter right and bottom otherwise.
void DrawPanel2D(int32_t X, int32_t Y, int32_t Width, int32_t Height, float R, float G, float B,
                 bool Raised);
// Shuts SDL down and ends the process with status 0 through exit().
[[noreturn]] void QuitProgram();
