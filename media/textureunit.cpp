#include "media/textureunit.h"

#include <SDL.h>
#include <SDL_image.h>
#include <GL/gl.h>

#include <climits>
#include <cstring>
#include <utility>

#include "xml/streams.h"

namespace {

// 24 bits per pixel, bytes red, green, blue in memory whatever the byte order.
SDL_PixelFormat RGB24Format() {
  SDL_PixelFormat Format;
  std::memset(&Format, 0, sizeof Format);
  Format.BitsPerPixel = 24;
  Format.BytesPerPixel = 3;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  Format.Rshift = 0;
  Format.Gshift = 8;
  Format.Bshift = 16;
#else
  Format.Rshift = 16;
  Format.Gshift = 8;
  Format.Bshift = 0;
#endif
  Format.Rmask = Uint32(0xFF) << Format.Rshift;
  Format.Gmask = Uint32(0xFF) << Format.Gshift;
  Format.Bmask = Uint32(0xFF) << Format.Bshift;
  Format.Aloss = 8;
  Format.alpha = 255;
  return Format;
}

// Whether a surface can be uploaded as it is: three bytes per pixel in the
// order of RGB24Format, rows as OpenGL's alignment of 4 bytes reads them.
bool IsRGB24(const SDL_Surface& Surface) {
  const SDL_PixelFormat& Format = *Surface.format;
  const SDL_PixelFormat Wanted = RGB24Format();
  const int AlignedRow = (Surface.w * 3 + 3) & ~3;
  return Format.BytesPerPixel == 3 && !Format.palette && Format.Rmask == Wanted.Rmask &&
         Format.Gmask == Wanted.Gmask && Format.Bmask == Wanted.Bmask && Surface.pitch == AlignedRow;
}

// Owns an SDL surface.
struct TSurface {
  SDL_Surface* S;
  explicit TSurface(SDL_Surface* Surface) : S(Surface) {}
  ~TSurface() {
    if (S) SDL_FreeSurface(S);
  }
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;
};

// Hands back why the texture is not loaded; false.
bool Refuse(std::string& Reason, std::string Why) {
  Reason = std::move(Why);
  return false;
}

// Whether the OpenGL context that this program's textures live in is still
// there: it is the one of SDL's OpenGL window, and goes when SDL closes it.
bool HaveGLContext() {
  const SDL_Surface* Screen = SDL_GetVideoSurface();
  return Screen && (Screen->flags & SDL_OPENGL);
}

// The largest side a texture may have: a sensible size for this program's
// pictures, and no more than the OpenGL in use takes.
int LargestSide() {
  GLint GLLargest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &GLLargest);
  return GLLargest > 0 && GLLargest < MaxTextureSide ? int(GLLargest) : MaxTextureSide;
}

bool FitsSide(uint32_t Width, uint32_t Height, int Largest) {
  return Width <= uint32_t(Largest) && Height <= uint32_t(Largest);
}

std::string TooLarge(uint32_t Width, uint32_t Height, int Largest) {
  return std::to_string(Width) + " x " + std::to_string(Height) +
         " pixels is larger than the limit of " + std::to_string(Largest) + " on a side";
}

// The size a PNG file states in its header, read before anything is decoded;
// false for a file that does not begin like a PNG.
bool PngSize(const std::string& Bytes, uint32_t& Width, uint32_t& Height) {
  static const char Signature[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
  if (Bytes.size() < 24 || Bytes.compare(0, 16, Signature, 16) != 0) return false;
  const auto BigEndian = [&Bytes](size_t At) {
    uint32_t Value = 0;
    for (size_t I = At; I < At + 4; ++I) Value = Value << 8 | uint8_t(Bytes[I]);
    return Value;
  };
  Width = BigEndian(16);
  Height = BigEndian(20);
  return true;
}

}  // namespace

bool LoadGLTexture(const std::string& Path, uint32_t& TextureName, std::string& Reason) {
  // Read as a whole first: a FIFO or device is refused instead of blocking
  // or reading without end.
  std::string Bytes;
  if (!ReadRegularFile(Path, Bytes, Reason)) return false;
  // A picture too large is refused before decoding it costs its memory.
  const int Largest = LargestSide();
  uint32_t Width = 0, Height = 0;
  if (PngSize(Bytes, Width, Height) && !FitsSide(Width, Height, Largest))
    return Refuse(Reason, TooLarge(Width, Height, Largest));

  if (Bytes.size() > size_t(INT_MAX)) return Refuse(Reason, "the file is too large");
  TSurface Image(IMG_Load_RW(SDL_RWFromConstMem(Bytes.data(), int(Bytes.size())), 1));
  if (!Image.S) return Refuse(Reason, IMG_GetError());
  // Other formats tell their size only once decoded.
  if (!FitsSide(uint32_t(Image.S->w), uint32_t(Image.S->h), Largest))
    return Refuse(Reason, TooLarge(uint32_t(Image.S->w), uint32_t(Image.S->h), Largest));

  // The upload takes three bytes per pixel, red first, in rows aligned to 4
  // bytes: anything else (alpha, palette, grey, 16-bit) is converted, so that
  // it shows its own colours and nothing is read past its pixels.
  SDL_PixelFormat Wanted = RGB24Format();
  TSurface Converted(nullptr);
  SDL_Surface* Pixels = Image.S;
  if (!IsRGB24(*Image.S)) {
    Converted.S = SDL_ConvertSurface(Image.S, &Wanted, SDL_SWSURFACE);
    if (!Converted.S) return Refuse(Reason, SDL_GetError());
    Pixels = Converted.S;
  }
  if (SDL_MUSTLOCK(Pixels) && SDL_LockSurface(Pixels) != 0) return Refuse(Reason, SDL_GetError());

  GLint OldAlignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &OldAlignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  GLuint Name = 0;
  glGenTextures(1, &Name);
  glBindTexture(GL_TEXTURE_2D, Name);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, Pixels->w, Pixels->h, 0, GL_RGB, GL_UNSIGNED_BYTE, Pixels->pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, OldAlignment);
  if (SDL_MUSTLOCK(Pixels)) SDL_UnlockSurface(Pixels);
  TextureName = Name;
  return true;
}

TTexture::~TTexture() {
  if (TexId != 0 && HaveGLContext()) glDeleteTextures(1, &TexId);
}

bool TTexture::LoadFromFile(const std::string& Path, std::string& Reason) {
  uint32_t Loaded = 0;
  if (!LoadGLTexture(Path, Loaded, Reason)) return false;
  if (TexId != 0) glDeleteTextures(1, &TexId);
  TexId = Loaded;
  return true;
}

void TTexture::Bind() const { glBindTexture(GL_TEXTURE_2D, TexId); }

TTexture* TTextureList::FindByName(const std::string& Name) const {
  for (TTexture* Texture : List)
    if (Texture->Name == Name) return Texture;
  return nullptr;
}
