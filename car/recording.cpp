#include "car/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "xml/convert.h"
#include "xml/error.h"
#include "xml/streams.h"
#include "xml/text.h"

const char* const RecordingHeader = "car-recording 1";
const char* const RecordingHeader2 = "car-recording 2";
const char* const RecordingHeader3 = "car-recording 3";
const char* const RecordingHeader4 = "car-recording 4";
const char* const RecordingHeader4Race = "car-recording 4 race";

uint64_t SceneChecksum(const std::string& Bytes) {
  uint64_t Sum = 0xcbf29ce484222325u;
  for (char C : Bytes) Sum = (Sum ^ uint8_t(C)) * 0x100000001b3u;
  return Sum;
}

std::string HeaderLines(const std::string& SceneFile, uint64_t SceneSum, bool Race, int Version) {
  const char* const First = Version >= 4 ? (Race ? RecordingHeader4Race : RecordingHeader4)
                                         : (Race ? RecordingHeader3 : RecordingHeader2);
  const std::string Header = std::string(First) + "\n";
  if (SceneFile.empty()) return Header;
  char Sum[24];
  std::snprintf(Sum, sizeof Sum, "%016llx", static_cast<unsigned long long>(SceneSum));
  return Header + "scene " + Sum + " " + SceneFile + "\n";
}

std::string RaceLine(const TRaceEvent& Event) {
  const std::string Step = std::to_string(Event.Step);
  switch (Event.Kind) {
    case reStart: return "race start " + Step + "\n";
    case reGate: return "race gate " + std::to_string(Event.Gate) + " " + Step + "\n";
    case reFinish: return "race finish " + Step + "\n";
  }
  return "";
}

std::string RaceDifference(const std::vector<TRaceEvent>& Replayed, const TRecording& Recorded,
                           int64_t UpTo) {
  if (!Recorded.Race) return "";
  const auto Text = [](const TRaceEvent* E) {
    if (!E) return std::string("nothing");
    const std::string Line = RaceLine(*E);
    return "\"" + Line.substr(0, Line.size() - 1) + "\"";
  };
  std::vector<TRaceEvent> Wanted;
  for (const TRaceEvent& E : Recorded.RaceEvents)
    if (E.Step <= UpTo) Wanted.push_back(E);
  for (size_t I = 0; I < Wanted.size() || I < Replayed.size(); ++I) {
    const TRaceEvent* A = I < Wanted.size() ? &Wanted[I] : nullptr;
    const TRaceEvent* B = I < Replayed.size() ? &Replayed[I] : nullptr;
    if (A && B && *A == *B) continue;
    return "recorded " + Text(A) + ", replayed " + Text(B);
  }
  return "";
}

namespace {

// The shortest text that reads back as the same double, "." whatever the
// locale.
std::string Exact(double Value) { return DoubleToStr(Value); }

}  // namespace

bool TPose::operator==(const TPose& O) const {
  // Bit for bit: memcmp also tells -0 from 0, as a replay must not.
  return std::memcmp(Position, O.Position, sizeof Position) == 0 &&
         std::memcmp(Rotation, O.Rotation, sizeof Rotation) == 0;
}

TPose PoseOf(dBodyID Body) {
  TPose Pose;
  const dReal* P = dBodyGetPosition(Body);
  const dReal* R = dBodyGetRotation(Body);
  for (int I = 0; I < 3; ++I) {
    Pose.Position[I] = P[I];
    for (int J = 0; J < 3; ++J) Pose.Rotation[3 * I + J] = R[4 * I + J];
  }
  return Pose;
}

void SetPose(dBodyID Body, const TPose& Pose) {
  dBodySetPosition(Body, Pose.Position[0], Pose.Position[1], Pose.Position[2]);
  dMatrix3 R;
  for (int Row = 0; Row < 3; ++Row) {
    for (int Column = 0; Column < 3; ++Column) R[Row * 4 + Column] = Pose.Rotation[Row * 3 + Column];
    R[Row * 4 + 3] = 0;
  }
  dBodySetRotation(Body, R);
  dBodySetLinearVel(Body, 0, 0, 0);
  dBodySetAngularVel(Body, 0, 0, 0);
}

std::string ChangeLine(const TControlChange& Change) {
  const std::string At = "at " + std::to_string(Change.Step);
  switch (Change.Kind) {
    case ckReset: return At + " reset\n";
    case ckPlace: return At + " place " + std::to_string(Change.Place) + "\n";
    case ckControls: break;
  }
  return At + " keys " + KeysText(Change.Controls.Keys) + " skin " +
         std::to_string(Change.Controls.Skin) + "\n";
}

namespace {

// "position X Y Z rotation R00 ... R22", every digit.
std::string PoseText(const TPose& Pose) {
  std::string Text = "position";
  for (double V : Pose.Position) Text += " " + Exact(V);
  Text += " rotation";
  for (double V : Pose.Rotation) Text += " " + Exact(V);
  return Text;
}

}  // namespace

std::string EndLine(int64_t Steps, const TPose& Final) {
  return "end " + std::to_string(Steps) + " " + PoseText(Final) + "\n";
}

std::vector<std::string> DriveLines(const TRecording& Recording) {
  std::vector<std::string> Lines;
  // A step's changes act before it, its race events happen in it.
  size_t Next = 0;
  for (const TControlChange& Change : Recording.Changes) {
    for (; Next < Recording.RaceEvents.size() && Recording.RaceEvents[Next].Step < Change.Step; ++Next)
      Lines.push_back(RaceLine(Recording.RaceEvents[Next]));
    Lines.push_back(ChangeLine(Change));
  }
  for (; Next < Recording.RaceEvents.size(); ++Next) Lines.push_back(RaceLine(Recording.RaceEvents[Next]));
  return Lines;
}

std::string RecordingText(const TRecording& Recording) {
  std::string Text = HeaderLines(Recording.SceneFile, Recording.SceneSum, Recording.Race, Recording.Version);
  for (const std::string& Line : DriveLines(Recording)) Text += Line;
  return Recording.Ended ? Text + EndLine(Recording.Steps, Recording.Final) : Text;
}

std::string QuotedLine(const std::string& Line) { return QuotedText(Line, 80); }

namespace {

// The blanks of the C locale: XML's, the vertical tab and the form feed.
bool IsSpace(char C) { return IsBlank(C) || C == '\v' || C == '\f'; }

// The words of a line split at blanks, as views into it.
size_t SplitWords(std::string_view Line, std::string_view* Words, size_t Most) {
  size_t Count = 0, At = 0;
  while (At < Line.size()) {
    while (At < Line.size() && IsSpace(Line[At])) ++At;
    if (At == Line.size()) break;
    const size_t Begin = At;
    while (At < Line.size() && !IsSpace(Line[At])) ++At;
    // One word more than wanted is enough to tell a line too long.
    if (Count == Most) return Count + 1;
    Words[Count++] = Line.substr(Begin, At - Begin);
  }
  return Count;
}

bool ReadWhole(std::string_view Word, int64_t& Value) {
  if (Word.empty() || Word[0] == '+') return false;
  const char* End = Word.data() + Word.size();
  const std::from_chars_result R = std::from_chars(Word.data(), End, Value);
  return R.ec == std::errc() && R.ptr == End;
}

// Also "inf" and "nan": a drive that ended in a blown-up pose is still one.
bool ReadReal(std::string_view Word, double& Value) {
  const char* End = Word.data() + Word.size();
  const std::from_chars_result R = std::from_chars(Word.data(), End, Value);
  return R.ec == std::errc() && R.ptr == End;
}

// A recording read a line at a time; each line is looked at once and not
// kept, so reading is linear in the file's size.
class TRecordingReader {
 public:
  explicit TRecordingReader(const std::string& File) : File(File) {}

  void Line(std::string_view Line) {
    ++LineNumber;
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (LineNumber == 1) {
      if (Line == RecordingHeader2) {
        Version = 2;
      } else if (Line == RecordingHeader3 || Line == RecordingHeader4Race) {
        Version = Line == RecordingHeader3 ? 3 : 4;
        Recording.Race = true;
      } else if (Line == RecordingHeader4) {
        Version = 4;
      } else if (Line != RecordingHeader) {
        Fail("not a car recording: the first line must be \"" + std::string(RecordingHeader) +
             "\", \"" + RecordingHeader2 + "\", \"" + RecordingHeader3 + "\", \"" +
             RecordingHeader4 + "\" or \"" + RecordingHeader4Race + "\"");
      }
      Recording.Version = Version;
      return;
    }
    std::string_view W[17];
    const size_t Count = SplitWords(Line, W, 16);
    if (Count == 0) return;
    if (Ended) Fail("nothing may follow the \"end\" line");
    const bool First = !Begun;
    Begun = true;
    if (W[0] == "at")
      At(Line, W, Count);
    else if (W[0] == "end")
      End(Line, W, Count);
    else if (W[0] == "scene" && Version >= 2 && First)
      Scene(Line, W, Count);
    else if (W[0] == "race" && Recording.Race)
      Race(Line, W, Count);
    else
      Fail("expected a line \"at ...\" or \"end ...\", not " + Quoted(Line));
  }

  TRecording Finish() {
    if (LineNumber == 0) Fail("empty file, not a car recording");
    if (!Ended) {
      // Cut short: the program never wrote its end. What it holds still plays.
      Recording.Ended = false;
      Recording.Steps = Recording.Changes.empty() ? 0 : Recording.Changes.back().Step;
    }
    return std::move(Recording);
  }

 private:
  [[noreturn]] void Fail(const std::string& What) const {
    throw TError(File + ":" + std::to_string(LineNumber) + ": " + What);
  }
  static std::string Quoted(std::string_view Text) { return QuotedLine(std::string(Text)); }
  static std::string Bound() {
    return "beyond the " + std::to_string(MaxReplaySteps) + " steps a replay runs at most";
  }

  void At(std::string_view Line, const std::string_view* W, size_t Count) {
    TControlChange Change;
    int64_t Skin = -1, Place = -1;
    // Whatever else is wrong with the line: the car moved is what version 1
    // cannot say.
    if (Version < 2 && (W[2] == "reset" || W[2] == "place"))
      Fail("a recording of version 1 holds key changes only: \"at STEP reset\" and \"at STEP "
           "place N\" came with version 2");
    if (Count == 3 && W[2] == "reset" && ReadWhole(W[1], Change.Step)) {
      Change.Kind = ckReset;
    } else if (Count == 4 && W[2] == "place" && ReadWhole(W[1], Change.Step) &&
               ReadWhole(W[3], Place)) {
      if (Place < 1 || Place > MaxRecordedPlace)
        Fail("place " + std::to_string(Place) + " is not 1 to " +
             std::to_string(MaxRecordedPlace));
      Change.Kind = ckPlace;
      Change.Place = int32_t(Place);
    } else {
      if (Count != 6 || W[2] != "keys" || W[4] != "skin" || !ReadWhole(W[1], Change.Step) ||
          !ReadWhole(W[5], Skin))
        Fail(std::string("expected \"at STEP keys KEYS skin SKIN\"") +
             (Version < 2 ? "" : ", \"at STEP reset\" or \"at STEP place N\"") + ", not " +
             Quoted(Line));
      if (W[3] != "none" && !ParseKeys(std::string(W[3]), Change.Controls.Keys))
        Fail("unknown keys " + Quoted(W[3]) + " (" + ControlNames() + " joined by +, or none)");
      if (Skin < 0 || Skin >= SkinKeyCount)
        Fail("skin " + std::to_string(Skin) + " is not 0 to " + std::to_string(SkinKeyCount - 1));
      Change.Controls.Skin = int32_t(Skin);
    }
    const std::string Step = std::to_string(Change.Step);
    if (Change.Step < 1) Fail("step " + Step + " is before the first step, 1");
    // A change may name the step after the last one run (made in the last
    // frame, it acts on none), so one more than the bound.
    if (Change.Step > MaxReplaySteps + 1) Fail("step " + Step + " is " + Bound());
    // The car may be moved more than once before a step, and in the frame
    // whose controls changed; the controls change once a step at most.
    if (!Recording.Changes.empty() && Change.Step < Recording.Changes.back().Step)
      Fail("step " + Step + " does not come after step " +
           std::to_string(Recording.Changes.back().Step));
    if (Change.Kind == ckControls && LastControls > 0 && Change.Step <= LastControls)
      Fail("step " + Step + " does not come after step " + std::to_string(LastControls));
    if (Change.Kind == ckControls) LastControls = Change.Step;
    Recording.Changes.push_back(Change);
  }

  // "race start STEP", "race gate K STEP", "race finish STEP".
  void Race(std::string_view Line, const std::string_view* W, size_t Count) {
    TRaceEvent Event;
    int64_t Gate = 1;
    const bool Good =
        (Count == 3 && (W[1] == "start" || W[1] == "finish") && ReadWhole(W[2], Event.Step)) ||
        (Count == 4 && W[1] == "gate" && ReadWhole(W[2], Gate) && ReadWhole(W[3], Event.Step));
    if (!Good)
      Fail("expected \"race start STEP\", \"race gate K STEP\" or \"race finish STEP\", not " +
           Quoted(Line));
    Event.Kind = W[1] == "start" ? reStart : W[1] == "gate" ? reGate : reFinish;
    if (Gate < 1 || Gate > MaxReplaySteps) Fail("gate " + std::to_string(Gate) + " is not 1 or more");
    Event.Gate = Event.Kind == reGate ? int32_t(Gate) : 0;
    const std::string Step = std::to_string(Event.Step);
    if (Event.Step < 1) Fail("step " + Step + " is before the first step, 1");
    if (Event.Step > MaxReplaySteps) Fail("step " + Step + " is " + Bound());
    if (!Recording.RaceEvents.empty() && Event.Step < Recording.RaceEvents.back().Step)
      Fail("step " + Step + " does not come after step " +
           std::to_string(Recording.RaceEvents.back().Step));
    Recording.RaceEvents.push_back(Event);
  }

  // "scene SUM FILE": the file's name is the rest of the line.
  void Scene(std::string_view Line, const std::string_view* W, size_t Count) {
    uint64_t Sum = 0;
    const char* End = W[1].data() + W[1].size();
    const bool Good = Count >= 3 && W[1].size() == 16 &&
                      std::from_chars(W[1].data(), End, Sum, 16).ptr == End;
    if (!Good) Fail("expected \"scene CHECKSUM FILE\", not " + Quoted(Line));
    std::string_view Name = Line.substr(size_t(W[2].data() - Line.data()));
    while (!Name.empty() && IsSpace(Name.back())) Name.remove_suffix(1);
    Recording.SceneFile = std::string(Name);
    Recording.SceneLine = LineNumber;
    Recording.SceneSum = Sum;
  }

  void End(std::string_view Line, const std::string_view* W, size_t Count) {
    bool Good = Count == 16 && W[2] == "position" && W[6] == "rotation" &&
                ReadWhole(W[1], Recording.Steps) && Recording.Steps >= 0;
    for (int I = 0; Good && I < 3; ++I) Good = ReadReal(W[3 + I], Recording.Final.Position[I]);
    for (int I = 0; Good && I < 9; ++I) Good = ReadReal(W[7 + I], Recording.Final.Rotation[I]);
    if (!Good)
      Fail("expected \"end STEPS position X Y Z rotation\" and nine numbers, not " +
           Quoted(Line));
    const std::string Steps = std::to_string(Recording.Steps);
    if (Recording.Steps > MaxReplaySteps) Fail(Steps + " steps are " + Bound());
    // Both within the bound: the sum cannot overflow. A change made in the
    // last frame acts on no step; one later is wrong.
    if (!Recording.Changes.empty() && Recording.Changes.back().Step > Recording.Steps + 1)
      Fail("the run ends at step " + Steps + ", before the change at step " +
           std::to_string(Recording.Changes.back().Step));
    if (!Recording.RaceEvents.empty() && Recording.RaceEvents.back().Step > Recording.Steps)
      Fail("the run ends at step " + Steps + ", before the race's step " +
           std::to_string(Recording.RaceEvents.back().Step));
    Ended = true;
  }

  const std::string& File;
  TRecording Recording;
  int64_t LineNumber = 0;
  int64_t LastControls = 0;  // the step of the last change of the controls
  int Version = 1;
  bool Begun = false;  // a line after the header read
  bool Ended = false;
};

// Why a file could not be opened, in the words of the texture warnings.
std::string OpenFailure(int Error) {
  switch (Error) {
    case ENOENT: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "a folder";
    default: return std::strerror(Error);
  }
}

// The same for a file that opened or exists, from its kind.
std::string KindFailure(bool Folder) { return NotRegularText(Folder); }
std::string KindFailure(const struct stat& Status) { return KindFailure(S_ISDIR(Status.st_mode)); }

// Closes a descriptor when it goes.
struct TDescriptor {
  int Fd;
  ~TDescriptor() {
    if (Fd >= 0) close(Fd);
  }
};

// Why a recording to be read was refused when it opened.
std::string Refused(const TReadFile& In) {
  switch (In.Refusal()) {
    case TReadFile::rfOpen:
    case TReadFile::rfStatus: return OpenFailure(In.Error());
    case TReadFile::rfKind: return KindFailure(In.IsFolder());
    default:
      return std::to_string(In.Size()) + " bytes, more than the " + std::to_string(MaxRecordingBytes) +
             " (64 MB) a recording may hold";
  }
}

}  // namespace

TRecording ParseRecording(const std::string& Text, const std::string& File) {
  TRecordingReader Reader(File);
  const std::string_view All(Text);
  size_t Begin = 0;
  while (Begin < All.size()) {
    const size_t End = std::min(All.find('\n', Begin), All.size());
    Reader.Line(All.substr(Begin, End - Begin));
    Begin = End + 1;
  }
  return Reader.Finish();
}

TRecording ReadRecording(const std::string& File) {
  const std::string Unable = "Unable to open file \"" + File + "\": ";
  TReadFile In(File, uint64_t(MaxRecordingBytes));
  if (In.Refusal() != TReadFile::rfNone) throw TError(Unable + Refused(In));
  TRecordingReader Reader(File);
  std::string Pending;  // a line begun in an earlier block
  char Block[65536];
  int64_t Total = 0;
  for (;;) {
    const std::ptrdiff_t Count = In.Read(Block, sizeof Block);
    if (Count < 0) throw TError("Unable to read file \"" + File + "\": " + In.Reason());
    if (Count == 0) break;
    // A file that grows while it is read is still held to the bound.
    Total += Count;
    if (Total > MaxRecordingBytes)
      throw TError(Unable + "more than the " + std::to_string(MaxRecordingBytes) +
                   " bytes (64 MB) a recording may hold");
    std::string_view Rest(Block, size_t(Count));
    for (size_t Newline; (Newline = Rest.find('\n')) != std::string_view::npos;) {
      if (Pending.empty()) {
        Reader.Line(Rest.substr(0, Newline));
      } else {
        Pending.append(Rest.data(), Newline);
        Reader.Line(Pending);
        Pending.clear();
      }
      Rest.remove_prefix(Newline + 1);
    }
    Pending.append(Rest.data(), Rest.size());
  }
  if (!Pending.empty()) Reader.Line(Pending);
  return Reader.Finish();
}

std::string PoseDifference(const TPose& Replayed, const TPose& Recorded) {
  if (Replayed == Recorded) return "";
  double Largest = 0;
  for (int I = 0; I < 3; ++I)
    Largest = std::max(Largest, std::fabs(Replayed.Position[I] - Recorded.Position[I]));
  for (int I = 0; I < 9; ++I)
    Largest = std::max(Largest, std::fabs(Replayed.Rotation[I] - Recorded.Rotation[I]));
  return "replayed " + PoseText(Replayed) + "\nrecorded " + PoseText(Recorded) +
         "\nlargest difference " + Exact(Largest);
}

std::string RecordedSceneName(const std::string& SceneFile) {
  return SceneFile.substr(SceneFile.rfind('/') + 1);
}

TRecorder::TRecorder(const std::string& FileName, std::FILE* Err, const std::string& SceneFile,
                     uint64_t SceneSum, bool Race, int Version)
    : Name(FileName), Err(Err) {
  const std::string Scene = RecordedSceneName(SceneFile);
  const std::string Unable = "Unable to create file \"" + Name + "\": ";
  if (Scene.find_first_of("\n\r") != std::string::npos)
    throw TError(Unable + "its scene's name holds a line break");
  // The scene line is read back without the blanks around its name.
  if (!Scene.empty() && (IsSpace(Scene.front()) || IsSpace(Scene.back())))
    throw TError(Unable + "its scene's name " + QuotedLine(Scene) +
                 " starts or ends with a blank, and could not be found by its replay");
  // Looked at before it is opened: opening a FIFO for writing would wait for
  // a reader, and opening a device may do things of its own.
  struct stat Status;
  const bool Exists = stat(Name.c_str(), &Status) == 0;
  if (Exists && !S_ISREG(Status.st_mode)) throw TError(Unable + KindFailure(Status));
  if (!Exists && errno != ENOENT) throw TError(Unable + OpenFailure(errno));
  // Read and write, not truncated: what is there is looked at first. Still
  // non-blocking, should a FIFO take the file's place meanwhile.
  TDescriptor File{open(Name.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666)};
  if (File.Fd < 0)
    throw TError(Unable + (errno == ENOENT ? std::string("no such folder") : OpenFailure(errno)));
  if (fstat(File.Fd, &Status) != 0) throw TError(Unable + OpenFailure(errno));
  if (!S_ISREG(Status.st_mode)) throw TError(Unable + KindFailure(Status));
  if (Status.st_size > 0) {
    // An earlier recording may go; anything else stays as it is.
    std::string Start(32, '\0');
    const ssize_t Count = pread(File.Fd, &Start[0], Start.size(), 0);
    Start.resize(Count > 0 ? size_t(Count) : 0);
    // Its first line, as far as the longest header goes.
    Start = Start.substr(0, Start.find('\n'));
    if (!Start.empty() && Start.back() == '\r') Start.pop_back();
    bool Recording = false;
    for (const char* First : {RecordingHeader, RecordingHeader2, RecordingHeader3, RecordingHeader4,
                              RecordingHeader4Race})
      Recording = Recording || Start == First;
    if (!Recording) throw TError("\"" + Name + "\" is not a recording; not overwritten");
    if (ftruncate(File.Fd, 0) != 0)
      throw TError(Unable + std::strerror(errno));
  }
  Descriptor = File.Fd;
  File.Fd = -1;
  if (!Put(HeaderLines(Scene, SceneSum, Race, Version), "its first line")) {
    close(Descriptor);
    Descriptor = -1;
    throw TError("Unable to write the recording \"" + Name + "\": " + Failure);
  }
}

TRecorder::~TRecorder() {
  if (Descriptor >= 0) close(Descriptor);
}

bool TRecorder::Put(const std::string& Line, const std::string& Where) {
  if (!Failure.empty() || Descriptor < 0) return false;
  size_t Done = 0;
  while (Done < Line.size()) {
    const ssize_t Count = write(Descriptor, Line.data() + Done, Line.size() - Done);
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) {
      // A line written in part is taken back: the file keeps only whole
      // lines, and so still reads as a recording cut short.
      Failure = std::string(Count < 0 ? std::strerror(errno) : "nothing written") + ", at " + Where;
      if (ftruncate(Descriptor, Written) != 0) Failure += ", a part of the line left in";
      return false;
    }
    Done += size_t(Count);
  }
  Written += int64_t(Line.size());
  return true;
}

void TRecorder::Change(const TControlChange& Change) {
  Write(ChangeLine(Change), "the change of step " + std::to_string(Change.Step));
}

void TRecorder::RaceEvent(const TRaceEvent& Event) {
  Write(RaceLine(Event), "the race's step " + std::to_string(Event.Step));
}

void TRecorder::Continue(const TRecording& SoFar) {
  for (const std::string& Line : DriveLines(SoFar)) Write(Line, "the drive replayed");
}

void TRecorder::Write(const std::string& Line, const std::string& Where) {
  const bool Failed = !Failure.empty();
  if (Put(Line, Where) || Failed) return;
  std::fprintf(Err,
               "Warning: cannot write the recording \"%s\": %s; it keeps the drive up to there, "
               "the drive goes on\n",
               Name.c_str(), Failure.c_str());
  std::fflush(Err);
}

void TRecorder::End(int64_t Steps, const TPose& Final) {
  if (Descriptor < 0) return;
  Put(EndLine(Steps, Final), "its end line");
  if (close(Descriptor) != 0 && Failure.empty()) Failure = std::strerror(errno);
  Descriptor = -1;
  if (!Failure.empty())
    throw TError("Unable to write the recording \"" + Name + "\": " + Failure +
                 "; it replays as a drive cut short");
}

int ReportReplay(std::FILE* Err, const char* Program, const std::string& File,
                 const TRecording& Recording, int64_t StepsRun, const TPose& Final,
                 const std::vector<TRaceEvent>& Race) {
  const std::string RaceOff = RaceDifference(Race, Recording, StepsRun);
  if (!RaceOff.empty()) {
    std::fprintf(Err, "%s: the race of the replay of \"%s\" went otherwise: %s\n", Program,
                 File.c_str(), RaceOff.c_str());
    return 1;
  }
  const long long Steps = Recording.Steps;
  if (StepsRun >= Recording.Steps && !Recording.Ended) {
    std::fprintf(Err,
                 "%s: the recording \"%s\" was cut short (no \"end\" line): replayed its %lld "
                 "steps, there is no final pose to compare\n",
                 Program, File.c_str(), Steps);
    return 0;
  }
  if (StepsRun < Recording.Steps) {
    std::fprintf(Err, "%s: the replay of \"%s\" was stopped after %lld of %lld steps\n", Program,
                 File.c_str(), (long long)StepsRun, Steps);
    return 0;
  }
  const std::string Difference = PoseDifference(Final, Recording.Final);
  if (!Difference.empty()) {
    std::fprintf(Err, "%s: the replay of \"%s\" differs after %lld steps:\n%s\n", Program,
                 File.c_str(), Steps, Difference.c_str());
    return 1;
  }
  std::fprintf(Err, "%s: the replay of \"%s\" matches: %lld steps, the same final pose\n",
               Program, File.c_str(), Steps);
  return 0;
}
