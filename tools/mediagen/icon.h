// The program's icon for desktop menus.
#pragma once

#include "tools/mediagen/pictures.h"

// A red car seen from the side over a soft shadow, on a transparent
// background, Size x Size pixels.
RgbaPicture MakeIcon(int Size);
