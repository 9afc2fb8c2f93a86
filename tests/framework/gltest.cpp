/*
 * Opens an X display, retrying for up to five seconds, and closes it on destruction if it opened.
 */
#include "tests/framework/gltest.h"

#include <X11/Xlib.h>

#include <chrono>

TDisplayKeeper::TDisplayKeeper() {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(Display = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < Deadline) {
  }
}

TDisplayKeeper::~TDisplayKeeper() {
  if (Display) XCloseDisplay(static_cast<::Display*>(Display));
}
