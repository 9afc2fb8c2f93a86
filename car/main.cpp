// The program entry: window, light, quadric, then the application object.
#include <SDL/SDL.h>
#include <ode/ode.h>

#include <cstdio>
#include <exception>

#include "car/car.h"
#include "drawing/drawworldunit.h"
#include "framework/screenunit.h"
#include "media/mediapreload.h"

namespace {

// Runs the program with the window open; the exit status.
int Run(TMediaPreload& Preload) {
  int Status = 0;
  SetUpLight();
  InitQuadric();
  try {
    // Destroyed before the quadric, ODE and the window it draws into.
    TProg Prog;
    Prog.MediaManager = std::make_unique<TFileMediaManager>(&Preload);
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
  int Status = 0;
  {
    // What start-up reads needs no window: it is read while the window
    // opens, and its errors still come where start-up asks for the file.
    TMediaPreload Preload({"chassis", "ruota", "test", "road", "loop"},
                          {"marmoblu", "car4", "ruota", "car0", "car1", "car2", "car3", "cassa", "text", "road"});
    // Gone before ODE and SDL close down.
    TScreen Screen("Zembrak by {Quorl}!", 800, 600, 16, false);
    if (Screen.Init()) {
      Status = Run(Preload);
    } else {
      std::fprintf(stderr, "Could not open the OpenGL window: %s\n", SDL_GetError());
      Status = 1;
    }
  }
  dCloseODE();
  SDL_Quit();  // also when SDL_Init itself failed half-way
  return Status;
}
