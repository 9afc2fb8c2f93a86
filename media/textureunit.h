// OpenGL textures loaded from image files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TImageRGB;

// Owns its OpenGL texture object: destroying it deletes the object, as long
// as SDL's OpenGL window, whose context holds the object, is still open (after
// that the object is gone with the context). Not copyable: one owner per
// texture object.
class TTexture {
 public:
  TTexture() = default;
  TTexture(const TTexture&) = delete;
  TTexture& operator=(const TTexture&) = delete;
  ~TTexture();

  std::string Name;
  uint32_t TexId = 0;  // 0 until a load succeeds

  // LoadGLTexture into TexId, deleting the texture object loaded before on
  // success. A file that cannot be loaded leaves TexId as it was (0 for a
  // new texture); false, with Reason saying why.
  bool LoadFromFile(const std::string& Path, std::string& Reason);
  // The same from an image decoded already (see DecodeImageRGB).
  bool LoadFromImage(const TImageRGB& Image, std::string& Reason);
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
// The largest picture file read, 64 MB: the pixels of a picture of
// MaxTextureSide on a side with alpha, unpacked; a file that never ends
// (those of /proc) stops there.
const uint64_t MaxTextureFileBytes = uint64_t(64) << 20;

// An image file decoded to tight rows of red, green, blue bytes; needs no
// window, so it may be done on any thread. Reason says why the file could
// not be decoded: not a regular file, larger than MaxTextureFileBytes, not a
// picture, or more than MaxTextureSide on a side.
struct TImageRGB {
  bool Ok = false;
  std::string Reason;
  size_t Width = 0, Height = 0;
  std::vector<unsigned char> Pixels;
};
TImageRGB DecodeImageRGB(const std::string& Path);
// A new GL_TEXTURE_2D from a decoded image, its name in TextureName; false,
// with Reason saying why, for an image that failed to decode or that is
// larger than the OpenGL in use takes. Needs a current OpenGL context.
bool UploadImageRGB(const TImageRGB& Image, uint32_t& TextureName, std::string& Reason);

// Loads an image file into a new GL_TEXTURE_2D and writes its name into
// TextureName; false (and TextureName untouched) when the file cannot be
// loaded, with Reason saying why: not a regular file, not decodable, or
// larger than MaxTextureSide (or than OpenGL takes) on a side. Prints
// nothing: the caller says it, once. Needs a current OpenGL
// context. Also exposed by drawing/openglunit.h.
bool LoadGLTexture(const std::string& Path, uint32_t& TextureName, std::string& Reason);
