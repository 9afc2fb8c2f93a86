// The program entry: window, light, quadric, then the application object.
#include <SDL/SDL.h>
#include <ode/ode.h>

#include <cstdio>
#include <exception>

#include "car/car.h"
#include "drawing/drawworldunit.h"
#include "framework/screenunit.h"

namespace {

// Runs the program with the window open; the exit status.
int Run() {
  int Status = 0;
  SetUpLight();
  InitQuadric();
  try {
    // Destroyed before the quadric, ODE and the window it draws into.
    TProg Prog;
    Prog.Start();
  } catch (const std::exception& Error) {
    // A media file that cannot be read ends start-up: say which and why.
    std::fprintf(stderr, "%s\n", Error.what());
    Status = 1;
  }
  FreeQuadric();
  return Status;
}

}  // namespace

int main() {
  dInitODE2(0);
  SilenceOdeMessages();
  int Status = 0;
  {
    // Gone before ODE and SDL close down.
    TScreen Screen("Zembrak by {Quorl}!", 800, 600, 16, false);
    if (Screen.Init()) {
      Status = Run();
    } else {
      std::fprintf(stderr, "Could not open the OpenGL window: %s\n", SDL_GetError());
      Status = 1;
    }
  }
  dCloseODE();
  SDL_Quit();  // also when SDL_Init itself failed half-way
  return Status;
}
