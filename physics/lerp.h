// The scalar blend of the simulation's smoothing (the chase camera), below
// drawing so that logic without a window can use it.
#pragma once

// A + (B - A) * T, worked out in double and rounded to single once; T outside
// [0, 1] extrapolates.
inline float Lerp(float A, float B, float T) { return float(double(A) + (double(B) - A) * T); }
