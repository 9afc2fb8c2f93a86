// PNG encoding with fixed settings, so equal pictures give equal bytes.
#pragma once

#include <string>

#include "tools/mediagen/pictures.h"

std::string EncodePng(const Picture& Image);
std::string EncodePng(const RgbaPicture& Image);
