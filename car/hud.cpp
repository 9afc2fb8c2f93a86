#include "car/hud.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "drawing/StringDrawer.h"
#include "drawing/openglunit.h"
#include "xml/text.h"

namespace {

const int Margin = 4;        // from the window's edges, in font pixels
const int Padding = 3;       // inside the panel
const int LineHeight = HudLineHeight;
const int GlyphWidth = HudGlyphWidth;
const int MinColumns = 20;   // so that the panel keeps its width as the figures grow
const int FontCellWidth = 8, FontCellHeight = 16, FontSide = 128;  // of the font picture, in texels

// Font pixels from the top of the first line's glyphs to the bottom of
// the last one's, with the padding round them.
int PanelHeight(int Lines) { return 2 * Padding + LineHeight * Lines - (LineHeight - HudGlyphHeight); }

// Tenths, with "." whatever the locale.
std::string Tenths(double Value) {
  const long long T = std::llround(std::fabs(Value) * 10.0);
  return std::to_string(T / 10) + "." + std::to_string(T % 10);
}

}  // namespace

std::vector<std::string> HudLines(const THudState& State) {
  std::vector<std::string> Lines{
      "speed " + Tenths(State.Speed) + " units/s",
      "fps " + (State.Fps < 0 ? std::string("--") : std::to_string(State.Fps)),
      "steps " + std::to_string(State.Steps),
  };
  Lines.insert(Lines.end(), State.RaceLines.begin(), State.RaceLines.end());
  if (State.Paused) Lines.push_back("paused");
  if (State.Recording) Lines.push_back("recording");
  if (State.ReplaySteps > 0) {
    Lines.push_back("replay " + std::to_string(State.Steps) + " of " +
                    std::to_string(State.ReplaySteps));
    const int Rate = State.PlayRate;
    Lines.push_back("play " + (Rate < 0 ? "1/" + std::to_string(1 << -Rate) : std::to_string(1 << Rate)) + "x");
    if (!State.Camera.empty()) Lines.push_back("camera " + State.Camera);
  }
  return Lines;
}

void THud::CountFrame(uint32_t Now) {
  if (!Counting) {
    Counting = true;
    SecondStart = Now;
  }
  ++Frames;
  // Unsigned: a wrap of the tick counter still measures the true time.
  if (Now - SecondStart >= 1000) {
    LastFps = Frames;
    Frames = 0;
    SecondStart = Now;
  }
}

THudState HudStateOf(const TProg& Prog) {
  THudState State;
  const dReal* V = dBodyGetLinearVel(Prog.World->Car->ChassisBody);
  State.Speed = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]) * SimTimePerSecond;
  State.Fps = Prog.Hud.Fps();
  State.Steps = Prog.World->StepCount;
  State.Paused = Prog.Paused;
  State.Recording = Prog.Hud.Recording;
  State.ReplaySteps = Prog.Playback ? Prog.Playback->Steps : 0;
  State.PlayRate = Prog.Clock.RateShift;
  if (Prog.Viewer.Mode != cmChase) State.Camera = Prog.Viewer.ModeName();
  const int64_t Now = Prog.World->StepCount;
  if (Prog.Race) State.RaceLines = Prog.Race->HudLines(Now, Prog.Best, Prog.NewBest);
  if (!Prog.GhostsShown) return State;
  for (const std::unique_ptr<TGhost>& Ghost : Prog.Ghosts) {
    const int64_t Time = Ghost->Drive.Run.Steps;
    State.RaceLines.push_back(Ghost->Label + (Time > 0 ? " " + RaceTimeText(Time) : ""));
  }
  // After each gate, the difference to each ghost's run there.
  if (!Prog.Race || !Prog.Race->SplitShown(Now)) return State;
  const std::vector<int64_t>& Splits = Prog.Race->SplitSteps();
  const size_t Gate = Splits.size() - 1;
  for (const std::unique_ptr<TGhost>& Ghost : Prog.Ghosts)
    if (Gate < Ghost->Drive.Run.Splits.size())
      State.RaceLines.push_back(StepsDifferenceText(Splits[Gate] - Ghost->Drive.Run.Splits[Gate]) + " " +
                                Ghost->ColourName);
  return State;
}

THudGlyphCorner HudGlyphCorner(unsigned char C) {
  const int K = (C >= 32 && C <= 126 ? C : '?') - 32;
  return {(K % 16) * FontCellWidth, (K / 16) * FontCellHeight};
}

THudBox HudBox(const std::vector<std::string>& Lines, int ViewportHeight) {
  size_t Columns = MinColumns;
  for (const std::string& Line : Lines) Columns = std::max(Columns, Line.size());
  THudBox Box;
  // The font's pixels, doubled at 600 lines and grown with the window,
  // read at about the same size on any screen.
  Box.Scale = std::max(1, ViewportHeight / 300);
  Box.X = Margin * Box.Scale;
  Box.Y = Margin * Box.Scale;
  Box.Width = (2 * Padding + GlyphWidth * int(Columns)) * Box.Scale;
  Box.Height = PanelHeight(int(Lines.size())) * Box.Scale;
  return Box;
}

std::vector<std::string> WrapText(const std::string& Text, size_t Columns) {
  std::vector<std::string> Lines;
  size_t At = 0;
  while (At < Text.size()) {
    while (At < Text.size() && Text[At] == ' ') ++At;
    if (At == Text.size()) break;
    size_t End = std::min(Text.size(), At + Columns);
    if (End < Text.size()) {
      const size_t Blank = Text.rfind(' ', End);
      if (Blank != std::string::npos && Blank > At) End = Blank;
    }
    Lines.push_back(Text.substr(At, End - At));
    At = End;
  }
  return Lines;
}

std::vector<std::string> ReloadErrorLines(const std::string& Error, int Width, int Height, int Scale) {
  const int Columns = std::max(20, (Width / Scale - 2 * (Margin + Padding)) / GlyphWidth);
  std::vector<std::string> Lines{"not read again, the course as it was goes on:"};
  for (const std::string& Line : WrapText(PrintableText(Error, 2000), size_t(Columns)))
    Lines.push_back(Line);
  const size_t Most = size_t(std::max(3, Height / Scale / 3 / LineHeight));
  if (Lines.size() > Most) Lines.resize(Most);
  return Lines;
}

namespace {

// One glyph quad of the display's font, bound, at X, Y.
void DrawGlyph(int X, int Y, unsigned char C) {
  const THudGlyphCorner Corner = HudGlyphCorner(C);
  const float U0 = float(Corner.X) / FontSide, V0 = float(Corner.Y) / FontSide;
  const float U1 = float(Corner.X + HudGlyphWidth) / FontSide;
  const float V1 = float(Corner.Y + HudGlyphHeight) / FontSide;
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(U0, V0);
  glVertex2i(X, Y);
  glTexCoord2f(U0, V1);
  glVertex2i(X, Y + HudGlyphHeight);
  glTexCoord2f(U1, V0);
  glVertex2i(X + HudGlyphWidth, Y);
  glTexCoord2f(U1, V1);
  glVertex2i(X + HudGlyphWidth, Y + HudGlyphHeight);
  glEnd();
}

// One panel of Lines with its top-left corner at X, Y in font pixels of
// Scale screen pixels; the state is BeginText2D's.
void DrawLines(TProg& Prog, int Scale, int X, int Y, int Columns, const std::vector<std::string>& Lines,
               const float (&Fill)[3]) {
  // Half a pixel in: the panel's edge lines fall on pixels of the box,
  // not between them.
  glLoadIdentity();
  glTranslatef(0.5f, 0.5f, 0.0f);
  glScalef(float(Scale), float(Scale), 1.0f);
  glDisable(GL_TEXTURE_2D);
  DrawPanel2D(X, Y, 2 * Padding + GlyphWidth * Columns, PanelHeight(int(Lines.size())), Fill[0], Fill[1],
              Fill[2], true);
  // The glyphs' edges on pixel edges, a whole number of pixels per texel:
  // every pixel samples the middle of one texel of its own glyph, never the
  // border with the next. Nothing but these panels draws with the font, so
  // its filter is set here once and for all.
  glLoadIdentity();
  glScalef(float(Scale), float(Scale), 1.0f);
  Prog.MediaManager->GetTexture("hudfont")->Bind();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  // Additive: the font's black leaves the panel as it is.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  for (size_t I = 0; I < Lines.size(); ++I) {
    // A race's difference to the best: ahead in green, behind in red.
    const char Sign = Lines[I].empty() ? ' ' : Lines[I][0];
    const float Green = Sign == '+' ? 0.35f : 1.0f, Red = Sign == '-' ? 0.35f : 1.0f;
    glColor3f(Red, Green, Sign == '+' || Sign == '-' ? 0.35f : 1.0f);
    const int Top = Y + Padding + int(I) * LineHeight;
    for (size_t C = 0; C < Lines[I].size(); ++C)
      DrawGlyph(X + Padding + int(C) * GlyphWidth, Top, static_cast<unsigned char>(Lines[I][C]));
  }
  glDisable(GL_BLEND);
}

}  // namespace

void DrawHud(TProg& Prog) {
  Prog.Hud.CountFrame(Prog.Clock.LastTicks);
  if (!Prog.Hud.Shown && Prog.ReloadError.empty()) return;
  const std::vector<std::string> Lines =
      Prog.Hud.Shown ? HudLines(HudStateOf(Prog)) : std::vector<std::string>{};
  GLint View[4];
  glGetIntegerv(GL_VIEWPORT, View);
  const THudBox Box = HudBox(Lines, View[3]);

  // The enables, the colour, the blending and the matrix mode come back
  // with the attributes; the model-view matrix, which BeginText2D replaces,
  // the texture matrix and the texture the frame left bound are put back by
  // hand.
  GLint Texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Texture);
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  BeginText2D(View[2], View[3]);
  // The font's texels as they are, whatever texture matrix the frame left.
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  // Over the picture, whatever its depth.
  glDisable(GL_DEPTH_TEST);
  if (!Lines.empty())
    DrawLines(Prog, Box.Scale, Margin, Margin, (Box.Width / Box.Scale - 2 * Padding) / GlyphWidth, Lines,
              {0.12f, 0.14f, 0.2f});
  if (!Prog.ReloadError.empty()) {
    const std::vector<std::string> Error = ReloadErrorLines(Prog.ReloadError, View[2], View[3], Box.Scale);
    size_t Columns = 0;
    for (const std::string& Line : Error) Columns = std::max(Columns, Line.size());
    const int Bottom = View[3] / Box.Scale - Margin;
    DrawLines(Prog, Box.Scale, Margin, Bottom - PanelHeight(int(Error.size())), int(Columns), Error,
              {0.45f, 0.1f, 0.1f});
  }
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  EndText2D();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  glBindTexture(GL_TEXTURE_2D, GLuint(Texture));
}
