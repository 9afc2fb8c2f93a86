/*
 * Holds an X connection open and adjusts the SDL window's X attributes, which needs a video mode
 * to be set first.
 */
#include "tests/support/gltest.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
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

bool KeepWindowContents() {
  SDL_SysWMinfo Info;
  // SDL wants the version filled in before it will answer.
  SDL_VERSION(&Info.version);
  if (SDL_GetWMInfo(&Info) <= 0 || Info.subsystem != SDL_SYSWM_X11) return false;
  Info.info.x11.lock_func();
  XSetWindowAttributes Attributes;
  Attributes.backing_store = Always;
  for (Window W : {Info.info.x11.wmwindow, Info.info.x11.window})
    XChangeWindowAttributes(Info.info.x11.display, W, CWBackingStore, &Attributes);
  // The round trip makes the server handle the requests; the pump then takes in the events that
  // have arrived.
  XSync(Info.info.x11.display, False);
  Info.info.x11.unlock_func();
  SDL_PumpEvents();
  return true;
}
