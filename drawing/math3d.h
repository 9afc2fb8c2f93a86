// Small stateless helpers for single-precision scalars, 3-vectors and
// plane angles (radians).
#pragma once

#include "media/types3d.h"
#include "physics/lerp.h"

TVector MakeVector(float X, float Y, float Z);
// Lerp (physics/lerp.h) per component.
TVector LerpVector(const TVector& A, const TVector& B, float T);
float Distance2D(float X1, float Y1, float X2, float Y2);
// Direction from point 1 to point 2, in (-pi/2, 3pi/2].
float Angle2D(float X1, float Y1, float X2, float Y2);
// pi - 2 * (the smaller angle between A and B): pi when they agree, -pi when
// opposite, 0 a quarter turn apart; NaN for NaN or infinite input.
float AngleAgreement(float A, float B);
