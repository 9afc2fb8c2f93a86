#include "drawing/StringDrawer.h"

#include <GL/gl.h>

void BeginText2D(int32_t Width, int32_t Height) {
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom is Height and top is 0, so Y grows downwards.
  glOrtho(0, Width, Height, 0, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void DrawText(int32_t X, int32_t Y, const std::string& Text, TGenericMediaManager& Media) {
  DrawText(X, Y, Text, Media, 1, 1, 1);
}

void DrawText(int32_t X, int32_t Y, const std::string& Text, TGenericMediaManager& Media, float R,
              float G, float B) {
  const TTexture* Texture = Media.GetTexture("font");
  glEnable(GL_TEXTURE_2D);
  // Additive: the black background of the cells leaves the picture alone.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_BLEND);
  glColor3f(R, G, B);
  Texture->Bind();
  for (size_t I = 0; I < Text.size(); ++I)
    DrawChar(X + int32_t(I) * 6, Y, uint8_t(Text[I]));
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

void DrawChar(int32_t X, int32_t Y, uint8_t C) {
  // The font starts at the space; lower codes wrap to the last cells.
  const uint8_t K = uint8_t(C - 32);
  // Sixteen cells to a row: 'A' is 65, so K is 33, column 1 of row 2, at U 6/128 and V 16/128.
  const float U = (K % 16) * 6 / 128.0f;
  const float V = (K / 16) * 8 / 128.0f;
  const float DU = 0.046875f;
  const float DV = 0.0625f;
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(U, V);
  glVertex2f(float(X), float(Y));
  glTexCoord2f(U, V + DV);
  glVertex2f(float(X), float(Y + 8));
  glTexCoord2f(U + DU, V);
  glVertex2f(float(X + 6), float(Y));
  glTexCoord2f(U + DU, V + DV);
  glVertex2f(float(X + 6), float(Y + 8));
  glEnd();
}

void EndText2D() {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
}
