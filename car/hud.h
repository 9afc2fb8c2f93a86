// The head-up display: a small panel in the top-left corner with the
// driven car's speed, the frame rate, the physics steps and what the
// program is doing (paused, recording, replaying).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TProg;

// What the display shows. Speed is in world units per second of wall-clock
// time: the distance a player sees the car cover in a second.
struct THudState {
  double Speed = 0;
  int Fps = -1;  // -1 until a whole second has been counted
  int64_t Steps = 0;
  bool Paused = false;
  bool Recording = false;
  int64_t ReplaySteps = 0;  // of the drive played back; 0 when none
  int PlayRate = 0;         // of a replay: plays at 2 to the power of it
  std::string Camera;       // of a replay: its camera, when not the chase camera
  std::vector<std::string> RaceLines;  // of a race, when the scene holds one
};

// The panel's lines, top to bottom: speed, frames, steps, the race's and
// the ghosts', then "paused", "recording" or "replay N of M" when so; a
// replay's speed of play ("play 1/2x") and camera ("camera above").
std::vector<std::string> HudLines(const THudState& State);

// The display's switch and its frame counter.
class THud {
 public:
  bool Shown = false;
  // Set while the drive is written to a recording.
  bool Recording = false;

  // One frame drawn at Now (milliseconds): the frames of each second that
  // has passed since the first call become the rate shown.
  void CountFrame(uint32_t Now);
  int Fps() const { return LastFps; }

 private:
  bool Counting = false;
  uint32_t SecondStart = 0;
  int Frames = 0;
  int LastFps = -1;
};

// The display's state, gathered from the program.
THudState HudStateOf(const TProg& Prog);

// Counts the frame and, when the display is shown, draws it over the frame
// drawn so far, and a failed reload's panel at the bottom whether or not, within the current viewport, leaving the OpenGL state as
// it found it. Called by Render just before the frame is presented.
void DrawHud(TProg& Prog);

// Text cut into lines of at most Columns characters, at blanks where it
// has them.
std::vector<std::string> WrapText(const std::string& Text, size_t Columns);

// The lines of the panel that says why the scene file was not read again
// (Error), for a viewport of Width x Height pixels at the display's Scale:
// as wide as it fits, at most a third of its height.
std::vector<std::string> ReloadErrorLines(const std::string& Error, int Width, int Height, int Scale);

// The display's font, the texture "hudfont": glyphs of 6 x 10 pixels (5 x 7
// above the baseline, two rows below it where g, j, p, q, y, the comma and
// the underscore reach, and a blank column and row), each in the top-left
// corner of a black cell of 8 x 16, 16 cells a row from the space. Lines
// are 11 pixels apart.
constexpr int HudGlyphWidth = 6;
constexpr int HudGlyphHeight = 10;
constexpr int HudLineHeight = 11;
// The top-left pixel of a character's glyph in the font; a code without a
// glyph of its own is drawn as '?'.
struct THudGlyphCorner {
  int X = 0, Y = 0;
};
THudGlyphCorner HudGlyphCorner(unsigned char C);

// The panel's corner rectangle in pixels (from the top-left) for the given
// lines in a viewport of that height.
struct THudBox {
  int X = 0, Y = 0, Width = 0, Height = 0, Scale = 1;
};
THudBox HudBox(const std::vector<std::string>& Lines, int ViewportHeight);
