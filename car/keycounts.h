// How far the number keys reach, for the controls, the scene files, the
// recordings and the help texts alike.
#pragma once

#include <cstdint>

// The digit keys 0 to 7 choose among at most this many skins.
constexpr int32_t SkinKeyCount = 8;
// F1 to F4 take the car to the scene's first four places.
constexpr int32_t PlaceKeyCount = 4;
