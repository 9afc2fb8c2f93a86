#include "drawing/openglunit.h"

#include <GL/gl.h>
#include <SDL/SDL.h>

#include <cstdlib>

void DrawTiledFloor(uint32_t TexId) {
  glEnable(GL_TEXTURE_2D);
  // Ties the header's limits to the loops below: the last tile, 20, starts at 80 and ends at 4 *
  // 21 = 84. Changing the tile size or count means changing the constants too.
  static_assert(FloorLow == -20 * 4.0f && FloorHigh == 21 * 4.0f, "tiles of 4 from -20 to 20");
  for (int I = -20; I <= 20; ++I) {
    for (int J = -20; J <= 20; ++J) {
      glBindTexture(GL_TEXTURE_2D, TexId);
      glBegin(GL_TRIANGLE_FAN);
      glTexCoord2f(0, 0);
      glNormal3f(0, 1, 0);
      glVertex3f(4.0f * I, 0, 4.0f * J);
      glTexCoord2f(1, 0);
      glNormal3f(0, 1, 0);
      glVertex3f(4.0f * (I + 1), 0, 4.0f * J);
      glTexCoord2f(1, 1);
      glNormal3f(0, 1, 0);
      glVertex3f(4.0f * (I + 1), 0, 4.0f * (J + 1));
      glTexCoord2f(0, 1);
      glNormal3f(0, 1, 0);
      glVertex3f(4.0f * I, 0, 4.0f * (J + 1));
      glEnd();
    }
  }
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
}

void DrawFloorTiles(uint32_t TexId, float X0, float Z0, float Tile, int CountX, int CountZ) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, TexId);
  glNormal3f(0, 1, 0);
  glBegin(GL_QUADS);
  for (int I = 0; I < CountX; ++I) {
    const float X = X0 + Tile * float(I);
    for (int J = 0; J < CountZ; ++J) {
      const float Z = Z0 + Tile * float(J);
      glTexCoord2f(0, 0);
      glVertex3f(X, 0, Z);
      glTexCoord2f(1, 0);
      glVertex3f(X + Tile, 0, Z);
      glTexCoord2f(1, 1);
      glVertex3f(X + Tile, 0, Z + Tile);
      glTexCoord2f(0, 1);
      glVertex3f(X, 0, Z + Tile);
    }
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
}

void DrawAxes(float Size) {
  glDisable(GL_LIGHTING);
  glBegin(GL_LINES);
  glColor3f(0, 0, 1);
  glVertex3f(0, 0, 0);
  glVertex3f(Size, 0, 0);
  glColor3f(1, 0, 0);
  glVertex3f(0, 0, 0);
  glVertex3f(0, Size, 0);
  glColor3f(0, 1, 0);
  // Two lines that start Size / 50 either side of the origin and meet at the tip: 0.2 each way for
  // a Size of 10.
  glVertex3f(Size / 50, 0, 0);
  glVertex3f(0, 0, Size);
  glVertex3f(-Size / 50, 0, 0);
  glVertex3f(0, 0, Size);
  glEnd();
  glEnable(GL_LIGHTING);
}

void DrawDefaultAxes() { DrawAxes(10.0f); }

void FillRect2D(int32_t X, int32_t Y, int32_t Width, int32_t Height, float R, float G, float B) {
  const float Left = float(X), Top = float(Y);
  // The last pixel is included: X 10 and Width 5 give a right edge of 14.
  const float Right = float(X + Width - 1), Bottom = float(Y + Height - 1);
  glBegin(GL_TRIANGLE_STRIP);
  glColor3f(R, G, B);
  glVertex2f(Left, Top);
  glVertex2f(Left, Bottom);
  glVertex2f(Right, Top);
  glVertex2f(Right, Bottom);
  glEnd();
}

void DrawPanel2D(int32_t X, int32_t Y, int32_t Width, int32_t Height, float R, float G, float B,
                 bool Raised) {
  FillRect2D(X, Y, Width, Height, R, G, B);
  const float Left = float(X), Top = float(Y);
  const float Right = float(X + Width - 1), Bottom = float(Y + Height - 1);
  // Not clamped here: OpenGL clamps the colours itself.
  const float Light[3] = {R + 0.2f, G + 0.2f, B + 0.2f};
  const float Dark[3] = {R - 0.2f, G - 0.2f, B - 0.2f};
  const float* TopLeft = Raised ? Light : Dark;
  const float* BottomRight = Raised ? Dark : Light;
  // Each strip covers two edges; they meet at the bottom-left and top-right corners, which both
  // strips include.
  glBegin(GL_LINE_STRIP);
  glColor3fv(TopLeft);
  glVertex2f(Left, Bottom);
  glVertex2f(Left, Top);
  glVertex2f(Right, Top);
  glEnd();
  glBegin(GL_LINE_STRIP);
  glColor3fv(BottomRight);
  glVertex2f(Right, Top);
  glVertex2f(Right, Bottom);
  glVertex2f(Left, Bottom);
  glEnd();
}

void QuitProgram() {
  SDL_Quit();
  // exit runs static destructors and atexit handlers but does not unwind the stack, so local
  // objects of the callers are not destroyed.
  std::exit(0);
}
