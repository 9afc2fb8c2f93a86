// Procedural pictures: the scene's textures and the bitmap font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 24-bit RGB, row 0 at the top.
struct Picture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
};

// 32-bit RGBA, not premultiplied, row 0 at the top.
struct RgbaPicture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgba;
};

Picture MakeCarSkin(int Digit);
Picture MakeWheelPicture();
Picture MakeCrate();
Picture MakeBlueMarble();
Picture MakeTrack();
Picture MakeRoadPicture();
Picture MakeGrass();
// A checkpoint's posts and bar, tiling both ways.
Picture MakeGatePicture();
Picture MakeFont();
// The head-up display's font, with descenders: 16 cells of 8 x 16 pixels a
// row from the space, each glyph 5 x 7 above the baseline and 2 rows below
// it in its cell's top-left corner.
Picture MakeHudFont();

// The 5 x 7 glyph of a character code 32 ... 126 as seven rows of five
// '#' or '.'; null for other codes.
const char* Glyph(int Code);
