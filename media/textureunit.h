// OpenGL textures loaded from image files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TTexture {
 public:
  std::string Name;
  uint32_t TexId = 0;  // 0 until a load succeeds

  // A file that cannot be loaded leaves TexId 0.
  void LoadFromFile(const std::string& Path);
  void Bind() const;
};

// A list of textures it does not own.
class TTextureList {
 public:
  int Count() const { return int(List.size()); }
  TTexture* Items(int Index) const { return List.at(size_t(Index)); }
  void Add(TTexture* Texture) { List.push_back(Texture); }
  TTexture* FindByName(const std::string& Name) const;

 private:
  std::vector<TTexture*> List;
};

// The largest side of a picture that is loaded as a texture; the OpenGL in
// use may allow less.
const int MaxTextureSide = 4096;

// An image file decoded to tight rows of red, green, blue bytes; needs no
// window, so it may be done on any thread. Error holds the warning to show
// when the file could not be decoded: not a regular file, not a picture, or
// more than MaxTextureSide on a side.
struct TImageRGB {
  std::string Path;
  bool Ok = false;
  std::string Error;
  size_t Width = 0, Height = 0;
  std::vector<unsigned char> Pixels;
};
TImageRGB DecodeImageRGB(const std::string& Path);
// A new GL_TEXTURE_2D from a decoded image, its name in TextureName; shows
// the warning of an image that failed, or that is larger than the OpenGL in
// use takes, and returns false. Needs a current OpenGL context.
bool UploadImageRGB(const TImageRGB& Image, uint32_t& TextureName);

// Loads an image file into a new GL_TEXTURE_2D and writes its name into
// TextureName; false (and TextureName untouched) when the file cannot be
// loaded, with one warning on standard error that says why: not a regular
// file, not decodable, or larger than MaxTextureSide (or than OpenGL takes)
// on a side. Needs a current OpenGL context. Also exposed by drawing/openglunit.h.
bool LoadGLTexture(const std::string& Path, uint32_t& TextureName);
