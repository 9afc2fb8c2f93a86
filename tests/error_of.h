// The message of the TError that Action raises, or "" when it raises none.
#pragma once

#include <string>

#include "xml/convert.h"

template <typename F>
std::string ErrorOf(F Action) {
  try {
    Action();
  } catch (const TError& Error) {
    return Error.what();
  }
  return "";
}
