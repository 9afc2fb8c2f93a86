// Single-line text in a 6 x 8 bitmap font (the 128 x 128 texture "font"),
// drawn in pixel coordinates over the 3D picture.
#pragma once

#include <cstdint>
#include <string>

#include "media/mediamanagerunit.h"

// Pixel coordinates, origin at the top-left corner. Disables lighting and
// replaces the model-view matrix with the identity.
void BeginText2D(int32_t Width, int32_t Height);
// Text's first glyph has its top-left corner at X, Y; 6 pixels per character.
void DrawText(int32_t X, int32_t Y, const std::string& Text, TGenericMediaManager& Media);
// The same in the colour R, G, B.
void DrawText(int32_t X, int32_t Y, const std::string& Text, TGenericMediaManager& Media, float R,
              float G, float B);
// One glyph quad; the font texture must be bound and texturing enabled.
void DrawChar(int32_t X, int32_t Y, uint8_t C);
// Restores the projection and enables lighting and the depth test; leaves
// the projection matrix current.
void EndText2D();
