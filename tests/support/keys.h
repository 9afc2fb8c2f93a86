// Key events as SDL delivers them to the handlers.
#pragma once

#include <SDL/SDL.h>

// A press (Down) or a release of Key.
inline SDL_KeyboardEvent KeyEvent(SDLKey Key, bool Down) {
  SDL_KeyboardEvent Event{};
  Event.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
  Event.state = Down ? SDL_PRESSED : SDL_RELEASED;
  Event.keysym.sym = Key;
  return Event;
}
