// Main loops that pump SDL events into the application's handlers.
#pragma once

#include <SDL/SDL.h>

#include <functional>

using TDrawEvent = std::function<void()>;
using TKeyEvent = std::function<void(SDL_KeyboardEvent)>;
using TMouseMoveEvent = std::function<void(SDL_MouseMotionEvent)>;
using TMouseButtonEvent = std::function<void(SDL_MouseButtonEvent)>;

class TOpenGlGenericLoop {
 public:
  explicit TOpenGlGenericLoop(TDrawEvent DrawHandler);
  virtual ~TOpenGlGenericLoop() = default;

  bool Terminated = false;
  TDrawEvent DrawHandler;
  TKeyEvent KeyDownHandler;
  TKeyEvent KeyUpHandler;
  TMouseMoveEvent MouseMoveHandler;
  TMouseButtonEvent MouseButtonDownHandler;
  TMouseButtonEvent MouseButtonUpHandler;

  void SetDrawHandler(TDrawEvent Handler);
  void SetKeyDownHandler(TKeyEvent Handler);
  void SetKeyUpHandler(TKeyEvent Handler);
  void SetMouseMoveHandler(TMouseMoveEvent Handler);
  void SetMouseButtonDownHandler(TMouseButtonEvent Handler);
  void SetMouseButtonUpHandler(TMouseButtonEvent Handler);

  // Runs the loop until it ends.
  void Run();

  virtual void MainLoop() = 0;
  virtual void Terminate() = 0;
  virtual void ProcessEvents() = 0;

 protected:
  // Hands one event to its handler, the same way in every loop.
  void DispatchEvent(const SDL_Event& Event);
};

// Polls the event queue and draws continuously, sleeping 10 ms a frame.
class TOpenGlRealTimeLoop : public TOpenGlGenericLoop {
 public:
  using TOpenGlGenericLoop::TOpenGlGenericLoop;
  void MainLoop() override;
  void Terminate() override;
  void ProcessEvents() override;
};

// Waits for events and draws only when the window must be repainted.
class TOpenGlStaticLoop : public TOpenGlGenericLoop {
 public:
  using TOpenGlGenericLoop::TOpenGlGenericLoop;
  void MainLoop() override;
  void Terminate() override;
  void ProcessEvents() override;
};
