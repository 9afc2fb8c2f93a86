// A drive written down: the controls each time they changed, at the physics
// step from which they act, and each time the driven car was put back to
// its start or taken to one of the scene's places, at the step before which
// it happened; then the number of steps run and the driven car's final
// pose, to every digit. Plain text, one change a line:
//
//   car-recording 2
//   at 41 keys up skin 4
//   at 97 keys up+left skin 2
//   at 350 reset
//   at 612 place 2
//   end 1534 position X Y Z rotation R00 R01 R02 R10 R11 R12 R20 R21 R22
//
// A drive on a race (version 3) also says what its race did, after the
// changes of each step: "race start 201" (the clock started), "race gate 3
// 1034" (the run's third gate passed in that step), "race finish 8313".
// Version 4 has the same lines ("car-recording 4 race" on a race); its
// drives hold the car braked after R, an F key and a scene file's start
// until a drive key is held, which older drives did only after R on a race.
#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "car/controls.h"

// The first line of every recording: the format and its version. Drives
// are written as version 2, which adds the reset and place lines and, for a
// drive on a scene file, a second line naming the scene and the checksum of
// its bytes ("scene 0123456789abcdef course.xml"). Version 1, key changes
// only, is still read. Drives on a race are version 3, version 2 with the
// race lines. New drives are version 4, their race drives with the header
// RecordingHeader4Race.
extern const char* const RecordingHeader;
extern const char* const RecordingHeader2;
extern const char* const RecordingHeader3;
extern const char* const RecordingHeader4;
extern const char* const RecordingHeader4Race;

// The version new drives are written in.
const int RecordingVersion = 4;
// Whether drives of Version hold the car still after R, an F key and a
// scene file's start until a drive key is held; the rule a replay keeps.
inline bool HoldsAtRest(int Version) { return Version >= 4; }

// The places a recording may take the car to: those of the keys F1 to F4.
const int32_t MaxRecordedPlace = PlaceKeyCount;

// The checksum a recording keeps of its scene file's bytes (64-bit FNV-1a).
uint64_t SceneChecksum(const std::string& Bytes);

// The most physics steps a replay runs, as many as a run of carsim (about
// nine days of driving): a recording naming more is refused as it is read.
const int64_t MaxReplaySteps = 100000000;
// The largest recording file read, 64 MB: far more than a drive of
// MaxReplaySteps writes with a change on every step of a day.
const int64_t MaxRecordingBytes = int64_t(64) << 20;

// What a change does: sets the controls, puts the driven car back at its
// start (R), or takes it to one of the scene's places (F1 to F4).
enum TChangeKind { ckControls, ckReset, ckPlace };

// From physics step Step on (the first step is 1) the controls are Controls;
// or, before step Step, the car was put back or taken to place Place.
struct TControlChange {
  int64_t Step = 0;
  TControls Controls;  // ckControls only
  TChangeKind Kind = ckControls;
  int32_t Place = 0;   // ckPlace: 1 for the scene's first place (F1)
  bool operator==(const TControlChange& O) const {
    return Step == O.Step && Controls == O.Controls && Kind == O.Kind && Place == O.Place;
  }
};

// A body's position and rotation matrix (rows of three), as ODE holds them.
struct TPose {
  double Position[3] = {};
  double Rotation[9] = {};
  bool operator==(const TPose& O) const;  // bit for bit
};

TPose PoseOf(dBodyID Body);
// Puts Body at Pose, at rest.
void SetPose(dBodyID Body, const TPose& Pose);

// What the race of a drive did in a step.
enum TRaceEventKind { reStart, reGate, reFinish };
struct TRaceEvent {
  TRaceEventKind Kind = reStart;
  int64_t Step = 0;
  int32_t Gate = 0;  // reGate: the run's first gate passed is 1
  bool operator==(const TRaceEvent& O) const {
    return Kind == O.Kind && Step == O.Step && Gate == O.Gate;
  }
};

struct TRecording {
  // The scene file the drive was made on, by its name (RecordedSceneName;
  // recordings made before may name a folder too), and the checksum of its
  // bytes; empty for the built-in scene. SceneLine: the line naming it.
  std::string SceneFile;
  uint64_t SceneSum = 0;
  int64_t SceneLine = 0;
  // Steps never falling, those of the controls strictly rising; changes of
  // one step take effect in their order.
  std::vector<TControlChange> Changes;
  int64_t Steps = 0;                    // physics steps run in all
  TPose Final;                          // of the driven car's chassis
  // False for a drive cut short (the program killed, the file left without
  // its "end" line): Steps is then the step of its last change, so that each
  // change acts on a step, and Final is unknown.
  bool Ended = true;
  // A drive on a race (version 3), and what its race did, in step order.
  bool Race = false;
  std::vector<TRaceEvent> RaceEvents;
  // As its first line says; it chooses the rule its drive is replayed by.
  int Version = RecordingVersion;
};

// The lines of a recording, each with its newline.
// Version below 4 writes the old headers, 3 on a race and else 2.
std::string HeaderLines(const std::string& SceneFile, uint64_t SceneSum, bool Race = false,
                        int Version = RecordingVersion);
std::string RaceLine(const TRaceEvent& Event);
std::string ChangeLine(const TControlChange& Change);
std::string EndLine(int64_t Steps, const TPose& Final);
// The lines of the changes and the race's events, in the file's order.
std::vector<std::string> DriveLines(const TRecording& Recording);
// The whole text; without its end line for a recording cut short.
std::string RecordingText(const TRecording& Recording);

// Reads a recording from Text; File names it in the messages of the TError
// thrown for a bad one ("FILE:LINE: what is wrong").
TRecording ParseRecording(const std::string& Text, const std::string& File);
// Reads the file File line by line. A file that cannot be opened throws
// ("Unable to open file "FILE": " and the reason: no such file, permission
// denied, a folder, not a regular file), and so does one larger than
// MaxRecordingBytes: before anything of it is read when its size says so,
// else as soon as reading passes the bound.
TRecording ReadRecording(const std::string& File);

// The name a recording gives the scene file SceneFile: its file name, no
// folder, which a replay looks for beside the recording or as a course.
std::string RecordedSceneName(const std::string& SceneFile);

// A bad line for a message: at most its first 80 bytes, in quotes, with
// control bytes, bytes above 126, the backslash and the quote escaped
// ("\x1b", "\\", "\""), then the whole length when it was cut.
std::string QuotedLine(const std::string& Line);

// Empty when the race of a replay went as Recorded says, up to step UpTo
// (the replay's steps); otherwise the first event that differs, in words.
std::string RaceDifference(const std::vector<TRaceEvent>& Replayed, const TRecording& Recorded,
                           int64_t UpTo);

// Empty when Replayed is Recorded bit for bit; otherwise both and the
// largest difference, in words.
std::string PoseDifference(const TPose& Replayed, const TPose& Recorded);

// A drive written to its file as it happens: the header at once, each
// change as it comes (handed to the system line by line, so a crash loses
// none), the end line last.
class TRecorder {
 public:
  // Creates File, or replaces an earlier recording or an empty file, and
  // writes the header there and then. Throws TError, touching nothing, for
  // a file that is not a regular one (a folder, a FIFO, a device: never
  // opened, so nothing blocks), an existing file that is not a recording,
  // or one that cannot be created or written; the message says why. A
  // failing write later is said on Err at once; the drive goes on, and the
  // file keeps every whole line written before it.
  // SceneFile, when given, is the scene file played and SceneSum the
  // checksum of its bytes; the recording names it by its RecordedSceneName,
  // refused when that starts or ends with a blank.
  // Race: the drive is on a race, whose events it also writes. Version:
  // that of the drive, a replay's when one taken over goes on.
  explicit TRecorder(const std::string& File, std::FILE* Err = stderr,
                     const std::string& SceneFile = "", uint64_t SceneSum = 0, bool Race = false,
                     int Version = RecordingVersion);
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  void Change(const TControlChange& Change);
  void RaceEvent(const TRaceEvent& Event);
  // The changes and race events of SoFar, a drive up to now, as Change and
  // RaceEvent would have written them: a drive taken over from a replay.
  void Continue(const TRecording& SoFar);
  // Writes the end line and closes the file; throws TError when a line
  // could not be written (the file then replays as cut short). Only once:
  // later calls do nothing.
  void End(int64_t Steps, const TPose& Final);
  bool Ended() const { return Descriptor < 0; }

 private:
  bool Put(const std::string& Line, const std::string& Where);
  // Put, saying a first failure on Err.
  void Write(const std::string& Line, const std::string& Where);
  std::string Name;
  std::FILE* Err;
  int Descriptor = -1;
  int64_t Written = 0;    // bytes of whole lines in the file
  std::string Failure;    // empty while every line was written
};

// Says on Err how a replay of File went: every recorded step run with the
// driven car at Final ("matches", 0; or the difference, 1), all steps of a
// drive cut short run (0: no pose to compare), or stopped after StepsRun of
// them (0: the user ended it). Program names the speaker.
// On a race, the replay's race (Race) must also go as recorded, or the
// difference is said (status 1).
int ReportReplay(std::FILE* Err, const char* Program, const std::string& File,
                 const TRecording& Recording, int64_t StepsRun, const TPose& Final,
                 const std::vector<TRaceEvent>& Race = {});
