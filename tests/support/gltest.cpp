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

std::unique_ptr<TScreen> OpenTestScreen(int Width, int Height) {
  for (int Try = 0; Try < 100; ++Try) {
    auto Screen = std::make_unique<TScreen>("car test", Width, Height, 16, false);
    if (Screen->Init()) return Screen;
    Screen.reset();
    SDL_Delay(20);
  }
  return nullptr;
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
