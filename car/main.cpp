// The program entry: window, light, quadric, then the application object.
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <ode/ode.h>

#include <cstdio>
#include <exception>

#include "car/car.h"
#include "drawing/drawworldunit.h"
#include "framework/screenunit.h"

namespace {

// Given while the model-view matrix is the identity, so the light keeps its
// place relative to the camera.
void SetUpLight() {
  const GLfloat Ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  const GLfloat Diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const GLfloat Position[4] = {-5.0f, 20.0f, -1.0f, 1.0f};
  glLightfv(GL_LIGHT1, GL_AMBIENT, Ambient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, Diffuse);
  glLightfv(GL_LIGHT1, GL_POSITION, Position);
  glEnable(GL_LIGHT1);
  glEnable(GL_LIGHTING);
}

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
  int Status = 0;
  {
    // The screen closes the window and shuts SDL down when it goes.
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
