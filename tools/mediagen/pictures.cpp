#include "tools/mediagen/pictures.h"

#include <algorithm>
#include <cmath>

namespace {

const double Pi = 3.14159265358979323846;

struct Col {
  double R, G, B;
};
Col operator*(Col C, double K) { return {C.R * K, C.G * K, C.B * K}; }
Col operator+(Col A, Col B) { return {A.R + B.R, A.G + B.G, A.B + B.B}; }
Col Mix(Col A, Col B, double T) { return A * (1 - T) + B * T; }
Col Grey(double V) { return {V, V, V}; }

double Clamp01(double X) { return X < 0 ? 0 : X > 1 ? 1 : X; }
double SmoothStep(double A, double B, double X) {
  const double T = Clamp01((X - A) / (B - A));
  return T * T * (3 - 2 * T);
}
// Coverage of a shape at a pixel from its signed distance in pixels.
double Cover(double Distance) { return Clamp01(0.5 - Distance); }

class Canvas {
 public:
  Canvas(int W, int H, Col Fill) : W(W), H(H), Pixels(size_t(W) * size_t(H), Fill) {}
  Col& At(int X, int Y) { return Pixels[size_t(Y) * size_t(W) + size_t(X)]; }
  void Blend(int X, int Y, Col C, double A) {
    if (X < 0 || Y < 0 || X >= W || Y >= H || A <= 0) return;
    At(X, Y) = Mix(At(X, Y), C, Clamp01(A));
  }
  Picture Finish() const {
    Picture P;
    P.Width = W;
    P.Height = H;
    P.Rgb.reserve(Pixels.size() * 3);
    for (const Col& C : Pixels)
      for (double V : {C.R, C.G, C.B}) P.Rgb.push_back(uint8_t(std::lround(Clamp01(V) * 255)));
    return P;
  }
  const int W, H;

 private:
  std::vector<Col> Pixels;
};

uint32_t Hash(int32_t X, int32_t Y, uint32_t Seed) {
  uint32_t H = uint32_t(X) * 0x8da6b343u ^ uint32_t(Y) * 0xd8163841u ^ Seed * 0xcb1ab31fu;
  H ^= H >> 15;
  H *= 0x2c1b3c6du;
  H ^= H >> 12;
  H *= 0x297a2d39u;
  H ^= H >> 15;
  return H;
}
double Random01(int32_t X, int32_t Y, uint32_t Seed) { return Hash(X, Y, Seed) / 4294967296.0; }

// Value noise on a lattice of Period x Period cells over the unit square,
// repeating with period 1 in both directions.
double Noise(double U, double V, int Period, uint32_t Seed) {
  const double X = U * Period, Y = V * Period;
  const double FX = std::floor(X), FY = std::floor(Y);
  const int IX = int(FX), IY = int(FY);
  auto Wrap = [Period](int I) { return ((I % Period) + Period) % Period; };
  auto Fade = [](double T) { return T * T * T * (T * (T * 6 - 15) + 10); };
  const double TX = Fade(X - FX), TY = Fade(Y - FY);
  const double A = Random01(Wrap(IX), Wrap(IY), Seed), B = Random01(Wrap(IX + 1), Wrap(IY), Seed);
  const double C = Random01(Wrap(IX), Wrap(IY + 1), Seed);
  const double D = Random01(Wrap(IX + 1), Wrap(IY + 1), Seed);
  return (A + (B - A) * TX) * (1 - TY) + (C + (D - C) * TX) * TY;
}

// Sum of octaves of Noise, 0 .. 1, seamless over the unit square.
double Fbm(double U, double V, int Period, int Octaves, uint32_t Seed) {
  double Sum = 0, Weight = 0, Amp = 1;
  for (int I = 0; I < Octaves; ++I) {
    Sum += Amp * Noise(U, V, Period << I, Seed + uint32_t(I) * 101);
    Weight += Amp;
    Amp *= 0.5;
  }
  return Sum / Weight;
}

// Distance from a point to a segment.
double SegmentDistance(double PX, double PY, double AX, double AY, double BX, double BY) {
  const double DX = BX - AX, DY = BY - AY;
  const double T = Clamp01(((PX - AX) * DX + (PY - AY) * DY) / (DX * DX + DY * DY));
  return std::hypot(PX - AX - T * DX, PY - AY - T * DY);
}

// Signed distance (negative inside) of a glyph drawn with rounded square
// pixels; (X, Y) in glyph pixel units, 0 .. 5 by 0 .. 7.
double GlyphDistance(const char* Rows, double X, double Y) {
  double Best = 1e9;
  for (int R = 0; R < 7; ++R)
    for (int C = 0; C < 5; ++C) {
      if (Rows[R * 6 + C] != '#') continue;
      const double DX = std::max(std::fabs(X - C - 0.5) - 0.3, 0.0);
      const double DY = std::max(std::fabs(Y - R - 0.5) - 0.3, 0.0);
      Best = std::min(Best, std::hypot(DX, DY) - 0.25);
    }
  return Best;
}

const char* const Glyphs[95] = {
    "..... ..... ..... ..... ..... ..... .....", "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",
    ".#.#. .#.#. .#.#. ..... ..... ..... .....", ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",
    "..#.. .#### #.#.. .###. ..#.# ####. ..#..", "##... ##..# ...#. ..#.. .#... #..## ...##",
    ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#", "..#.. ..#.. .#... ..... ..... ..... .....",
    "...#. ..#.. .#... .#... .#... ..#.. ...#.", ".#... ..#.. ...#. ...#. ...#. ..#.. .#...",
    "..... ..#.. #.#.# .###. #.#.# ..#.. .....", "..... ..#.. ..#.. ##### ..#.. ..#.. .....",
    "..... ..... ..... ..... .##.. ..#.. .#...", "..... ..... ..... ##### ..... ..... .....",
    "..... ..... ..... ..... ..... .##.. .##..", "..... ....# ...#. ..#.. .#... #.... .....",
    ".###. #...# #..## #.#.# ##..# #...# .###.", "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    ".###. #...# ....# ...#. ..#.. .#... #####", "##### ...#. ..#.. ...#. ....# #...# .###.",
    "...#. ..##. .#.#. #..#. ##### ...#. ...#.", "##### #.... ####. ....# ....# #...# .###.",
    "..##. .#... #.... ####. #...# #...# .###.", "##### ....# ...#. ..#.. .#... .#... .#...",
    ".###. #...# #...# .###. #...# #...# .###.", ".###. #...# #...# .#### ....# ...#. .##..",
    "..... .##.. .##.. ..... .##.. .##.. .....", "..... .##.. .##.. ..... .##.. ..#.. .#...",
    "...#. ..#.. .#... #.... .#... ..#.. ...#.", "..... ..... ##### ..... ##### ..... .....",
    ".#... ..#.. ...#. ....# ...#. ..#.. .#...", ".###. #...# ....# ...#. ..#.. ..... ..#..",
    ".###. #...# ....# .##.# #.#.# #.#.# .###.", ".###. #...# #...# ##### #...# #...# #...#",
    "####. #...# #...# ####. #...# #...# ####.", ".###. #...# #.... #.... #.... #...# .###.",
    "###.. #..#. #...# #...# #...# #..#. ###..", "##### #.... #.... ####. #.... #.... #####",
    "##### #.... #.... ####. #.... #.... #....", ".###. #...# #.... #.### #...# #...# .####",
    "#...# #...# #...# ##### #...# #...# #...#", ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    "..### ...#. ...#. ...#. ...#. #..#. .##..", "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    "#.... #.... #.... #.... #.... #.... #####", "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    "#...# #...# ##..# #.#.# #..## #...# #...#", ".###. #...# #...# #...# #...# #...# .###.",
    "####. #...# #...# ####. #.... #.... #....", ".###. #...# #...# #...# #.#.# #..#. .##.#",
    "####. #...# #...# ####. #.#.. #..#. #...#", ".#### #.... #.... .###. ....# ....# ####.",
    "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..", "#...# #...# #...# #...# #...# #...# .###.",
    "#...# #...# #...# #...# #...# .#.#. ..#..", "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    "#...# #...# .#.#. ..#.. .#.#. #...# #...#", "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    "##### ....# ...#. ..#.. .#... #.... #####", ".###. .#... .#... .#... .#... .#... .###.",
    "..... #.... .#... ..#.. ...#. ....# .....", ".###. ...#. ...#. ...#. ...#. ...#. .###.",
    "..#.. .#.#. #...# ..... ..... ..... .....", "..... ..... ..... ..... ..... ..... #####",
    ".#... ..#.. ...#. ..... ..... ..... .....", "..... ..... .###. ....# .#### #...# .####",
    "#.... #.... #.##. ##..# #...# #...# ####.", "..... ..... .###. #.... #.... #...# .###.",
    "....# ....# .##.# #..## #...# #...# .####", "..... ..... .###. #...# ##### #.... .###.",
    "..##. .#..# .#... ###.. .#... .#... .#...", "..... .#### #...# #...# .#### ....# .###.",
    "#.... #.... #.##. ##..# #...# #...# #...#", "..#.. ..... .##.. ..#.. ..#.. ..#.. .###.",
    "...#. ..... ..##. ...#. ...#. #..#. .##..", "#.... #.... #..#. #.#.. ##... #.#.. #..#.",
    ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.", "..... ..... ##.#. #.#.# #.#.# #...# #...#",
    "..... ..... #.##. ##..# #...# #...# #...#", "..... ..... .###. #...# #...# #...# .###.",
    "..... ..... ####. #...# ####. #.... #....", "..... ..... .##.# #..## .#### ....# ....#",
    "..... ..... #.##. ##..# #.... #.... #....", "..... ..... .###. #.... .###. ....# ####.",
    ".#... .#... ###.. .#... .#... .#..# ..##.", "..... ..... #...# #...# #...# #..## .##.#",
    "..... ..... #...# #...# #...# .#.#. ..#..", "..... ..... #...# #...# #.#.# #.#.# .#.#.",
    "..... ..... #...# .#.#. ..#.. .#.#. #...#", "..... ..... #...# #...# .#### ....# .###.",
    "..... ..... ##### ...#. ..#.. .#... #####", "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.",
    "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..", ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#...",
    "..... ..... .#... #.#.# ...#. ..... .....",
};

// ---------------------------------------------------------------- car skins

struct Livery {
  Col Paint, Accent;
};
const Livery Liveries[8] = {
    {{0.80, 0.07, 0.05}, {0.97, 0.97, 0.95}}, {{0.07, 0.24, 0.82}, {0.97, 0.97, 0.95}},
    {{0.96, 0.78, 0.08}, {0.08, 0.08, 0.09}}, {{0.09, 0.58, 0.18}, {0.97, 0.97, 0.95}},
    {{0.99, 0.45, 0.04}, {0.08, 0.08, 0.09}}, {{0.48, 0.13, 0.70}, {0.97, 0.90, 0.20}},
    {{0.92, 0.92, 0.90}, {0.85, 0.08, 0.06}}, {{0.04, 0.60, 0.64}, {0.08, 0.08, 0.09}},
};

// Paints a digit in a roundel centred at (CX, CY); Scale converts a world
// offset (X to the right, Y down) into pixels in each direction.
void Roundel(Canvas& Img, double CX, double CY, double SX, double SY, double Radius, int Digit,
             const Livery& L) {
  const char* Rows = Glyph('0' + Digit);
  const Col Disc = Grey(0.96), Ink = Grey(0.06);
  const bool DarkAccent = L.Accent.R + L.Accent.G + L.Accent.B < 1.5;
  const Col Ring = DarkAccent ? Grey(0.2) : L.Accent;
  for (int Y = 0; Y < Img.H; ++Y)
    for (int X = 0; X < Img.W; ++X) {
      const double WX = (X + 0.5 - CX) / SX, WY = (Y + 0.5 - CY) / SY;
      const double R = std::hypot(WX, WY);
      if (R > Radius * 1.2) continue;
      const double PixelSize = 1 / std::min(SX, SY);
      Img.Blend(X, Y, Ring, Cover((R - Radius) / PixelSize));
      Img.Blend(X, Y, Disc, Cover((R - Radius * 0.86) / PixelSize));
      // The glyph fills 5 x 7 pixels scaled into the disc.
      const double G = Radius * 1.1 / 7;
      const double D = GlyphDistance(Rows, WX / G + 2.5, WY / G + 3.5) * G;
      Img.Blend(X, Y, Ink, Cover(D / PixelSize));
    }
}

}  // namespace

const char* Glyph(int Code) { return Code >= 32 && Code <= 126 ? Glyphs[Code - 32] : nullptr; }

Picture MakeCarSkin(int Digit) {
  const Livery& L = Liveries[Digit];
  const uint32_t Seed = 1000 + uint32_t(Digit);
  Canvas Img(256, 256, L.Paint);
  // Paint with a soft metallic flake everywhere.
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) {
      const double Flake = 0.96 + 0.06 * Random01(X, Y, Seed) + 0.05 * Fbm(X / 256.0, Y / 256.0, 8, 3, Seed);
      Img.At(X, Y) = L.Paint * Flake;
    }
  // Side panel: rows 0 .. 127 are the side from y = 0.5 (top) to -0.5,
  // columns run along the car (5 units).
  for (int Y = 0; Y < 128; ++Y) {
    const double WY = 0.5 - (Y + 0.5) / 128;
    const double Shade = 0.72 + 0.38 * SmoothStep(-0.5, 0.1, WY) +
                         0.22 * std::exp(-std::pow((WY - 0.02) / 0.05, 2));
    for (int X = 0; X < 256; ++X) {
      Col C = Img.At(X, Y) * Shade;
      const double WZ = (X + 0.5) / 256 * 5;
      // Accent stripe along the flank.
      const double Stripe = Cover((std::fabs(WY + 0.1) - 0.045) * 128);
      C = Mix(C, L.Accent * (0.8 + 0.25 * Shade), Stripe);
      // Door seams.
      const double Seam = std::min(std::fabs(WZ - 1.8), std::fabs(WZ - 3.2)) * 51.2;
      if (WY > -0.42) C = C * (1 - 0.45 * Cover(Seam - 0.6));
      // Dark sill along the bottom.
      C = Mix(C, Grey(0.08), SmoothStep(-0.40, -0.42, WY));
      Img.At(X, Y) = C;
    }
  }
  Roundel(Img, 128, 90, 51.2, 128, 0.25, Digit, L);
  // Top view: columns 0 .. 127 across the car (x = 1 - px / 64), rows
  // 128 .. 255 from the nose (z = 2.5) back to the tail.
  for (int Y = 128; Y < 256; ++Y)
    for (int X = 0; X < 128; ++X) {
      const double WX = 1 - (X + 0.5) / 64;
      Col C = Img.At(X, Y) * (1.05 - 0.15 * WX * WX);
      const double Stripe = Cover((std::fabs(std::fabs(WX) - 0.22) - 0.07) * 64);
      C = Mix(C, L.Accent * 0.95, Stripe);
      Img.At(X, Y) = C;
    }
  // Digits on the hood and the roof, read from behind the car.
  const double Hood = 128 + (2.5 - 1.62) * 25.6, Roof = 128 + (2.5 + 0.38) * 25.6;
  for (double CY : {Hood, Roof}) {
    Canvas Part(128, 256, Grey(0));
    for (int Y = 128; Y < 256; ++Y)
      for (int X = 0; X < 128; ++X) Part.At(X, Y) = Img.At(X, Y);
    Roundel(Part, 64, CY, 64, 25.6, 0.42, Digit, L);
    for (int Y = 128; Y < 256; ++Y)
      for (int X = 0; X < 128; ++X) Img.At(X, Y) = Part.At(X, Y);
  }
  // Glass: side windows (with the middle pillar) and the screens; the
  // frames are the body colour.
  for (int Y = 128; Y < 192; ++Y)
    for (int X = 128; X < 256; ++X) {
      const bool Side = X < 192;
      const double U = ((X - (Side ? 128 : 192)) + 0.5) / 64, V = (Y - 128 + 0.5) / 64;
      const double Sky = 0.3 * (1 - V) + 0.08 * Fbm(U, V, 4, 3, Seed + 7);
      const double Glint = 0.35 * Cover((std::fabs(U * 0.8 + V - 0.75) - 0.05) * 64) +
                           0.15 * Cover((std::fabs(U * 0.8 + V - 0.95) - 0.025) * 64);
      Col Glass = Col{0.06, 0.09, 0.14} + Col{0.25, 0.32, 0.42} * Sky + Grey(Glint);
      const double Frame = Side ? std::min({U, 1 - U, V, 0.74 - V}) : std::min({U, 1 - U, V, 1 - V});
      double Paint = Cover(Frame * 64 - 3);
      if (Side) Paint = std::max(Paint, Cover((std::fabs(U - 0.5) - 0.035) * 64));
      Img.At(X, Y) = Mix(Glass, Img.At(X, Y) * 0.8, Paint);
      if (Side && V > 0.74) Img.At(X, Y) = Grey(0.07);  // the underside samples here
    }
  // Front face: rows 192 .. 255 from y = 0.5 down to -0.5, x from -1 to 1.
  for (int Y = 192; Y < 256; ++Y)
    for (int X = 128; X < 256; ++X) {
      const bool Front = X < 192;
      const double WX = ((X - (Front ? 128 : 192)) + 0.5) / 32 - 1;
      const double WY = 0.5 - (Y - 192 + 0.5) / 64;
      Col C = Img.At(X, Y) * 0.85;
      const double Mid = Front ? -0.19 : -0.14;
      const double LampX = std::fabs(WX) - 0.64, LampY = WY - Mid;
      const double Lamp = std::hypot(LampX / 1.6, LampY) - 0.055;
      if (Front) {
        const double Grille = std::max(std::fabs(WX) - 0.38, std::fabs(WY - Mid) - 0.06);
        const double Bars = 0.5 + 0.5 * std::cos(WY * 2 * Pi / 0.03);
        C = Mix(C, Grey(0.05 + 0.35 * Bars), Cover(Grille * 64));
        C = Mix(C, Col{1.0, 0.98, 0.85}, Cover(Lamp * 64));
      } else {
        C = Mix(C, Col{0.85, 0.03, 0.02} + Grey(0.15 * Cover((Lamp + 0.03) * 64)), Cover(Lamp * 64));
        const double Plate = std::max(std::fabs(WX) - 0.2, std::fabs(WY - Mid) - 0.06);
        C = Mix(C, Grey(0.95), Cover(Plate * 64));
        const double G = 0.09 / 7;
        const double D = GlyphDistance(Glyph('0' + Digit), WX / G + 2.5, -(WY - Mid) / G + 3.5) * G;
        C = Mix(C, Grey(0.05), Cover(D * 64 + 0.2));
      }
      Img.At(X, Y) = C;
    }
  return Img.Finish();
}

Picture MakeWheelPicture() {
  Canvas Img(512, 256, Grey(0.1));
  const uint32_t Seed = 77;
  // Left half: the wheel face on, 122.88 pixels per unit of radius.
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) {
      const double DX = (X + 0.5 - 128) / 122.88, DY = (Y + 0.5 - 128) / 122.88;
      const double R = std::hypot(DX, DY), A = std::atan2(DY, DX);
      const double Px = 1 / 122.88;
      const double Rubber = 0.09 + 0.04 * Fbm(X / 256.0, Y / 256.0, 16, 3, Seed);
      Col C = Grey(Rubber + 0.05 * std::exp(-std::pow((R - 0.78) / 0.06, 2)));
      // Metal: a brushed look that brightens towards the upper left.
      const double Sheen = 0.55 + 0.3 * std::cos(A + 2.3) + 0.05 * Noise(R * 4, A / (2 * Pi), 24, Seed);
      const Col Metal = Col{0.78, 0.80, 0.84} * Sheen;
      C = Mix(C, Metal * 1.1, Cover((std::fabs(R - 0.585) - 0.035) / Px));  // rim lip
      // Five spokes over a dark well.
      double Spoke = 1e9;
      for (int K = 0; K < 5; ++K) {
        const double SA = 2 * Pi * K / 5 + 0.3;
        Spoke = std::min(Spoke, SegmentDistance(DX, DY, 0.1 * std::cos(SA), 0.1 * std::sin(SA),
                                                0.56 * std::cos(SA), 0.56 * std::sin(SA)) -
                                    0.05 - 0.035 * (0.56 - R));
      }
      const double Well = R - 0.55;
      C = Mix(C, Grey(0.06 + 0.05 * Clamp01(R / 0.55)), Cover(Well / Px));
      C = Mix(C, Metal, Cover(Spoke / Px));
      C = Mix(C, Grey(0.02), Cover((Spoke + 0.008) / Px) * (1 - Cover(Spoke / Px)));
      // Hub with five nuts and a cap.
      C = Mix(C, Metal * 1.05, Cover((R - 0.17) / Px));
      for (int K = 0; K < 5; ++K) {
        const double NA = 2 * Pi * K / 5 + 0.3 + Pi / 5;
        const double N = std::hypot(DX - 0.11 * std::cos(NA), DY - 0.11 * std::sin(NA)) - 0.022;
        C = Mix(C, Grey(0.25), Cover(N / Px));
      }
      C = Mix(C, Metal * 0.75, Cover((R - 0.06) / Px));
      Img.At(X, Y) = C;
    }
  // Right half: the tread, across from u = 0.5 to 1, repeating along v.
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 256; X < 512; ++X) {
      const double U = (X - 256 + 0.5) / 256, V = (Y + 0.5) / 256;
      const double Base = 0.11 + 0.04 * Fbm(U, V, 16, 3, Seed + 1);
      Col C = Grey(Base);
      const double Across = std::fabs(U - 0.5);
      if (Across < 0.38) {
        // Chevron blocks between grooves.
        const double Phase = std::fmod(V * 16 + Across * 3 + 16, 1.0);
        const double Groove = std::min(Phase, 1 - Phase) * 16;  // in units of 1/256
        double Dark = Cover((0.9 - Groove) * 4) * SmoothStep(0.02, 0.05, Across);
        Dark = std::max(Dark, Cover((std::fabs(Across - 0.19) - 0.012) * 256));
        C = Mix(C, Grey(0.03), Dark);
      } else {
        C = C * (0.85 + 0.3 * SmoothStep(0.5, 0.4, Across));
      }
      Img.At(X, Y) = C;
    }
  return Img.Finish();
}

Picture MakeCrate() {
  Canvas Img(256, 256, Grey(0));
  const uint32_t Seed = 31;
  const double Border = 30;
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) {
      const double PX = X + 0.5, PY = Y + 0.5;
      const double Edge = std::min({PX, 256 - PX, PY, 256 - PY});
      // Which board: the frame, the brace, or one of four planks.
      double Along, Across, Width, Dist;
      int Board;
      const double Brace = std::fabs(PX - PY) / std::sqrt(2.0);
      if (Edge < Border) {
        const bool Horizontal = std::min(PY, 256 - PY) < Border && std::min(PY, 256 - PY) <= std::min(PX, 256 - PX);
        Along = Horizontal ? PX : PY;
        Across = Horizontal ? (PY < 128 ? PY : 256 - PY) : (PX < 128 ? PX : 256 - PX);
        Width = Border;
        Dist = std::min(Across, Border - Across);
        Board = Horizontal ? (PY < 128 ? 0 : 1) : (PX < 128 ? 2 : 3);
        // Mitred joins at the corners.
        Dist = std::min(Dist, std::fabs(std::min(PX, 256 - PX) - std::min(PY, 256 - PY)) / std::sqrt(2.0));
      } else if (Brace < 16) {
        Along = (PX + PY) / std::sqrt(2.0);
        Across = PX - PY;
        Width = 32;
        Dist = 16 - Brace;
        Board = 4;
      } else {
        const double Inner = (PY - Border) / (256 - 2 * Border) * 4;
        Board = 5 + int(Inner);
        Along = PX;
        Across = (Inner - std::floor(Inner)) * (256 - 2 * Border) / 4;
        Width = (256 - 2 * Border) / 4;
        Dist = std::min(Across, Width - Across);
        Dist = std::min(Dist, Edge - Border);
        Dist = std::min(Dist, Brace - 16);
      }
      (void)Width;
      const uint32_t BSeed = Seed + uint32_t(Board) * 13;
      const double Tone = 0.85 + 0.3 * Random01(Board, 0, Seed);
      const double Turb = Fbm(Along / 256, Across / 64, 4, 4, BSeed);
      const double Grain = 0.5 + 0.5 * std::sin(Across * 0.9 + Turb * 14 + Along * 0.01);
      Col Wood = Mix(Col{0.55, 0.36, 0.18}, Col{0.78, 0.58, 0.34}, Grain * 0.6 + 0.4 * Turb) * Tone;
      Wood = Wood * (0.92 + 0.12 * Random01(X, Y, BSeed));
      // Bevel and gaps between boards.
      Wood = Wood * (0.55 + 0.45 * SmoothStep(0, 4, Dist));
      if (Dist < 1.2) Wood = Wood * 0.25;
      // Nails near the frame corners.
      for (double NX : {15.0, 241.0})
        for (double NY : {15.0, 241.0, 128.0}) {
          const double D = std::hypot(PX - NX, PY - NY) - 3;
          Wood = Mix(Wood, Grey(0.2 + 0.25 * Clamp01((NY - PY + NX - PX) / 6 + 0.5)), Cover(D));
        }
      Img.At(X, Y) = Wood;
    }
  // The ball is drawn with this texture at the corner coordinate (0, 1),
  // where linear filtering blends the four corner texels: keep them wood, not
  // the dark gap of the frame's edge, so the ball looks wooden too.
  for (int Y : {0, 255})
    for (int X : {0, 255}) Img.At(X, Y) = Col{0.66, 0.46, 0.25};
  return Img.Finish();
}

Picture MakeBlueMarble() {
  Canvas Img(256, 256, Grey(0));
  const uint32_t Seed = 5;
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) {
      const double U = (X + 0.5) / 256, V = (Y + 0.5) / 256;
      const double T = Fbm(U, V, 4, 5, Seed);
      const double T2 = Fbm(U, V, 8, 4, Seed + 50);
      // Whole numbers of waves across the tile keep it seamless.
      const double Vein = std::pow(1 - std::fabs(std::sin(2 * Pi * (U + 2 * V) + 9 * T)), 9);
      const double Fine = std::pow(1 - std::fabs(std::sin(2 * Pi * (3 * U - V) + 12 * T2)), 24);
      // Only fine clouding: broad light and dark patches would show the
      // tiling across the floor.
      const double Cloud = Fbm(U, V, 8, 3, Seed + 9);
      Col C = Mix(Col{0.05, 0.13, 0.38}, Col{0.13, 0.29, 0.60}, SmoothStep(0.2, 0.8, Cloud));
      C = Mix(C, Col{0.66, 0.78, 0.94}, Vein * 0.7);
      C = Mix(C, Col{0.50, 0.64, 0.88}, Fine * 0.4);
      C = C * (0.94 + 0.1 * Random01(X, Y, Seed));
      Img.At(X, Y) = C;
    }
  return Img.Finish();
}

Picture MakeTrack() {
  Canvas Img(256, 256, Grey(0));
  const uint32_t Seed = 61;
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) {
      const double U = (X + 0.5) / 256, V = (Y + 0.5) / 256;
      // 32 pixels per unit both ways: the floor is 8 wide, 8 per repeat.
      const double Grit = Fbm(U, V, 16, 4, Seed);
      Col C = Col{0.20, 0.23, 0.30} * (0.8 + 0.4 * Grit) * (0.93 + 0.12 * Random01(X, Y, Seed));
      const double Across = std::fabs(U - 0.5) * 256;  // pixels from the middle
      // Chevrons pointing the way (towards growing v).
      for (int K = 0; K < 2; ++K) {
        const double Apex = 80 + 128 * K;
        const double D = std::fabs((Y + 0.5) - Apex + Across * 0.6) - 7;
        const double Inside = Across < 60 ? 1 : 0;
        C = Mix(C, Col{1.0, 0.78, 0.1}, Cover(D) * Inside * Cover(Across - 60));
      }
      // White edge lines, then red and white kerbs (also the walls' band).
      C = Mix(C, Grey(0.95), Cover(std::fabs(Across - 104) - 2.5));
      if (Across > 113) {
        const bool Red = int(std::floor(V * 8)) % 2 == 0;
        const double Bevel = 0.8 + 0.2 * SmoothStep(113, 118, Across);
        C = (Red ? Col{0.85, 0.07, 0.05} : Grey(0.95)) * Bevel * (0.9 + 0.1 * Grit);
      }
      Img.At(X, Y) = C;
    }
  return Img.Finish();
}

// Mirrored about the middle column: asphalt across the middle half (the
// deck, 8 units), then the banks' kerb band, then grass for the slopes
// behind the banks and the verges; v runs 10 units along the road.
Picture MakeRoadPicture() {
  Canvas Img(256, 256, Grey(0));
  const uint32_t Seed = 91;
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) {
      const double U = (X + 0.5) / 256, V = (Y + 0.5) / 256;
      const double Across = std::fabs(U - 0.5) * 256;  // pixels from the middle
      const double Patch = Fbm(U, V, 4, 4, Seed);
      Col C{};
      if (Across < 64) {
        // 16 pixels a unit across, 25.6 along.
        const double Stone = Random01(X, Y, Seed);
        double G = 0.26 + 0.1 * Patch + 0.08 * (Stone - 0.5);
        if (Stone > 0.97) G += 0.12;
        // Darker bands where the wheels run, 1.6 off the middle.
        const double Lane = std::fabs(Across / 16 - 1.6);
        G *= 1 - 0.1 * std::exp(-std::pow(Lane / 0.35, 2));
        C = Grey(G) + Col{0.0, 0.0, 0.015};
        const double Paint = 0.85 + 0.1 * Patch;
        C = Mix(C, Grey(Paint), Cover(std::fabs(Across - 57) - 2.5));
        const bool Dash = V < 0.5;
        const double DashEnds = std::min(std::fabs(V * 256 - 0), std::fabs(V * 256 - 128));
        if (Dash || DashEnds < 1) C = Mix(C, Col{0.95, 0.80, 0.20} * Paint, Cover(Across - 2.5));
        // Darkening where the deck meets the bank.
        C = C * (0.85 + 0.15 * SmoothStep(64, 61, Across));
      } else if (Across < 88) {
        const bool Red = int(std::floor(V * 8)) % 2 == 0;
        const double Bevel = 0.85 + 0.15 * SmoothStep(64, 70, Across);
        C = (Red ? Col{0.8, 0.08, 0.06} : Grey(0.92)) * Bevel * (0.9 + 0.1 * Patch);
      } else {
        // Grass, its noise in units along the ground: 40 pixels cover the
        // 11 across a verge and the slope before it, 256 the 10 along.
        const double GU = (128 - Across) / 40 * 11 / 10, GV = V;
        const double Tufts = Fbm(GU, GV, 16, 3, Seed + 7);
        const double Blades = Random01(X, Y, Seed + 3);
        Col Grass = Mix(Col{0.16, 0.33, 0.10}, Col{0.30, 0.48, 0.16}, SmoothStep(0.3, 0.7, Tufts));
        Grass = Grass * (0.88 + 0.2 * Blades);
        C = Mix(Grass, Col{0.36, 0.33, 0.22}, 0.5 * SmoothStep(92, 88, Across));
      }
      Img.At(X, Y) = C;
    }
  return Img.Finish();
}

// The land beyond the floor, 32 units a repeat: soft tufts and bare
// patches seamless over the tile, no strong detail finer than a few pixels,
// which would only shimmer when the land is seen from far away, and no
// broad contrast, which would show the repeats as a grid.
Picture MakeGrass() {
  Canvas Img(256, 256, Grey(0));
  const uint32_t Seed = 71;
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) {
      const double U = (X + 0.5) / 256, V = (Y + 0.5) / 256;
      const double Tufts = Fbm(U, V, 8, 4, Seed);
      const double Bare = Fbm(U, V, 4, 3, Seed + 20);
      Col C = Mix(Col{0.20, 0.37, 0.12}, Col{0.28, 0.46, 0.15}, SmoothStep(0.25, 0.75, Tufts));
      C = Mix(C, Col{0.38, 0.40, 0.21}, 0.35 * SmoothStep(0.6, 0.75, Bare));
      Img.At(X, Y) = C * (0.94 + 0.08 * Random01(X, Y, Seed));
    }
  return Img.Finish();
}

// Barrier stripes at 45 degrees, orange-red and white, bold enough to read
// from far away against the sky, the road and the floor. Both sides are
// whole numbers of stripe periods, so the stripes meet across every edge.
Picture MakeGatePicture() {
  const int Period = 32;
  Canvas Img(128, 64, Grey(0));
  const uint32_t Seed = 43;
  for (int Y = 0; Y < Img.H; ++Y)
    for (int X = 0; X < Img.W; ++X) {
      // Distance in pixels across the stripes from the nearest red one: each
      // is half a period wide, centred where a pixel centre's x + y is a
      // quarter of one.
      const double Along = std::remainder(X + Y + 1.0 - Period / 4.0, Period);
      const double Red = (std::fabs(Along) - Period / 4.0) / std::sqrt(2.0);
      const Col C = Mix(Grey(0.95), Col{0.93, 0.22, 0.04}, Cover(Red));
      Img.At(X, Y) = C * (0.95 + 0.05 * Random01(X, Y, Seed));
    }
  return Img.Finish();
}

Picture MakeFont() {
  Canvas Img(128, 128, Grey(0));
  for (int Code = 32; Code <= 126; ++Code) {
    const int K = Code - 32, CellX = (K % 16) * 6, CellY = (K / 16) * 8;
    const char* Rows = Glyph(Code);
    for (int R = 0; R < 7; ++R)
      for (int C = 0; C < 5; ++C)
        if (Rows[R * 6 + C] == '#') Img.At(CellX + C, CellY + R) = Grey(1);
  }
  return Img.Finish();
}

namespace {

// The glyphs that reach below the baseline, in nine rows: the seven of
// Glyph and two under them.
const struct {
  char Code;
  const char* Rows;
} Descenders[] = {
    {',', "..... ..... ..... ..... ..... .##.. .##.. ..#.. .#..."},
    {';', "..... ..... .##.. .##.. ..... .##.. .##.. ..#.. .#..."},
    {'_', "..... ..... ..... ..... ..... ..... ..... ..... #####"},
    {'g', "..... ..... .#### #...# #...# #...# .#### ....# .###."},
    {'j', "...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##.."},
    {'p', "..... ..... ####. #...# #...# #...# ####. #.... #...."},
    {'q', "..... ..... .#### #...# #...# #...# .#### ....# ....#"},
    {'y', "..... ..... #...# #...# #...# #...# .#### ....# .###."},
};

}  // namespace

Picture MakeHudFont() {
  // Cells of 8 x 16 for glyphs of 6 x 10: black all round each glyph's
  // quad, so that no sampling of one can reach a neighbour's pixels.
  Canvas Img(128, 128, Grey(0));
  for (int Code = 32; Code <= 126; ++Code) {
    const int K = Code - 32, CellX = (K % 16) * 8, CellY = (K / 16) * 16;
    const char* Rows = Glyph(Code);
    int Height = 7;
    for (const auto& D : Descenders)
      if (D.Code == Code) Rows = D.Rows, Height = 9;
    for (int R = 0; R < Height; ++R)
      for (int C = 0; C < 5; ++C)
        if (Rows[R * 6 + C] == '#') Img.At(CellX + C, CellY + R) = Grey(1);
  }
  return Img.Finish();
}
