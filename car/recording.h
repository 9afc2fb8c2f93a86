// A drive written down: the controls each time they changed, at the physics
// step from which they act, then the number of steps run and the driven
// car's final pose, to every digit. Plain text, one change a line:
//
//   car-recording 1
//   at 41 keys up skin 4
//   at 97 keys up+left skin 2
//   end 1534 position X Y Z rotation R00 R01 R02 R10 R11 R12 R20 R21 R22
#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The first line of every recording: the format and its version.
extern const char* const RecordingHeader;

// Keys the controls read, as bits.
enum THeldKey : unsigned {
  hkUp = 1,
  hkDown = 2,
  hkLeft = 4,
  hkRight = 8,
  hkTab = 16,
  hkShift = 32
};

// "up+left" for hkUp | hkLeft, "none" for no key.
std::string KeysText(unsigned Keys);
// The keys of a "up+left" list as bits; false for an empty or unknown name
// ("none" is not a name here).
bool ParseKeys(const std::string& Text, unsigned& Keys);

// What a drive changes: the held keys and the driven car's skin.
struct TControls {
  unsigned Keys = 0;
  int32_t Skin = 0;
  bool operator==(const TControls& O) const { return Keys == O.Keys && Skin == O.Skin; }
  bool operator!=(const TControls& O) const { return !(*this == O); }
};

// From physics step Step on (the first step is 1) the controls are Controls.
struct TControlChange {
  int64_t Step = 0;
  TControls Controls;
  bool operator==(const TControlChange& O) const {
    return Step == O.Step && Controls == O.Controls;
  }
};

// A body's position and rotation matrix (rows of three), as ODE holds them.
struct TPose {
  double Position[3] = {};
  double Rotation[9] = {};
  bool operator==(const TPose& O) const;  // bit for bit
};

TPose PoseOf(dBodyID Body);

struct TRecording {
  std::vector<TControlChange> Changes;  // steps strictly rising
  int64_t Steps = 0;                    // physics steps run in all
  TPose Final;                          // of the driven car's chassis
};

// The lines of a recording, each with its newline.
std::string ChangeLine(const TControlChange& Change);
std::string EndLine(int64_t Steps, const TPose& Final);
std::string RecordingText(const TRecording& Recording);

// Reads a recording from Text; File names it in the messages of the TError
// thrown for a bad one ("FILE:LINE: what is wrong").
TRecording ParseRecording(const std::string& Text, const std::string& File);
// Reads the file File; a file that cannot be read throws too.
TRecording ReadRecording(const std::string& File);

// Empty when Replayed is Recorded bit for bit; otherwise both and the
// largest difference, in words.
std::string PoseDifference(const TPose& Replayed, const TPose& Recorded);

// A drive written to its file as it happens: the header at once, each
// change as it comes (flushed, so a crash loses none), the end line last.
class TRecorder {
 public:
  // Throws TError when File cannot be created.
  explicit TRecorder(const std::string& File);
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  void Change(const TControlChange& Change);
  // Writes the end line and closes the file; throws TError when anything
  // written could not be stored.
  void End(int64_t Steps, const TPose& Final);

 private:
  void Put(const std::string& Line);
  std::string Name;
  std::FILE* File = nullptr;
  bool Failed = false;
};

// Says on Err how a replay of File went: every recorded step run with the
// driven car at Final ("matches", 0; or the difference, 1), or stopped after
// StepsRun of them (0: the user ended it). Program names the speaker.
int ReportReplay(std::FILE* Err, const char* Program, const std::string& File,
                 const TRecording& Recording, int64_t StepsRun, const TPose& Final);
