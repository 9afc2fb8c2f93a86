// The least a program can do to show a frame in the window car opens: SDL
// video, the same 800 x 600 16-bit OpenGL mode and title, one clear, one
// swap. The yardstick for car's time from exec to its first frame.
#include <GL/gl.h>
#include <SDL/SDL.h>

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_WM_SetCaption("Zembrak by {Quorl}!", nullptr);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!SDL_SetVideoMode(800, 600, 16, SDL_OPENGL)) return 1;
  glClearColor(0.1f, 0.5f, 0.9f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SDL_GL_SwapBuffers();
  SDL_Delay(100);
  SDL_Quit();
  return 0;
}
