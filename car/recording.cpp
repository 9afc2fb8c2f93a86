#include "car/recording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

#include "xml/error.h"
#include "xml/streams.h"

const char* const RecordingHeader = "car-recording 1";

namespace {

const struct {
  const char* Name;
  unsigned Bit;
} KeyNames[] = {{"up", hkUp},     {"down", hkDown}, {"left", hkLeft},
                {"right", hkRight}, {"tab", hkTab},   {"shift", hkShift}};

// The shortest text that reads back as the same double, "." whatever the
// locale.
std::string Exact(double Value) {
  char Buffer[32];
  const std::to_chars_result R = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, R.ptr);
}

bool ReadWhole(const std::string& Word, int64_t& Value) {
  if (Word.empty() || Word[0] == '+') return false;
  const char* End = Word.data() + Word.size();
  const std::from_chars_result R = std::from_chars(Word.data(), End, Value);
  return R.ec == std::errc() && R.ptr == End;
}

// Also "inf" and "nan": a drive that ended in a blown-up pose is still one.
bool ReadReal(const std::string& Word, double& Value) {
  const char* End = Word.data() + Word.size();
  const std::from_chars_result R = std::from_chars(Word.data(), End, Value);
  return R.ec == std::errc() && R.ptr == End;
}

std::vector<std::string> Words(const std::string& Line) {
  std::vector<std::string> Result;
  std::istringstream In(Line);
  std::string Word;
  while (In >> Word) Result.push_back(Word);
  return Result;
}

}  // namespace

std::string KeysText(unsigned Keys) {
  std::string Text;
  for (const auto& K : KeyNames)
    if (Keys & K.Bit) Text += (Text.empty() ? "" : "+") + std::string(K.Name);
  return Text.empty() ? "none" : Text;
}

bool ParseKeys(const std::string& Text, unsigned& Keys) {
  Keys = 0;
  size_t Begin = 0;
  for (;;) {
    const size_t End = std::min(Text.find('+', Begin), Text.size());
    const std::string Name = Text.substr(Begin, End - Begin);
    unsigned Bit = 0;
    for (const auto& K : KeyNames)
      if (Name == K.Name) Bit = K.Bit;
    if (Bit == 0) return false;
    Keys |= Bit;
    if (End == Text.size()) return true;
    Begin = End + 1;
  }
}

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

std::string ChangeLine(const TControlChange& Change) {
  return "at " + std::to_string(Change.Step) + " keys " + KeysText(Change.Controls.Keys) +
         " skin " + std::to_string(Change.Controls.Skin) + "\n";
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

std::string RecordingText(const TRecording& Recording) {
  std::string Text = std::string(RecordingHeader) + "\n";
  for (const TControlChange& Change : Recording.Changes) Text += ChangeLine(Change);
  return Text + EndLine(Recording.Steps, Recording.Final);
}

TRecording ParseRecording(const std::string& Text, const std::string& File) {
  TRecording Recording;
  int LineNumber = 0;
  bool Ended = false;
  auto Fail = [&](const std::string& What) {
    throw TError(File + ":" + std::to_string(LineNumber) + ": " + What);
  };
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    ++LineNumber;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (LineNumber == 1) {
      if (Line != RecordingHeader)
        Fail("not a car recording: the first line must be \"" + std::string(RecordingHeader) +
             "\"");
      continue;
    }
    const std::vector<std::string> W = Words(Line);
    if (W.empty()) continue;
    if (Ended) Fail("nothing may follow the \"end\" line");
    if (W[0] == "at") {
      TControlChange Change;
      int64_t Skin = -1;
      if (W.size() != 6 || W[2] != "keys" || W[4] != "skin" || !ReadWhole(W[1], Change.Step) ||
          !ReadWhole(W[5], Skin))
        Fail("expected \"at STEP keys KEYS skin SKIN\", not \"" + Line + "\"");
      if (W[3] != "none" && !ParseKeys(W[3], Change.Controls.Keys))
        Fail("unknown keys \"" + W[3] + "\" (up, down, left, right, tab, shift joined by +, or none)");
      if (Skin < 0 || Skin > 7) Fail("skin " + W[5] + " is not 0 to 7");
      Change.Controls.Skin = int32_t(Skin);
      if (Change.Step < 1) Fail("step " + W[1] + " is before the first step, 1");
      if (!Recording.Changes.empty() && Change.Step <= Recording.Changes.back().Step)
        Fail("step " + W[1] + " does not come after step " +
             std::to_string(Recording.Changes.back().Step));
      Recording.Changes.push_back(Change);
    } else if (W[0] == "end") {
      bool Good = W.size() == 16 && W[2] == "position" && W[6] == "rotation" &&
                  ReadWhole(W[1], Recording.Steps) && Recording.Steps >= 0;
      for (int I = 0; Good && I < 3; ++I) Good = ReadReal(W[3 + I], Recording.Final.Position[I]);
      for (int I = 0; Good && I < 9; ++I) Good = ReadReal(W[7 + I], Recording.Final.Rotation[I]);
      if (!Good)
        Fail("expected \"end STEPS position X Y Z rotation\" and nine numbers, not \"" + Line +
             "\"");
      // A change made in the last frame acts on no step; one later is wrong.
      if (!Recording.Changes.empty() && Recording.Changes.back().Step > Recording.Steps + 1)
        Fail("the run ends at step " + W[1] + ", before the change at step " +
             std::to_string(Recording.Changes.back().Step));
      Ended = true;
    } else {
      Fail("expected a line \"at ...\" or \"end ...\", not \"" + Line + "\"");
    }
  }
  if (LineNumber == 0) Fail("empty file, not a car recording");
  if (!Ended) {
    ++LineNumber;
    Fail("the recording stops without its \"end\" line");
  }
  return Recording;
}

TRecording ReadRecording(const std::string& File) {
  return ParseRecording(TMemoryStream::FromFile(File).Bytes(), File);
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

TRecorder::TRecorder(const std::string& FileName) : Name(FileName) {
  File = std::fopen(FileName.c_str(), "w");
  if (!File) throw TError("Unable to create file \"" + FileName + "\"");
  Put(std::string(RecordingHeader) + "\n");
}

TRecorder::~TRecorder() {
  if (File) std::fclose(File);
}

void TRecorder::Put(const std::string& Line) {
  if (std::fputs(Line.c_str(), File) == EOF || std::fflush(File) != 0) Failed = true;
}

void TRecorder::Change(const TControlChange& Change) { Put(ChangeLine(Change)); }

void TRecorder::End(int64_t Steps, const TPose& Final) {
  Put(EndLine(Steps, Final));
  const bool Closed = std::fclose(File) == 0;
  File = nullptr;
  if (Failed || !Closed) throw TError("Unable to write the recording \"" + Name + "\"");
}

int ReportReplay(std::FILE* Err, const char* Program, const std::string& File,
                 const TRecording& Recording, int64_t StepsRun, const TPose& Final) {
  const long long Steps = Recording.Steps;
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
