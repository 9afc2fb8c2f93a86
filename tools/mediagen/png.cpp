/*
 * Turns an in-memory picture into a complete PNG byte string. Both public overloads pass their
 * pixel buffer and channel count to one encoder, whose libpng write callback appends each chunk of
 * output to a string. Failures surface as std::runtime_error.
 */
#include "tools/mediagen/png.h"

#include <png.h>

#include <stdexcept>

namespace {

void Append(png_structp Png, png_bytep Data, png_size_t Length) {
  static_cast<std::string*>(png_get_io_ptr(Png))->append(reinterpret_cast<char*>(Data), Length);
}

// Not passed as null, because libpng would then use its stdio flush, which takes the io pointer
// for a FILE.
void Flush(png_structp) {}

// Channels bytes a pixel: 3 for RGB, 4 for RGBA.
std::string Encode(int Width, int Height, int Channels, const uint8_t* Pixels) {
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  if (!Info) {
    png_destroy_write_struct(&Png, nullptr);
    throw std::runtime_error("out of memory for the PNG writer");
  }
  std::string Out;
  // libpng errors, such as a zero width, jump back here; Out is declared earlier so the jump skips
  // no destructor.
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    throw std::runtime_error("PNG encoding failed");
  }
  png_set_write_fn(Png, &Out, Append, Flush);
  png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), 8,
               Channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fixed choices: no time stamp or text chunks are written.
  png_set_compression_level(Png, 9);
  png_set_compression_strategy(Png, 0);
  png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(Png, Info);
  for (int Y = 0; Y < Height; ++Y) {
    // Rows are packed without padding: at 256 RGB pixels, row 1 starts at byte 768.
    png_const_bytep Row = Pixels + size_t(Y) * size_t(Width) * size_t(Channels);
    png_write_row(Png, Row);
  }
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return Out;
}

}  // namespace

std::string EncodePng(const Picture& Image) {
  return Encode(Image.Width, Image.Height, 3, Image.Rgb.data());
}

std::string EncodePng(const RgbaPicture& Image) {
  return Encode(Image.Width, Image.Height, 4, Image.Rgba.data());
}
