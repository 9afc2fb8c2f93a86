// Textures uploaded into a real OpenGL context and read back texel by texel.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "media/mediamanagerunit.h"
#include "tests/media/media_test_util.h"
#include "tests/support/gltest.h"

namespace {

// One texel with channels from 0 to 255, the common form in which expected colours and those read
// back from OpenGL are compared.
struct TRGB8 {
  int R, G, B;
};

// Writes a PNG with libpng; Rows holds Height rows of packed samples.
void WritePng(const std::string& Path, int Width, int Height, int ColorType, int BitDepth,
              const std::vector<std::vector<png_byte>>& Rows, const std::vector<png_color>& Palette = {},
              const std::vector<png_byte>& Transparency = {}) {
  FILE* File = std::fopen(Path.c_str(), "wb");
  // A fatal assertion leaves only this helper, not the test that called it, which is also why the
  // helper has to return void.
  ASSERT_NE(File, nullptr);
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  png_init_io(Png, File);
  png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), BitDepth, ColorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette and transparency must be set before png_write_info, which writes the chunks that
  // precede the pixels. For a palette image Transparency holds one alpha per entry from index 0;
  // entries beyond its end are opaque.
  if (!Palette.empty()) png_set_PLTE(Png, Info, Palette.data(), int(Palette.size()));
  if (!Transparency.empty())
    png_set_tRNS(Png, Info, Transparency.data(), int(Transparency.size()), nullptr);
  png_write_info(Png, Info);
  // libpng takes the row length from the header and gets no size here, so a row must hold enough
  // bytes: 9 for three 8-bit RGB pixels, 12 for two 16-bit ones.
  for (const auto& Row : Rows) png_write_row(Png, Row.data());
  png_write_end(Png, nullptr);
  png_destroy_write_struct(&Png, &Info);
  std::fclose(File);
}

// A 16-bit (5-5-5) BMP, which no SDL call writes.
void WriteBmp555(const std::string& Path, int Width, int Height, const std::vector<uint16_t>& TopDown) {
  // BMP rows are padded to a multiple of 4 bytes: width 3 needs 6 bytes and takes (6 + 3) & ~3 =
  // 8, while width 2 needs 4 and stays at 4.
  const int RowBytes = (Width * 2 + 3) & ~3;
  const uint32_t DataSize = uint32_t(RowBytes * Height);
  std::string B;
  // BMP numbers are little-endian, so the low byte goes first whatever the byte order of the host.
  auto U16 = [&](uint32_t V) { B += char(V & 0xFF), B += char((V >> 8) & 0xFF); };
  auto U32 = [&](uint32_t V) { U16(V & 0xFFFF), U16(V >> 16); };
  B += "BM";
  // File header: total size, reserved zero, and the offset of the pixels, which is 14 bytes of
  // file header plus 40 of info header, 54.
  U32(54 + DataSize), U32(0), U32(54);
  // Info header: a positive height means that rows are stored bottom-up, and compression 0 at 16
  // bits per pixel means 5-5-5, with red in bits 10 to 14.
  U32(40), U32(uint32_t(Width)), U32(uint32_t(Height)), U16(1), U16(16), U32(0), U32(DataSize);
  U32(2835), U32(2835), U32(0), U32(0);
  for (int Row = Height - 1; Row >= 0; --Row) {  // bottom row first
    for (int X = 0; X < Width; ++X) U16(TopDown[size_t(Row * Width + X)]);
    for (int Pad = Width * 2; Pad < RowBytes; ++Pad) B += '\0';
  }
  WriteFile(Path, B);
}

// A 24-bit BMP through SDL, which stores blue first.
void WriteBmp24(const std::string& Path, const std::vector<TRGB8>& TopDown) {
  SDL_Surface* S = SDL_CreateRGBSurface(SDL_SWSURFACE, 2, 2, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  for (int I = 0; I < 4; ++I) {
    // Rows are found through pitch because SDL may pad them: two 3-byte pixels take 6 bytes, but a
    // row can be longer. I / 2 is the row and I % 2 the column.
    Uint8* P = static_cast<Uint8*>(S->pixels) + (I / 2) * S->pitch + (I % 2) * 3;
    const Uint32 Pixel = SDL_MapRGB(S->format, Uint8(TopDown[size_t(I)].R), Uint8(TopDown[size_t(I)].G),
                                    Uint8(TopDown[size_t(I)].B));
    // The masks put blue in the lowest byte of Pixel, so writing the low byte first stores blue,
    // green, red.
    P[0] = Uint8(Pixel), P[1] = Uint8(Pixel >> 8), P[2] = Uint8(Pixel >> 16);
  }
  SDL_SaveBMP(S, Path.c_str());
  SDL_FreeSurface(S);
}

// The texels of level 0 of the bound texture, top row first.
std::vector<TRGB8> Texels(int& Width, int& Height) {
  // Works on whatever texture is bound, so the caller has to bind the right one first. OpenGL
  // returns rows in the order they were uploaded, so the result starts with the top row only if
  // the loader uploaded that one first.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &Height);
  std::vector<unsigned char> Bytes(size_t(Width * Height * 3));
  // The default alignment of 4 would pad a row of three texels from 9 to 12 bytes and write past
  // the end of Bytes, which has room for tightly packed rows.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, Bytes.data());
  std::vector<TRGB8> Result;
  for (size_t I = 0; I + 2 < Bytes.size(); I += 3) Result.push_back({Bytes[I], Bytes[I + 1], Bytes[I + 2]});
  return Result;
}

const TRGB8 Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255}, Black{0, 0, 0};

// A real window and OpenGL context, in a scratch folder.
using Texture = TInScratchFolder<GlTest>;

struct TImageCase {
  const char* What;
  // Writes the picture of this case to the path it is given.
  std::function<void(const std::string&)> Write;
  int Width, Height;
  std::vector<TRGB8> Expected;  // top row first
  // Largest difference allowed per channel. The 5-5-5 case needs one: full intensity is 31, and 31
  // * 8 = 248 is 7 short of 255, within its tolerance of 8.
  int Tolerance;
};

// Takes ints so that rows can be written as plain numbers; a value above 255 would be cut to its
// low 8 bits.
std::vector<png_byte> Bytes(std::initializer_list<int> Values) {
  std::vector<png_byte> Row;
  for (int V : Values) Row.push_back(png_byte(V));
  return Row;
}

}  // namespace

TEST_F(Texture, EveryImageKindShowsItsOwnColours) {
  // Four different colours, red and green above blue and white, so that a flipped picture, swapped
  // columns or exchanged channels would show.
  const std::vector<TRGB8> Four = {Red, Green, Blue, White};
  const std::vector<png_color> Palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  const TImageCase Cases[] = {
      {"24-bit RGB PNG",
       [](const std::string& P) {
         WritePng(P, 2, 2, PNG_COLOR_TYPE_RGB, 8, {Bytes({255, 0, 0, 0, 255, 0}), Bytes({0, 0, 255, 255, 255, 255})});
       },
       2, 2, Four, 0},
      {"RGBA PNG, alpha ignored",
       [](const std::string& P) {
         // The alphas 0, 128, 255 and 64 differ while the expected colours stay pure, so alpha may
         // neither blend nor scale them.
         WritePng(P, 2, 2, PNG_COLOR_TYPE_RGBA, 8,
                  {Bytes({255, 0, 0, 0, 0, 255, 0, 128}), Bytes({0, 0, 255, 255, 255, 255, 255, 64})});
       },
       2, 2, Four, 0},
      {"palette PNG with a transparent entry",
       [&](const std::string& P) {
         // The single transparency byte makes palette entry 0, red, fully transparent; the first
         // texel must still come out red.
         WritePng(P, 2, 2, PNG_COLOR_TYPE_PALETTE, 8, {Bytes({0, 1}), Bytes({2, 3})}, Palette, {0});
       },
       2, 2, Four, 0},
      {"24-bit RGB PNG of odd width, rows padded to 4 bytes",
       [](const std::string& P) {
         // A row has 9 bytes of pixels, or 12 once padded to 4. Uploading with the wrong row
         // length would shift the colours of the second row.
         WritePng(P, 3, 2, PNG_COLOR_TYPE_RGB, 8,
                  {Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255}), Bytes({255, 255, 255, 0, 0, 0, 255, 0, 0})});
       },
       3, 2, {Red, Green, Blue, White, Black, Red}, 0},
      {"palette PNG of odd width",
       [&](const std::string& P) {
         WritePng(P, 3, 2, PNG_COLOR_TYPE_PALETTE, 8, {Bytes({0, 1, 2}), Bytes({3, 4, 0})}, Palette);
       },
       3, 2, {Red, Green, Blue, White, Black, Red}, 0},
      {"grey PNG",
       [](const std::string& P) { WritePng(P, 2, 2, PNG_COLOR_TYPE_GRAY, 8, {Bytes({0, 85}), Bytes({170, 255})}); },
       2, 2, {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}}, 0},
      {"grey PNG with alpha",
       [](const std::string& P) {
         // The bytes are pairs of grey and alpha: 0, 85, 170 and 255 with alphas 255, 0, 10 and
         // 255.
         WritePng(P, 2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {Bytes({0, 255, 85, 0}), Bytes({170, 10, 255, 255})});
       },
       2, 2, {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}}, 0},
      {"RGB PNG with 16 bits per sample",
       [](const std::string& P) {
         // Each sample takes two bytes, so 255, 255 is full intensity and has to come out as 255
         // in 8 bits.
         WritePng(P, 2, 2, PNG_COLOR_TYPE_RGB, 16,
                  {Bytes({255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0}),
                   Bytes({0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255})});
       },
       2, 2, Four, 0},
      {"16-bit 5-5-5 BMP",
       [](const std::string& P) { WriteBmp555(P, 2, 2, {0x7C00, 0x03E0, 0x001F, 0x7FFF}); }, 2, 2, Four, 8},
      {"24-bit BMP, blue byte first", [&](const std::string& P) { WriteBmp24(P, Four); }, 2, 2, Four, 0},
  };
  for (const TImageCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // The cases overwrite one file whose name has no extension, so the name gives the loader no
    // hint of the format.
    Case.Write("image");
    uint32_t Name = 0;
    std::string Reason;
    ASSERT_TRUE(LoadGLTexture("image", Name, Reason)) << Reason;
    ASSERT_NE(Name, 0u);
    GLint Bound = 0;
    // The load has to leave its texture bound. Texels relies on that too, since it reads the bound
    // texture and not Name.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
    EXPECT_EQ(GLuint(Bound), Name);
    int Width = 0, Height = 0;
    const std::vector<TRGB8> Got = Texels(Width, Height);
    // The sizes are asserted, not just expected, because the loop below indexes Case.Expected by
    // the number of texels read.
    ASSERT_EQ(Width, Case.Width);
    ASSERT_EQ(Height, Case.Height);
    for (size_t I = 0; I < Got.size(); ++I) {
      EXPECT_NEAR(Got[I].R, Case.Expected[I].R, Case.Tolerance) << "texel " << I;
      EXPECT_NEAR(Got[I].G, Case.Expected[I].G, Case.Tolerance) << "texel " << I;
      EXPECT_NEAR(Got[I].B, Case.Expected[I].B, Case.Tolerance) << "texel " << I;
    }
    // glGetError reports errors recorded earlier as well, so this covers the load and the readback
    // together.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST_F(Texture, UploadSetsLinearFiltersAndKeepsOtherState) {
  WritePng("a.png", 2, 2, PNG_COLOR_TYPE_RGB, 8, {Bytes({255, 0, 0, 0, 0, 0}), Bytes({0, 0, 0, 0, 0, 0})});
  WritePng("b.png", 1, 1, PNG_COLOR_TYPE_RGB, 8, {Bytes({0, 0, 255})});
  // 8 is not the default, so a loader that changes the alignment for its upload must put back the
  // value it found, not simply 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  TTexture A, B;
  std::string Reason;
  ASSERT_TRUE(A.LoadFromFile("a.png", Reason)) << Reason;
  ASSERT_TRUE(B.LoadFromFile("b.png", Reason)) << Reason;
  EXPECT_NE(A.TexId, 0u);
  EXPECT_NE(B.TexId, 0u);
  EXPECT_NE(A.TexId, B.TexId);
  GLint Value = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Value);
  EXPECT_EQ(GLuint(Value), B.TexId);  // the second load stays bound
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &Value);
  EXPECT_EQ(Value, 8);
  // Back to the OpenGL default before going on with the rest of the test.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

  A.Bind();
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Value);
  EXPECT_EQ(GLuint(Value), A.TexId);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &Value);
  // The default minifying filter uses mipmaps, and a texture with level 0 alone would be
  // incomplete under it, so the loader has to set this one.
  EXPECT_EQ(Value, GL_LINEAR);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &Value);
  EXPECT_EQ(Value, GL_LINEAR);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &Value);
  // GL_REPEAT is what OpenGL gives a new texture.
  EXPECT_EQ(Value, GL_REPEAT);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &Value);
  EXPECT_EQ(Value, 3);  // three components, as requested
  int Width = 0, Height = 0;
  // Only the top-left pixel of a.png is red, so a picture uploaded upside down or mirrored would
  // give 0 here.
  EXPECT_EQ(Texels(Width, Height)[0].R, 255);  // top-left pixel is texel (0, 0)
}

// The loaders hand back why and print nothing; the manager says it once.
TEST_F(Texture, MissingFileStaysTextureZeroWithOneWarning) {
  TTexture T;
  // A value no load has set, to show that a failed load leaves the caller's variable untouched.
  uint32_t Name = 42;
  std::string Why, WhyEmpty;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(T.LoadFromFile("nothing.png", Why));
  const bool Loaded = LoadGLTexture("", Name, WhyEmpty);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(T.TexId, 0u);
  EXPECT_FALSE(Loaded);
  EXPECT_EQ(Name, 42u);
  EXPECT_NE(Why, "");
  EXPECT_NE(WhyEmpty, "");

  TFileMediaManager Here("");  // reads nothing.png for "nothing"
  testing::internal::CaptureStderr();
  // Three requests for a missing file give a usable TTexture with id 0 each time, but the
  // comparison of Err below allows a single warning for all of them.
  for (int Frame = 0; Frame < 3; ++Frame) EXPECT_EQ(Here.GetTexture("nothing")->TexId, 0u);
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Err.rfind("Warning: cannot load texture \"nothing.png\": ", 0), 0u) << Err;
  // Why comes from the direct load of the same file above, so the manager must pass on the
  // loader's reason unchanged.
  EXPECT_EQ(Err, "Warning: cannot load texture \"nothing.png\": " + Why + "\n");

  glBindTexture(GL_TEXTURE_2D, 0);
  WritePng("a.png", 1, 1, PNG_COLOR_TYPE_RGB, 8, {Bytes({1, 2, 3})});
  TTexture Other;
  // This load leaves a nonzero texture bound. Without it, binding 0 through T below would change
  // nothing and the check would prove nothing.
  ASSERT_TRUE(Other.LoadFromFile("a.png", Why)) << Why;
  T.Bind();
  GLint Bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
  EXPECT_EQ(Bound, 0);
}

TEST_F(Texture, ManagerLoadsEachTextureOnce) {
  WritePng("obj/font.png", 2, 2, PNG_COLOR_TYPE_RGB, 8, {Bytes({255, 0, 0, 0, 0, 0}), Bytes({0, 0, 0, 0, 0, 0})});
  TFileMediaManager Manager("obj/");
  TTexture* First = Manager.GetTexture("font");
  ASSERT_NE(First, nullptr);
  EXPECT_NE(First->TexId, 0u);
  EXPECT_EQ(First->Name, "font");
  std::filesystem::remove("obj/font.png");  // a second read would now fail
  // The same pointer comes back though the file is gone, so the second request is answered from
  // the list.
  EXPECT_EQ(Manager.GetTexture("font"), First);
  EXPECT_EQ(Manager.TextureList.Count(), 1);
  // Names are case-sensitive: "Font" becomes an entry of its own, and since there is no file for
  // it, its id stays 0.
  TTexture* Other = Manager.GetTexture("Font");
  EXPECT_NE(Other, First);
  EXPECT_EQ(Other->TexId, 0u);
  EXPECT_EQ(Manager.TextureList.FindByName("font"), First);
}

// Pictures too large, and files that are not regular files, are refused with
// one warning that says why, before anything is decoded where it can be.
TEST_F(Texture, RefusedPicturesSayWhyAndStayTextureZero) {
  // A PNG's size is in its header: this one says 16383 x 16383 and has no
  // pixels at all, so only the header can have refused it.
  std::string Header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x3f\xff\0\0\x3f\xff\x08\x02\0\0\0", 29);
  // The length 29 is passed explicitly because the header contains zero bytes, which would end a C
  // string early: 8 bytes of signature, 4 of length, 4 of chunk type and 13 of data. Each side is
  // 0x3fff = 16383.
  WriteFile("header.png", Header);
  // One picture is too wide and the next too tall, so each side has to be checked on its own.
  WritePng("wide.png", 4097, 1, PNG_COLOR_TYPE_GRAY, 8, {std::vector<png_byte>(4097, 128)});
  WritePng("tall.png", 1, 5000, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::vector<png_byte>>(5000, Bytes({7})));
  {
    // Another format tells its size only once decoded.
    SDL_Surface* S = SDL_CreateRGBSurface(SDL_SWSURFACE, 4100, 1, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_SaveBMP(S, "wide.bmp");
    SDL_FreeSurface(S);
  }
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so the
  // file type has to be checked without such an open.
  ASSERT_EQ(mkfifo("fifo.png", 0600), 0);
  // /dev/zero never ends, and the link gives it an ordinary-looking name, so the check has to look
  // at what the link points to.
  std::filesystem::create_symlink("/dev/zero", "zero.png");
  const struct {
    const char* Path;
    const char* Reason;
  } Cases[] = {
      {"header.png", "16383 x 16383 pixels is larger than the limit of 4096 on a side"},
      {"wide.png", "4097 x 1 pixels is larger than the limit of 4096 on a side"},
      {"tall.png", "1 x 5000 pixels is larger than the limit of 4096 on a side"},
      {"wide.bmp", "4100 x 1 pixels is larger than the limit of 4096 on a side"},
      {"fifo.png", "not a regular file"},
      {"zero.png", "not a regular file"},
  };
  TFileMediaManager Here("");  // reads header.png for "header"
  alarm(20);  // ends the test program should opening the FIFO block after all
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Path);
    uint32_t Name = 42;
    std::string Reason;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadGLTexture(Case.Path, Name, Reason));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Name, 42u);
    EXPECT_EQ(Reason, Case.Reason);

    const std::string Path = Case.Path;
    // The manager adds ".png" to the name itself, so wide.bmp can only be tried through
    // LoadGLTexture.
    if (Path.size() < 4 || Path.compare(Path.size() - 4, 4, ".png") != 0) continue;
    testing::internal::CaptureStderr();
    // Drops the four characters of ".png", so "header.png" is requested as "header".
    EXPECT_EQ(Here.GetTexture(Path.substr(0, Path.size() - 4))->TexId, 0u);
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Err, "Warning: cannot load texture \"" + std::string(Case.Path) + "\": " + Case.Reason + "\n");
  }
  // Cancels the timer, which would otherwise end the program during a later test.
  alarm(0);

  // The largest side allowed loads.
  WritePng("edge.png", 4096, 1, PNG_COLOR_TYPE_GRAY, 8, {std::vector<png_byte>(4096, 200)});
  uint32_t Name = 0;
  std::string Reason;
  ASSERT_TRUE(LoadGLTexture("edge.png", Name, Reason)) << Reason;
  int Width = 0, Height = 0;
  const std::vector<TRGB8> Got = Texels(Width, Height);
  // Ties the constant to the 4096 in the messages above: changing the limit means changing both.
  EXPECT_EQ(Width, MaxTextureSide);
  EXPECT_EQ(Height, 1);
  // The last texel has the written grey, so the row arrived up to its end.
  EXPECT_EQ(Got.back().G, 200);
}

// A texture object lives as long as the TTexture that owns it: the manager's
// go with the manager, and a texture loaded anew frees the object it had.
TEST_F(Texture, TexturesAreFreedByTheirOwner) {
  static_assert(!std::is_copy_constructible_v<TTexture> && !std::is_copy_assignable_v<TTexture>,
                "two copies would free one texture object twice");
  WritePng("obj/a.png", 1, 1, PNG_COLOR_TYPE_RGB, 8, {Bytes({1, 2, 3})});
  WritePng("obj/b.png", 1, 1, PNG_COLOR_TYPE_RGB, 8, {Bytes({4, 5, 6})});
  // The ids are kept outside the block so that they can be tested after the manager is destroyed.
  GLuint A = 0, B = 0;
  {
    TFileMediaManager Manager("obj/");
    A = Manager.GetTexture("a")->TexId;
    B = Manager.GetTexture("b")->TexId;
    // Keeps the expected warning out of the test output. The missing texture also puts an entry
    // with id 0 into the manager, which its destruction has to cope with.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Manager.GetTexture("missing")->TexId, 0u);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(glIsTexture(A));
    ASSERT_TRUE(glIsTexture(B));
  }
  EXPECT_FALSE(glIsTexture(A));
  EXPECT_FALSE(glIsTexture(B));

  TTexture T;
  std::string Why;
  ASSERT_TRUE(T.LoadFromFile("obj/a.png", Why)) << Why;
  const GLuint First = T.TexId;
  ASSERT_TRUE(T.LoadFromFile("obj/b.png", Why)) << Why;
  const GLuint Second = T.TexId;
  // If the old object were freed before the new one was made, OpenGL could hand out the same id
  // again and this check could fail.
  EXPECT_NE(Second, First);
  EXPECT_FALSE(glIsTexture(First));
  EXPECT_TRUE(glIsTexture(Second));
  GLint Bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
  EXPECT_EQ(GLuint(Bound), Second);  // the new one stays bound
  // A load that fails keeps the texture it had.
  EXPECT_FALSE(T.LoadFromFile("obj/missing.png", Why));
  // The old texture may be given up only once the new one has loaded.
  EXPECT_EQ(T.TexId, Second);
  EXPECT_TRUE(glIsTexture(Second));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
