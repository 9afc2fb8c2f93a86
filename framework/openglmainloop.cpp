/*
 * Passes SDL events to replaceable handlers. Run enters the MainLoop of the derived class, which
 * calls ProcessEvents until Terminated is set, and both kinds of loop share DispatchEvent. The
 * real-time loop drains the queue and then draws, while the static loop sleeps until an event
 * arrives and handles one per pass.
 */
#include "framework/openglmainloop.h"

#include <utility>

TOpenGlGenericLoop::TOpenGlGenericLoop(TDrawEvent DrawHandler)
    : DrawHandler(std::move(DrawHandler)) {}

void TOpenGlGenericLoop::SetDrawHandler(TDrawEvent Handler) { DrawHandler = std::move(Handler); }
void TOpenGlGenericLoop::SetKeyDownHandler(TKeyEvent Handler) {
  KeyDownHandler = std::move(Handler);
}
void TOpenGlGenericLoop::SetKeyUpHandler(TKeyEvent Handler) { KeyUpHandler = std::move(Handler); }
void TOpenGlGenericLoop::SetMouseMoveHandler(TMouseMoveEvent Handler) {
  MouseMoveHandler = std::move(Handler);
}
void TOpenGlGenericLoop::SetMouseButtonDownHandler(TMouseButtonEvent Handler) {
  MouseButtonDownHandler = std::move(Handler);
}
void TOpenGlGenericLoop::SetMouseButtonUpHandler(TMouseButtonEvent Handler) {
  MouseButtonUpHandler = std::move(Handler);
}

void TOpenGlGenericLoop::Run() { MainLoop(); }

void TOpenGlGenericLoop::DispatchEvent(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_KEYDOWN:
      // Input handlers are optional: an empty std::function would throw when called, so the event
      // is dropped instead.
      if (KeyDownHandler) KeyDownHandler(Event.key);
      break;
    case SDL_KEYUP:
      if (KeyUpHandler) KeyUpHandler(Event.key);
      break;
    case SDL_MOUSEMOTION:
      if (MouseMoveHandler) MouseMoveHandler(Event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (MouseButtonDownHandler) MouseButtonDownHandler(Event.button);
      break;
    case SDL_MOUSEBUTTONUP:
      if (MouseButtonUpHandler) MouseButtonUpHandler(Event.button);
      break;
    case SDL_QUIT:
      // Only sets the flag; the loop ends when MainLoop next tests it.
      Terminated = true;
      break;
    case SDL_VIDEOEXPOSE:
      // Called without a test, unlike the input handlers, so a draw handler must be set.
      DrawHandler();
      break;
    default:  // resize, activation, joystick, window-manager and user events
      break;
  }
}

void TOpenGlRealTimeLoop::MainLoop() {
  // Lets the loop be run again, and also means that a Terminate made before Run has no effect
  // here.
  Terminated = false;
  while (!Terminated) ProcessEvents();
}

void TOpenGlRealTimeLoop::Terminate() { Terminated = true; }

void TOpenGlRealTimeLoop::ProcessEvents() {
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) DispatchEvent(Event);
  // Drawn after all waiting events, so the frame reflects the latest input. A pass that received
  // SDL_QUIT still draws once more.
  DrawHandler();
  SDL_Delay(10);
}

void TOpenGlStaticLoop::MainLoop() {
  Terminated = false;
  while (!Terminated) ProcessEvents();
}

// Goes through the queue so that a loop blocked in SDL_WaitEvent wakes up.
void TOpenGlStaticLoop::Terminate() {
  SDL_Event Event{};
  Event.type = SDL_QUIT;
  // SDL copies the event into its queue, so the local may go. Events queued earlier are handled
  // before the loop ends.
  SDL_PushEvent(&Event);
}

void TOpenGlStaticLoop::ProcessEvents() {
  SDL_Event Event;
  if (!SDL_WaitEvent(&Event)) return;
  DispatchEvent(Event);
}
