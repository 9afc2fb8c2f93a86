// The recording format, its reader's errors, and the controls it records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "car/recording.h"
#include "tests/car/scene_fixture.h"
#include "tests/error_of.h"

namespace {

TRecording Sample() {
  TRecording R;
  R.Changes = {{1, {hkUp, 4}},
               {41, {hkUp | hkLeft, 4}},
               {97, {0, 2}},
               {98, {hkUp | hkDown | hkLeft | hkRight | hkTab | hkShift, 7}},
               {1000000000000, {hkTab, 0}}};
  R.Steps = 1000000000000;
  // Values whose every bit counts: signed zero, the smallest subnormal,
  // neighbours of 1, a third, an infinity.
  const double Tiny = std::numeric_limits<double>::denorm_min();
  const double Position[3] = {-0.0, 1.0 / 3.0, -123456.789};
  const double Rotation[9] = {std::nextafter(1.0, 2.0), Tiny, -Tiny, 0.0, std::nextafter(1.0, 0.0),
                              1e-300, -std::numeric_limits<double>::infinity(), 0.5, -2.0};
  std::copy(Position, Position + 3, R.Final.Position);
  std::copy(Rotation, Rotation + 9, R.Final.Rotation);
  return R;
}

void ExpectSame(const TRecording& A, const TRecording& B) {
  EXPECT_EQ(A.Changes, B.Changes);
  EXPECT_EQ(A.Steps, B.Steps);
  EXPECT_TRUE(A.Final == B.Final) << PoseDifference(A.Final, B.Final);
}

TEST(Recording, TextReadsBackBitForBit) {
  const TRecording Original = Sample();
  const std::string Text = RecordingText(Original);
  EXPECT_EQ(Text.substr(0, Text.find('\n')), "car-recording 1");
  EXPECT_NE(Text.find("\nat 41 keys up+left skin 4\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\nat 97 keys none skin 2\n"), std::string::npos) << Text;
  ExpectSame(ParseRecording(Text, "x"), Original);
  // Windows line ends and blank lines are no obstacle.
  std::string Crlf;
  for (char C : Text) Crlf += C == '\n' ? std::string("\r\n\r\n") : std::string(1, C);
  ExpectSame(ParseRecording(Crlf, "x"), Original);
}

TEST(Recording, RecorderWritesAFileTheReaderTakes) {
  const std::string File = ::testing::TempDir() + "recorder_" + std::to_string(getpid());
  const TRecording Original = Sample();
  {
    TRecorder Recorder(File);
    for (const TControlChange& Change : Original.Changes) Recorder.Change(Change);
    // Each change is in the file as soon as it is made.
    std::ifstream In(File);
    std::string Lines((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Lines, RecordingText(Original).substr(0, Lines.size()));
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), '\n'), 6);
    Recorder.End(Original.Steps, Original.Final);
  }
  ExpectSame(ReadRecording(File), Original);
  std::remove(File.c_str());
}

TEST(Recording, FilesThatCannotBeWrittenAreReported) {
  EXPECT_EQ(ErrorOf([] { TRecorder("/no/such/folder/drive.rec"); }),
            "Unable to create file \"/no/such/folder/drive.rec\"");
  // A full disc: the header fits the buffer, the failure shows at the end.
  TRecorder Full("/dev/full");
  Full.Change({5, {hkUp, 4}});
  EXPECT_EQ(ErrorOf([&] { Full.End(10, TPose{}); }), "Unable to write the recording \"/dev/full\"");
}

TEST(Recording, BadRecordingsSayFileLineAndWhat) {
  const std::string Head = "car-recording 1\n";
  const std::string End = "end 100 position 0 1 2 rotation 1 0 0 0 1 0 0 0 1\n";
  struct {
    std::string Text;
    std::string Error;
  } const Rows[] = {
      {"", "d.rec:0: empty file, not a car recording"},
      {"car-recording 2\n" + End,
       "d.rec:1: not a car recording: the first line must be \"car-recording 1\""},
      {"step,x,y,z\n1,2,3,4\n",
       "d.rec:1: not a car recording: the first line must be \"car-recording 1\""},
      {Head + "at 5 keys up\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", not \"at 5 keys up\""},
      {Head + "at five keys up skin 4\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", not \"at five keys up skin 4\""},
      {Head + "at 5 keys up skin 4x\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", not \"at 5 keys up skin 4x\""},
      {Head + "at 5 keys up+fly skin 4\n" + End,
       "d.rec:2: unknown keys \"up+fly\" (up, down, left, right, tab, shift joined by +, or none)"},
      {Head + "at 5 keys up++left skin 4\n" + End,
       "d.rec:2: unknown keys \"up++left\" (up, down, left, right, tab, shift joined by +, or "
       "none)"},
      {Head + "at 5 keys up skin 8\n" + End, "d.rec:2: skin 8 is not 0 to 7"},
      {Head + "at 0 keys up skin 4\n" + End, "d.rec:2: step 0 is before the first step, 1"},
      {Head + "at 5 keys up skin 4\nat 9 keys none skin 4\nat 7 keys tab skin 4\n" + End,
       "d.rec:4: step 7 does not come after step 9"},
      {Head + "at 5 keys up skin 4\nat 5 keys none skin 4\n" + End,
       "d.rec:3: step 5 does not come after step 5"},
      {Head + "at 102 keys up skin 4\n" + End,
       "d.rec:3: the run ends at step 100, before the change at step 102"},
      {Head + "at 5 keys up skin 4\n", "d.rec:3: the recording stops without its \"end\" line"},
      {Head, "d.rec:2: the recording stops without its \"end\" line"},
      {Head + End + "at 200 keys up skin 4\n", "d.rec:3: nothing may follow the \"end\" line"},
      {Head + "end 100 position 0 1 rotation 1 0 0 0 1 0 0 0 1\n",
       "d.rec:2: expected \"end STEPS position X Y Z rotation\" and nine numbers, not \"end 100 "
       "position 0 1 rotation 1 0 0 0 1 0 0 0 1\""},
      {Head + "end 100 position 0 1 2,5 rotation 1 0 0 0 1 0 0 0 1\n",
       "d.rec:2: expected \"end STEPS position X Y Z rotation\" and nine numbers, not \"end 100 "
       "position 0 1 2,5 rotation 1 0 0 0 1 0 0 0 1\""},
      {Head + "end -1 position 0 1 2 rotation 1 0 0 0 1 0 0 0 1\n",
       "d.rec:2: expected \"end STEPS position X Y Z rotation\" and nine numbers, not \"end -1 "
       "position 0 1 2 rotation 1 0 0 0 1 0 0 0 1\""},
      {Head + "jump 5\n" + End, "d.rec:2: expected a line \"at ...\" or \"end ...\", not \"jump 5\""},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    EXPECT_EQ(ErrorOf([&] { ParseRecording(Row.Text, "d.rec"); }), Row.Error);
  }
  EXPECT_EQ(ErrorOf([] { ReadRecording("no/such/drive.rec"); }),
            "Unable to open file \"no/such/drive.rec\"");
}

TEST(Recording, PosesCompareBitForBit) {
  TPose A = Sample().Final, B = A;
  EXPECT_EQ(PoseDifference(A, B), "");
  B.Position[0] = 0.0;  // was -0.0
  EXPECT_NE(PoseDifference(A, B), "");
  B = A;
  B.Rotation[8] = std::nextafter(B.Rotation[8], 0.0);
  const std::string Said = PoseDifference(A, B);
  EXPECT_NE(Said.find("replayed position -0 "), std::string::npos) << Said;
  EXPECT_NE(Said.find("largest difference 2.22"), std::string::npos) << Said;
}

// The controls reach the recording as ApplyControls sees them: once per
// change, naming the step from which they act.
TEST(Recording, ApplyControlsReportsEachChangeWithItsStep) {
  std::unique_ptr<TProg> Prog = BoxScene();
  std::vector<TControlChange> Seen;
  Prog->ControlsChanged = [&](const TControlChange& C) { Seen.push_back(C); };
  Prog->ApplyControls();  // the start state: nothing changed
  Prog->HandleKeyDown(KeyEvent(SDLK_UP, true));
  Prog->ApplyControls();
  Prog->ApplyControls();
  for (int I = 0; I < 3; ++I) Prog->PhysicsStep();
  Prog->HandleKeyDown(KeyEvent(SDLK_LEFT, true));
  Prog->HandleKeyDown(KeyEvent(SDLK_2, true));
  Prog->HandleKeyUp(KeyEvent(SDLK_UP, false));
  Prog->ApplyControls();
  // Pressed and released between two looks: never seen, never acted.
  Prog->HandleKeyDown(KeyEvent(SDLK_TAB, true));
  Prog->HandleKeyUp(KeyEvent(SDLK_TAB, false));
  Prog->PhysicsStep();
  Prog->ApplyControls();
  const std::vector<TControlChange> Expected = {{1, {hkUp, 4}}, {4, {hkLeft, 2}}};
  EXPECT_EQ(Seen, Expected);

  // Controls and SetControls are one another's inverse.
  for (const TControlChange& C : Expected) {
    Prog->SetControls(C.Controls);
    EXPECT_EQ(Prog->Controls(), C.Controls);
  }
}

// While a recording plays, the keyboard ends the loop and does nothing else.
TEST(Recording, APlaybackIgnoresTheKeyboardButEscape) {
  std::unique_ptr<TProg> Prog = BoxScene();
  Prog->Loop = std::make_unique<TOpenGlRealTimeLoop>([] {});
  TRecording Drive;
  Drive.Steps = 3;
  Drive.Changes = {{2, {hkRight, 6}}};
  Prog->Playback = &Drive;
  Prog->HandleKeyDown(KeyEvent(SDLK_UP, true));
  Prog->HandleKeyDown(KeyEvent(SDLK_1, true));
  EXPECT_EQ(Prog->Controls(), (TControls{0, 4}));
  for (int I = 0; I < 2; ++I) {
    Prog->PlayRecordedChange();
    Prog->PhysicsStep();
  }
  EXPECT_EQ(Prog->Controls(), (TControls{hkRight, 6}));
  Prog->HandleKeyUp(KeyEvent(SDLK_RIGHT, false));
  EXPECT_EQ(Prog->Controls(), (TControls{hkRight, 6}));
  EXPECT_FALSE(Prog->Loop->Terminated);
  Prog->HandleKeyDown(KeyEvent(SDLK_ESCAPE, true));
  EXPECT_TRUE(Prog->Loop->Terminated);
}

}  // namespace
