#include "framework/screenunit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <utility>

TScreen::TScreen(std::string Caption, int32_t Width, int32_t Height, int32_t Bpp,
                 bool FullScreen)
    : Caption(std::move(Caption)), Width(Width), Height(Height), Bpp(Bpp),
      FullScreen(FullScreen) {}

bool TScreen::Init() {
  if (!InitSDL()) return false;
  InitGL();
  Resize(Width, Height);
  return true;
}

namespace {

bool StartVideo() {
  // Without a display SDL would fall back to a console driver that takes
  // over the terminal; x11 is the only driver here that can do OpenGL.
  // An empty setting counts as none: SDL would match no driver by it.
  const char* Driver = std::getenv("SDL_VIDEODRIVER");
  if (!Driver || !*Driver) setenv("SDL_VIDEODRIVER", "x11", 1);
  // Once started, SDL_Init leaves the video alone.
  return SDL_Init(SDL_INIT_VIDEO) >= 0;
}

}  // namespace

bool ScreenSize(int32_t& Width, int32_t& Height) {
  if (!StartVideo()) return false;
  // Before the first video mode is set, the current size is the desktop's.
  const SDL_VideoInfo* Info = SDL_GetVideoInfo();
  if (!Info || Info->current_w <= 0 || Info->current_h <= 0) return false;
  Width = Info->current_w;
  Height = Info->current_h;
  return true;
}

bool TScreen::InitSDL() {
  if (!StartVideo()) return false;
  const SDL_VideoInfo* Info = SDL_GetVideoInfo();
  if (!Info) return false;
  Uint32 Flags = SDL_OPENGL | SDL_DOUBLEBUF | SDL_HWPALETTE;
  if (FullScreen) Flags |= SDL_FULLSCREEN;
  if (Info->hw_available) Flags |= SDL_HWSURFACE;
  if (Info->blit_hw) Flags |= SDL_HWACCEL;
  SDL_WM_SetCaption(Caption.c_str(), nullptr);
  Surface = SDL_SetVideoMode(Width, Height, Bpp, Flags);
  if (!Surface) return false;
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

void TScreen::InitGL() {
  glShadeModel(GL_SMOOTH);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glViewport(0, 0, Width, Height);
  SetMaterialColor(255, 255, 255);
}

bool TScreen::Resize(int32_t Width, int32_t Height) {
  if (Height == 0) Height = 1;
  glViewport(0, 0, Width, Height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, double(Width) / double(Height), 0.1, 1000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return true;
}

void SetMaterialColor(uint8_t R, uint8_t G, uint8_t B) {
  const GLfloat Color[4] = {R / 255.0f, G / 255.0f, B / 255.0f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, Color);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, Color);
}
