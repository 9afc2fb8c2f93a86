// The application window with its OpenGL context. The window stays open
// until SDL_Quit or the end of the process; the screen never calls SDL_Quit.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <string>

class TScreen {
 public:
  // Stores the values; touches neither SDL nor OpenGL.
  TScreen(std::string Caption, int32_t Width, int32_t Height, int32_t Bpp, bool FullScreen);
  TScreen(const TScreen&) = delete;
  TScreen& operator=(const TScreen&) = delete;

  std::string Caption;
  int32_t Width;
  int32_t Height;
  int32_t Bpp;
  bool FullScreen;
  SDL_Surface* Surface = nullptr;  // owned by SDL

  // Opens the window and sets the default OpenGL state; false when SDL could
  // not start or no video mode fits (SDL_GetError tells why).
  bool Init();
  bool InitSDL();
  void InitGL();
  // Viewport and perspective for a drawable of this size; always true.
  bool Resize(int32_t Width, int32_t Height);
};

// The size of the screen a window would open on (the desktop's current
// mode), starting SDL's video as Init would; false when there is none.
bool ScreenSize(int32_t& Width, int32_t& Height);

// Ambient and diffuse colour of the current material, from bytes.
void SetMaterialColor(uint8_t R, uint8_t G, uint8_t B);
