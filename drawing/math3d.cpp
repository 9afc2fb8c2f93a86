#include "drawing/math3d.h"

#include <algorithm>
#include <cmath>

namespace {

const double Pi = 3.14159265358979323846;
const float TwoPi = float(2 * Pi);

// Into [0, 2pi), as repeated adding or subtracting of 2pi would bring it,
// but in one step so that huge values end too.
float ReduceAngle(float A) {
  float R = std::fmod(A, TwoPi);
  if (R < 0) R += TwoPi;
  if (R >= TwoPi) R -= TwoPi;  // a tiny negative R rounds up to 2pi
  return R;
}

}  // namespace

TVector MakeVector(float X, float Y, float Z) { return TVector{X, Y, Z}; }

TVector LerpVector(const TVector& A, const TVector& B, float T) {
  return TVector{Lerp(A.X, B.X, T), Lerp(A.Y, B.Y, T), Lerp(A.Z, B.Z, T)};
}

float Distance2D(float X1, float Y1, float X2, float Y2) {
  const float DX = X1 - X2;
  const float DY = Y1 - Y2;
  return float(std::sqrt(double(DX) * DX + double(DY) * DY));
}

float Angle2D(float X1, float Y1, float X2, float Y2) {
  return float(std::atan2(double(X1) - X2, double(Y2) - Y1) + Pi / 2);
}

float AngleAgreement(float A, float B) {
  if (!std::isfinite(A) || !std::isfinite(B)) return std::nanf("");
  A = ReduceAngle(A);
  B = ReduceAngle(B);
  const float D1 = std::fabs(A - B);
  const float D2 = std::min(A, B) + TwoPi - std::max(A, B);
  return std::fabs(D1 - D2) - float(Pi);
}
