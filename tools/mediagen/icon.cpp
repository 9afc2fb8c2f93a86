#include "tools/mediagen/icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Premultiplied colour: what a shape adds, and how much it covers.
struct Paint {
  double R = 0, G = 0, B = 0, A = 0;
};

// Paints Top with coverage Cover over Under.
Paint Over(Paint Under, Paint Top, double Cover) {
  const double K = Top.A * Cover;
  return {Top.R * K + Under.R * (1 - K), Top.G * K + Under.G * (1 - K),
          Top.B * K + Under.B * (1 - K), K + Under.A * (1 - K)};
}

Paint Rgb(int R, int G, int B, double A = 1) { return {R / 255.0, G / 255.0, B / 255.0, A}; }

// Signed distances in icon units (the icon is 1 x 1, y down); negative inside.
double Circle(double X, double Y, double Cx, double Cy, double Radius) {
  return std::hypot(X - Cx, Y - Cy) - Radius;
}
double RoundedBox(double X, double Y, double X0, double Y0, double X1, double Y1, double Radius) {
  const double Qx = std::abs(X - (X0 + X1) / 2) - ((X1 - X0) / 2 - Radius);
  const double Qy = std::abs(Y - (Y0 + Y1) / 2) - ((Y1 - Y0) / 2 - Radius);
  return std::hypot(std::max(Qx, 0.0), std::max(Qy, 0.0)) + std::min(std::max(Qx, Qy), 0.0) -
         Radius;
}
// A convex polygon given clockwise on screen (y down); the distance is that
// of the farthest edge line, exact enough for a shape edge.
double Convex(double X, double Y, const std::vector<std::pair<double, double>>& Corners) {
  double D = -1e9;
  for (size_t I = 0; I < Corners.size(); ++I) {
    const auto [Ax, Ay] = Corners[I];
    const auto [Bx, By] = Corners[(I + 1) % Corners.size()];
    const double Length = std::hypot(Bx - Ax, By - Ay);
    D = std::max(D, ((X - Ax) * (By - Ay) - (Y - Ay) * (Bx - Ax)) / Length);
  }
  return D;
}

// The icon at one point, back to front.
Paint At(double X, double Y, double Pixel) {
  const auto Cover = [Pixel](double Distance) {
    return std::clamp(0.5 - Distance / Pixel, 0.0, 1.0);
  };
  const Paint Body = Rgb(206, 38, 32), Glass = Rgb(168, 212, 238), Tyre = Rgb(34, 34, 40),
              Hub = Rgb(196, 196, 202), Lamp = Rgb(255, 214, 90), Stripe = Rgb(250, 250, 250);
  Paint P;
  // The shadow fades towards its rim.
  const double Shadow = std::hypot((X - 0.5) / 0.44, (Y - 0.82) / 0.06);
  P = Over(P, Rgb(0, 0, 0, 0.35), std::clamp(1.2 - Shadow * 1.2, 0.0, 1.0));
  P = Over(P, Body, Cover(Convex(X, Y, {{0.25, 0.48}, {0.36, 0.25}, {0.64, 0.25}, {0.79, 0.48}})));
  P = Over(P, Glass,
           Cover(Convex(X, Y, {{0.31, 0.46}, {0.39, 0.30}, {0.485, 0.30}, {0.485, 0.46}})));
  P = Over(P, Glass,
           Cover(Convex(X, Y, {{0.525, 0.46}, {0.525, 0.30}, {0.62, 0.30}, {0.725, 0.46}})));
  P = Over(P, Body, Cover(RoundedBox(X, Y, 0.06, 0.45, 0.94, 0.72, 0.08)));
  P = Over(P, Stripe, Cover(RoundedBox(X, Y, 0.10, 0.555, 0.90, 0.585, 0.01)));
  P = Over(P, Lamp, Cover(Circle(X, Y, 0.895, 0.51, 0.028)));
  for (double Wheel : {0.27, 0.73}) {
    P = Over(P, Tyre, Cover(Circle(X, Y, Wheel, 0.72, 0.115)));
    P = Over(P, Hub, Cover(Circle(X, Y, Wheel, 0.72, 0.05)));
  }
  return P;
}

}  // namespace

RgbaPicture MakeIcon(int Size) {
  RgbaPicture Icon;
  Icon.Width = Icon.Height = Size;
  Icon.Rgba.reserve(size_t(Size) * size_t(Size) * 4);
  // Four by four samples per pixel smooth the edges the distances leave.
  const int Samples = 4;
  const double Pixel = 1.0 / Size;
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) {
      Paint Sum;
      for (int Sy = 0; Sy < Samples; ++Sy)
        for (int Sx = 0; Sx < Samples; ++Sx) {
          const Paint S = At((X + (Sx + 0.5) / Samples) * Pixel, (Y + (Sy + 0.5) / Samples) * Pixel,
                             Pixel / Samples);
          Sum = {Sum.R + S.R, Sum.G + S.G, Sum.B + S.B, Sum.A + S.A};
        }
      const double N = Samples * Samples, A = Sum.A / N;
      // Stored unpremultiplied, as PNG wants.
      for (double V : {Sum.R, Sum.G, Sum.B})
        Icon.Rgba.push_back(
            uint8_t(std::lround(A > 0 ? std::clamp(V / N / A, 0.0, 1.0) * 255 : 0)));
      Icon.Rgba.push_back(uint8_t(std::lround(A * 255)));
    }
  return Icon;
}
