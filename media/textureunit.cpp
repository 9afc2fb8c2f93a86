#include "media/textureunit.h"

#include <SDL.h>
#include <SDL_image.h>
#include <GL/gl.h>

#include <climits>
#include <cstdio>
#include <cstring>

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

// Whether a surface holds three bytes per pixel in the order of RGB24Format;
// its rows, whatever their pitch, are copied tight below.
bool IsRGB24(const SDL_Surface& Surface) {
  const SDL_PixelFormat& Format = *Surface.format;
  const SDL_PixelFormat Wanted = RGB24Format();
  return Format.BytesPerPixel == 3 && !Format.palette && Format.Rmask == Wanted.Rmask &&
         Format.Gmask == Wanted.Gmask && Format.Bmask == Wanted.Bmask;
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

// Whether the OpenGL context that this program's textures live in is still
// there: it is the one of SDL's OpenGL window, and goes when SDL closes it.
bool HaveGLContext() {
  const SDL_Surface* Screen = SDL_GetVideoSurface();
  return Screen && (Screen->flags & SDL_OPENGL);
}

// The largest side the OpenGL in use takes, no more than MaxTextureSide.
int LargestGLSide() {
  GLint GLLargest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &GLLargest);
  return GLLargest > 0 && GLLargest < MaxTextureSide ? int(GLLargest) : MaxTextureSide;
}

}  // namespace

TImageRGB DecodeImageRGB(const std::string& Path) {
  TImageRGB Out;
  const auto Failed = [&](const std::string& Why) {
    Out.Reason = Why;
    return Out;
  };
  // Read as a whole first: a FIFO or device is refused instead of blocking
  // or reading without end, and so is a file past the bound.
  std::string Bytes, Reason;
  if (!ReadRegularFile(Path, Bytes, Reason, MaxTextureFileBytes)) return Failed(Reason);
  // A picture too large is refused before decoding it costs its memory.
  uint32_t Width = 0, Height = 0;
  if (PngSize(Bytes, Width, Height) && !FitsSide(Width, Height, MaxTextureSide))
    return Failed(TooLarge(Width, Height, MaxTextureSide));

  if (Bytes.size() > size_t(INT_MAX)) return Failed("the file is too large");
  TSurface Image(IMG_Load_RW(SDL_RWFromConstMem(Bytes.data(), int(Bytes.size())), 1));
  if (!Image.S) return Failed(IMG_GetError());
  // Other formats tell their size only once decoded.
  if (!FitsSide(uint32_t(Image.S->w), uint32_t(Image.S->h), MaxTextureSide))
    return Failed(TooLarge(uint32_t(Image.S->w), uint32_t(Image.S->h), MaxTextureSide));

  // The upload takes three bytes per pixel, red first: anything else (alpha,
  // palette, grey, 16-bit) is converted, so that it shows its own colours and
  // nothing is read past its pixels.
  SDL_PixelFormat Wanted = RGB24Format();
  TSurface Converted(nullptr);
  SDL_Surface* Pixels = Image.S;
  if (!IsRGB24(*Image.S)) {
    Converted.S = SDL_ConvertSurface(Image.S, &Wanted, SDL_SWSURFACE);
    if (!Converted.S) return Failed(SDL_GetError());
    Pixels = Converted.S;
  }

  if (SDL_MUSTLOCK(Pixels) && SDL_LockSurface(Pixels) != 0) return Failed(SDL_GetError());
  Out.Width = size_t(Pixels->w);
  Out.Height = size_t(Pixels->h);
  // Tight rows: OpenGL then reads them with alignment 1.
  const size_t RowBytes = Out.Width * 3;
  const size_t Pitch = size_t(Pixels->pitch);
  const unsigned char* Data = static_cast<const unsigned char*>(Pixels->pixels);
  Out.Pixels.resize(RowBytes * Out.Height);
  for (size_t Row = 0; Row < Out.Height; ++Row) std::memcpy(&Out.Pixels[Row * RowBytes], Data + Row * Pitch, RowBytes);
  if (SDL_MUSTLOCK(Pixels)) SDL_UnlockSurface(Pixels);
  Out.Ok = true;
  return Out;
}

bool UploadImageRGB(const TImageRGB& Image, uint32_t& TextureName, std::string& Reason) {
  if (!Image.Ok) {
    Reason = Image.Reason;
    return false;
  }
  const int Largest = LargestGLSide();
  if (!FitsSide(uint32_t(Image.Width), uint32_t(Image.Height), Largest)) {
    Reason = TooLarge(uint32_t(Image.Width), uint32_t(Image.Height), Largest);
    return false;
  }
  GLint OldAlignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &OldAlignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint Name = 0;
  glGenTextures(1, &Name);
  glBindTexture(GL_TEXTURE_2D, Name);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, GLsizei(Image.Width), GLsizei(Image.Height), 0, GL_RGB, GL_UNSIGNED_BYTE,
               Image.Pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, OldAlignment);
  TextureName = Name;
  return true;
}

bool LoadGLTexture(const std::string& Path, uint32_t& TextureName, std::string& Reason) {
  return UploadImageRGB(DecodeImageRGB(Path), TextureName, Reason);
}

TTexture::~TTexture() {
  if (TexId != 0 && HaveGLContext()) glDeleteTextures(1, &TexId);
}

bool TTexture::LoadFromImage(const TImageRGB& Image, std::string& Reason) {
  uint32_t Loaded = 0;
  if (!UploadImageRGB(Image, Loaded, Reason)) return false;
  if (TexId != 0) glDeleteTextures(1, &TexId);
  TexId = Loaded;
  return true;
}

bool TTexture::LoadFromFile(const std::string& Path, std::string& Reason) {
  return LoadFromImage(DecodeImageRGB(Path), Reason);
}

void TTexture::Bind() const { glBindTexture(GL_TEXTURE_2D, TexId); }

TTexture* TTextureList::FindByName(const std::string& Name) const {
  for (TTexture* Texture : List)
    if (Texture->Name == Name) return Texture;
  return nullptr;
}
