/*
 * Tables of inputs and expected results pin down the plain float maths of interpolation, distance
 * and angles. The cases also fix the behaviour at the edges: factors outside 0 to 1, coincident
 * points, wrapped angles and input that is not finite.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/math3d.h"

namespace {

const float Pi = 3.14159265f;

}  // namespace

TEST(Math3d, LerpAndVectors) {
  const struct {
    float A, B, T, Result;
  } Cases[] = {{2, 4, 0, 2}, {2, 4, 1, 4}, {2, 4, 0.5f, 3}, {2, 4, 1.5f, 5}, {2, 4, -1, 0}, {-1, 1, 0.25f, -0.5f}};
  for (const auto& Case : Cases) EXPECT_FLOAT_EQ(Lerp(Case.A, Case.B, Case.T), Case.Result);
  const TVector V = LerpVector(MakeVector(0, 10, -2), MakeVector(4, 20, 2), 0.25f);
  EXPECT_FLOAT_EQ(V.X, 1);
  EXPECT_FLOAT_EQ(V.Y, 12.5f);
  EXPECT_FLOAT_EQ(V.Z, -1);
}

TEST(Math3d, DistanceAndAngle) {
  EXPECT_EQ(Distance2D(1.5f, -2, 1.5f, -2), 0);
  EXPECT_FLOAT_EQ(Distance2D(0, 0, 3, 4), 5);
  EXPECT_EQ(Distance2D(1, 7, -2, 3), Distance2D(-2, 3, 1, 7));

  // The angle runs from -Pi/2 up to 3 * Pi / 2, not from 0: (1, -1) gives -Pi/4, yet (0, -1) gives
  // 3 * Pi / 2. Coincident points give Pi/2.
  const struct {
    float X2, Y2, Angle;
  } Cases[] = {{1, 0, 0}, {0, 1, Pi / 2}, {-1, 0, Pi}, {0, -1, 3 * Pi / 2}, {0, 0, Pi / 2},
               {-1, -1, 5 * Pi / 4}, {1, -1, -Pi / 4}};
  for (const auto& Case : Cases)
    EXPECT_NEAR(Angle2D(0, 0, Case.X2, Case.Y2), Case.Angle, 1e-6) << Case.X2 << "," << Case.Y2;
  EXPECT_NEAR(Angle2D(5, 5, 6, 5), 0, 1e-6);
}

TEST(Math3d, AngleAgreement) {
  // The result is Pi minus twice the shortest turn between the angles. For 0.1 and 6.2 the
  // difference 6.1 wraps to 0.18318531, and opposite angles give -Pi.
  const struct {
    float A, B, Result;
  } Cases[] = {
      {0.1f, 0.1f + 2 * Pi, Pi},  {0, Pi, -Pi},        {0.1f, 6.2f, Pi - 2 * 0.18318531f},
      {0, Pi / 2, 0},              {-0.1f, 0.1f, Pi - 0.4f}, {-1e-9f, 0, Pi},
      {3 * Pi, 0, -Pi},            {-7 * Pi / 2, 0, 0}, {1.0f, 1.0f, Pi},
  };
  for (const auto& Case : Cases)
    EXPECT_NEAR(AngleAgreement(Case.A, Case.B), Case.Result, 2e-5) << Case.A << " " << Case.B;

  // Huge angles reduce in one step; NaN and infinities give NaN.
  const float Huge = AngleAgreement(1e30f, -3e25f);
  EXPECT_TRUE(Huge >= -Pi && Huge <= Pi);
  EXPECT_TRUE(std::isnan(AngleAgreement(NAN, 0)));
  EXPECT_TRUE(std::isnan(AngleAgreement(0, INFINITY)));
  EXPECT_TRUE(std::isnan(AngleAgreement(-INFINITY, 1)));
}
