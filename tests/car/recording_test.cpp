// The recording format, its reader's errors, and the controls it records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>

#include "car/recording.h"
#include "tests/car/scene_fixture.h"
#include "tests/error_of.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// What Action returns, run by a user who may not read or write what others
// may not: root may do anything, so for root it runs in a child process as
// the user nobody. Nothing when that cannot be arranged.
std::optional<std::string> AsUnprivileged(const std::function<std::string()>& Action) {
  // Without root's rights the permission bits already bind this process, so the action runs right
  // here with no child.
  if (geteuid() != 0) return Action();
  int Pipe[2];
  if (pipe(Pipe) != 0) return std::nullopt;
  // The child works on a copy of this process's memory, so nothing Action changes in variables
  // comes back. Its returned text has to travel through the pipe.
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    // The group goes first: once the user is no longer root, the process may not change its group
    // any more. Exit status 3, like any other but 0, becomes nullopt in the parent.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const std::string Said = Action();
    // A short write counts as a failure, so a text cut off on the way is not taken for the whole
    // answer.
    const bool Sent = write(Pipe[1], Said.data(), Said.size()) == ssize_t(Said.size());
    // _exit ends the child at once, without running exit handlers or flushing the output buffers
    // copied from the parent, which would otherwise print twice.
    _exit(Sent ? 0 : 4);
  }
  // The parent must drop its own write end, or the read loop below would never see the end of the
  // pipe and would hang.
  close(Pipe[1]);
  std::string Said;
  char Block[512];
  // The pipe is drained before the child is waited for. The other way round, a child blocked on a
  // full pipe would never exit, and both would wait for ever.
  for (ssize_t Count; (Count = read(Pipe[0], Block, sizeof Block)) > 0;) Said.append(Block, size_t(Count));
  close(Pipe[0]);
  int Status = 0;
  // A failed fork is caught only here: with no child the pipe ends at once and Said is empty.
  // Testing Child first also keeps waitpid from being called with -1, which would wait for any
  // child.
  if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) ||
      WEXITSTATUS(Status) != 0)
    return std::nullopt;
  return Said;
}

// A scratch folder that other users may enter, as the unprivileged runs must.
struct TOpenScratch {
  // The member Scratch is built before this body runs, although it is declared further down, so
  // its path is there to be changed. Mode 0755 lets others enter and list the folder but not write
  // in it.
  TOpenScratch() { fs::permissions(Scratch.Path, fs::perms(0755)); }
  fs::path operator/(const std::string& Name) const { return Scratch.Path / Name; }
  TScratch Scratch{"car-recording"};
};

// A recording made to strain the format: every kind of change, several within one step, all six
// keys at once, no keys, and the outermost steps. The changes stand in the order they act, and
// their steps never fall. At most one key change belongs to a step, since the reader refuses a
// second one.
TRecording Sample() {
  TRecording R;
  // The car moved twice before one step, and in the step its controls
  // changed, before and after the change.
  R.Changes = {{1, {hkUp, 4}},
               {41, {}, ckReset},
               {41, {hkUp | hkLeft, 4}},
               {41, {}, ckPlace, 4},
               {97, {}, ckPlace, 1},
               {97, {}, ckReset},
               {97, {0, 2}},
               {98, {hkUp | hkDown | hkLeft | hkRight | hkTab | hkShift, 7}},
               {MaxReplaySteps + 1, {}, ckPlace, 2},
               {MaxReplaySteps + 1, {hkTab, 0}}};
  // The longest run the reader takes. The last two changes stand one step beyond it, which is
  // allowed: they are made after the last step and act on none.
  R.Steps = MaxReplaySteps;
  // Values whose every bit counts: signed zero, the smallest subnormal,
  // neighbours of 1, a third, an infinity.
  const double Tiny = std::numeric_limits<double>::denorm_min();
  const double Position[3] = {-0.0, 1.0 / 3.0, -123456.789};
  // Index 6 is the infinity and index 8 is -2.0; the pose comparison test further down relies on
  // both.
  const double Rotation[9] = {std::nextafter(1.0, 2.0), Tiny, -Tiny, 0.0, std::nextafter(1.0, 0.0),
                              1e-300, -std::numeric_limits<double>::infinity(), 0.5, -2.0};
  std::copy(Position, Position + 3, R.Final.Position);
  std::copy(Rotation, Rotation + 9, R.Final.Rotation);
  return R;
}

// The pose is judged by its own equality, and PoseDifference only supplies the words when it
// fails.
void ExpectSame(const TRecording& A, const TRecording& B) {
  EXPECT_EQ(A.Changes, B.Changes);
  EXPECT_EQ(A.Steps, B.Steps);
  EXPECT_TRUE(A.Final == B.Final) << PoseDifference(A.Final, B.Final);
}

TEST(Recording, TextReadsBackBitForBit) {
  const TRecording Original = Sample();
  const std::string Text = RecordingText(Original);
  EXPECT_EQ(Text.substr(0, Text.find('\n')), "car-recording 4");
  EXPECT_NE(Text.find("\nat 41 reset\nat 41 keys up+left skin 4\nat 41 place 4\n"),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find("\nat 97 place 1\nat 97 reset\nat 97 keys none skin 2\n"),
            std::string::npos)
      << Text;
  ExpectSame(ParseRecording(Text, "x"), Original);
  // Recordings of the first version, key changes only, read as ever.
  TRecording Keys = Original;
  Keys.Changes.erase(std::remove_if(Keys.Changes.begin(), Keys.Changes.end(),
                                    [](const TControlChange& C) { return C.Kind != ckControls; }),
                     Keys.Changes.end());
  std::string Old = RecordingText(Keys);
  Old.replace(0, Old.find('\n'), "car-recording 1");
  ExpectSame(ParseRecording(Old, "x"), Keys);
  // Windows line ends and blank lines are no obstacle.
  std::string Crlf;
  for (char C : Text) Crlf += C == '\n' ? std::string("\r\n\r\n") : std::string(1, C);
  ExpectSame(ParseRecording(Crlf, "x"), Original);
}

// The version read chooses the rule a replay drives by, and a drive read
// is written back as it came, old headers too.
TEST(Recording, EachVersionIsReadWithItsRuleAndWrittenBackAsItCame) {
  const std::string End = "end 9 position 0 1 2 rotation 1 0 0 0 1 0 0 0 1\n";
  struct {
    std::string Head;
    int Version;
    bool Race, Holds;
  } const Rows[] = {
      {"car-recording 1\n", 1, false, false},
      {"car-recording 2\n", 2, false, false},
      {"car-recording 3\nrace start 4\n", 3, true, false},
      {"car-recording 4\n", 4, false, true},
      {"car-recording 4 race\nrace start 4\n", 4, true, true},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Head);
    const TRecording Read = ParseRecording(Row.Head + End, "d.rec");
    EXPECT_EQ(Read.Version, Row.Version);
    EXPECT_EQ(Read.Race, Row.Race);
    EXPECT_EQ(HoldsAtRest(Read.Version), Row.Holds);
    // Version 1 has no header of its own to write: it is version 2 with
    // nothing of version 2 in it, replayed by the same rule.
    const std::string Head = Row.Version == 1 ? "car-recording 2\n" : Row.Head;
    EXPECT_EQ(RecordingText(Read), Head + End);
  }
  // Race lines only on a race.
  EXPECT_EQ(ErrorOf([&] { ParseRecording("car-recording 4\nrace start 4\n" + End, "d.rec"); }),
            "d.rec:2: expected a line \"at ...\" or \"end ...\", not \"race start 4\"");
}

TEST(Recording, RecorderWritesAFileTheReaderTakes) {
  // The process number keeps test runs that go on at the same time from sharing a file.
  const std::string File = ::testing::TempDir() + "recorder_" + std::to_string(getpid());
  const TRecording Original = Sample();
  {
    // The recorder lives in a block of its own, so it is gone before the finished file is read
    // back.
    TRecorder Recorder(File);
    for (const TControlChange& Change : Original.Changes) Recorder.Change(Change);
    // Each change is in the file as soon as it is made.
    std::ifstream In(File);
    // Read through a second handle while the recorder is still open: what shows here has left the
    // recorder's own buffers, and would outlast the program being killed.
    std::string Lines((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The recording has no end line yet, so the file is compared with as much of the full text as
    // it holds. An empty file would pass this too, which is why the lines are counted next.
    EXPECT_EQ(Lines, RecordingText(Original).substr(0, Lines.size()));
    // One header and ten changes.
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), '\n'), 11);
    // End adds the line with the step count and the final pose; without it the file would read as
    // a drive cut short.
    Recorder.End(Original.Steps, Original.Final);
  }
  ExpectSame(ReadRecording(File), Original);
  std::remove(File.c_str());
}

// Every place to record to is looked at before anything is written: what
// is refused stays as it was, and nothing waits on a FIFO.
TEST(Recording, RecordTargetsAreCheckedBeforeTheDrive) {
  const TOpenScratch Dir;
  const std::string Fifo = (Dir / "fifo").string();
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0666), 0);
  fs::create_directory(Dir / "folder");
  WriteFile(Dir / "chassis.mesh", "<MESH NAME=\"chassis\"/>\n");
  WriteFile(Dir / "old.rec", "car-recording 1\nat 5 keys up skin 4\n");
  WriteFile(Dir / "empty.rec", "");
  WriteFile(Dir / "version-2.rec", "car-recording 2\nat 5 reset\n");
  WriteFile(Dir / "version-4-race.rec", "car-recording 4 race\nrace start 3\n");
  WriteFile(Dir / "other-version.rec", "car-recording 5\n");
  struct {
    std::string File;
    std::string Error;  // empty: recorded to
  } const Rows[] = {
      {(Dir / "new.rec").string(), ""},
      {(Dir / "old.rec").string(), ""},
      {(Dir / "version-2.rec").string(), ""},
      {(Dir / "version-4-race.rec").string(), ""},
      {(Dir / "empty.rec").string(), ""},
      {(Dir / "no/such/drive.rec").string(), ": no such folder"},
      {(Dir / "folder").string(), ": a folder"},
      {Fifo, ": not a regular file"},
      {"/dev/full", ": not a regular file"},
      {"/dev/null", ": not a regular file"},
      {(Dir / "chassis.mesh").string(), " is not a recording; not overwritten"},
      {(Dir / "other-version.rec").string(), " is not a recording; not overwritten"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.File);
    const bool Regular = fs::is_regular_file(Row.File);
    const std::string Before = Regular ? ReadFile(Row.File) : "";
    const std::string Said = ErrorOf([&] {
      TRecorder Recorder(Row.File);
      Recorder.End(0, TPose{});
    });
    if (Row.Error.empty()) {
      EXPECT_EQ(Said, "");
      EXPECT_EQ(ReadRecording(Row.File).Steps, 0);
      continue;
    }
    const std::string Expected = Row.Error[0] == ':'
                                     ? "Unable to create file \"" + Row.File + "\"" + Row.Error
                                     : "\"" + Row.File + "\"" + Row.Error;
    EXPECT_EQ(Said, Expected);
    if (Regular) {
      EXPECT_EQ(ReadFile(Row.File), Before);
    }
  }
  EXPECT_FALSE(fs::exists(Dir / "no"));

  // What only permissions forbid.
  fs::create_directory(Dir / "read-only");
  fs::permissions(Dir / "read-only", fs::perms(0555));
  WriteFile(Dir / "locked.rec", "car-recording 1\n");
  fs::permissions(Dir / "locked.rec", fs::perms(0444));
  const std::optional<std::string> Said = AsUnprivileged([&] {
    return ErrorOf([&] { TRecorder((Dir / "read-only/drive.rec").string()); }) + "\n" +
           ErrorOf([&] { TRecorder((Dir / "locked.rec").string()); });
  });
  if (!Said) GTEST_SKIP() << "cannot run as a user without root's rights here";
  EXPECT_EQ(*Said, "Unable to create file \"" + (Dir / "read-only/drive.rec").string() +
                       "\": permission denied\nUnable to create file \"" +
                       (Dir / "locked.rec").string() + "\": permission denied");
}

// A write that fails mid-drive (here the file size limit, as a full disc
// would) is said at once; the file keeps its whole lines and replays as a
// drive cut short.
TEST(Recording, AWriteFailingMidDriveIsSaidAtOnce) {
  const TOpenScratch Dir;
  const std::string File = (Dir / "drive.rec").string();
  // In memory: a file would be held to the size limit too.
  char* Said = nullptr;
  size_t SaidSize = 0;
  std::FILE* Err = open_memstream(&Said, &SaidSize);
  ASSERT_NE(Err, nullptr);
  rlimit Old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
  // The header and the first change fit (36 bytes); the second only in part.
  const rlimit Small{40, Old.rlim_max};
  signal(SIGXFSZ, SIG_IGN);
  std::string AtEnd;
  {
    TRecorder Recorder(File, Err);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    Recorder.Change({5, {hkUp, 4}});
    Recorder.Change({9, {hkUp | hkLeft, 4}});
    Recorder.Change({12, {0, 4}});
    AtEnd = ErrorOf([&] { Recorder.End(20, TPose{}); });
  }
  setrlimit(RLIMIT_FSIZE, &Old);
  signal(SIGXFSZ, SIG_DFL);
  std::fclose(Err);
  const std::string Warning(Said, SaidSize);
  std::free(Said);
  // Once, not at every change.
  EXPECT_EQ(Warning, "Warning: cannot write the recording \"" + File +
                                   "\": File too large, at the change of step 9; it keeps the "
                                   "drive up to there, the drive goes on\n");
  EXPECT_EQ(AtEnd, "Unable to write the recording \"" + File +
                       "\": File too large, at the change of step 9; it replays as a drive cut "
                       "short");
  EXPECT_EQ(ReadFile(File), "car-recording 4\nat 5 keys up skin 4\n");
  const TRecording Kept = ReadRecording(File);
  EXPECT_FALSE(Kept.Ended);
  EXPECT_EQ(Kept.Steps, 5);
}

TEST(Recording, BadRecordingsSayFileLineAndWhat) {
  const std::string Head = "car-recording 2\n";
  const std::string End = "end 100 position 0 1 2 rotation 1 0 0 0 1 0 0 0 1\n";
  struct {
    std::string Text;
    std::string Error;
  } const Rows[] = {
      {"", "d.rec:0: empty file, not a car recording"},
      {"car-recording 5\n" + End,
       "d.rec:1: not a car recording: the first line must be \"car-recording 1\", \"car-recording 2\", \"car-recording 3\", \"car-recording 4\" or \"car-recording 4 race\""},
      {"step,x,y,z\n1,2,3,4\n",
       "d.rec:1: not a car recording: the first line must be \"car-recording 1\", \"car-recording 2\", \"car-recording 3\", \"car-recording 4\" or \"car-recording 4 race\""},
      // The scene of version 2, in its second line only.
      {"car-recording 1\nscene 0123456789abcdef c.xml\n" + End,
       "d.rec:2: expected a line \"at ...\" or \"end ...\", not \"scene 0123456789abcdef c.xml\""},
      // The car moved, in version 2 only: said before anything else wrong
      // with the line, and a cut-short file alike.
      {"car-recording 1\nat 5 keys up skin 4\nat 9 reset\n" + End,
       "d.rec:3: a recording of version 1 holds key changes only: \"at STEP reset\" and \"at "
       "STEP place N\" came with version 2"},
      {"car-recording 1\r\nat 9 place 2\r\n",
       "d.rec:2: a recording of version 1 holds key changes only: \"at STEP reset\" and \"at "
       "STEP place N\" came with version 2"},
      {"car-recording 1\nat 5 place 9\n" + End,
       "d.rec:2: a recording of version 1 holds key changes only: \"at STEP reset\" and \"at "
       "STEP place N\" came with version 2"},
      {"car-recording 1\nat five reset now\n" + End,
       "d.rec:2: a recording of version 1 holds key changes only: \"at STEP reset\" and \"at "
       "STEP place N\" came with version 2"},
      // Race lines come with version 3, and say a step in order.
      {Head + "race start 5\n" + End,
       "d.rec:2: expected a line \"at ...\" or \"end ...\", not \"race start 5\""},
      {"car-recording 3\nrace start\n" + End,
       "d.rec:2: expected \"race start STEP\", \"race gate K STEP\" or \"race finish STEP\", not "
       "\"race start\""},
      {"car-recording 3\nrace lap 1 5\n" + End,
       "d.rec:2: expected \"race start STEP\", \"race gate K STEP\" or \"race finish STEP\", not "
       "\"race lap 1 5\""},
      {"car-recording 3\nrace gate 0 5\n" + End, "d.rec:2: gate 0 is not 1 or more"},
      {"car-recording 3\nrace start 0\n" + End, "d.rec:2: step 0 is before the first step, 1"},
      {"car-recording 3\nrace start 9\nrace gate 1 7\n" + End, "d.rec:3: step 7 does not come after step 9"},
      {"car-recording 3\nrace finish 101\n" + End,
       "d.rec:3: the run ends at step 100, before the race's step 101"},
      // Version 1 says only what it holds.
      {"car-recording 1\nat 5 keys up\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", not \"at 5 keys up\""},
      {"car-recording 2\nscene 12345 c.xml\n" + End,
       "d.rec:2: expected \"scene CHECKSUM FILE\", not \"scene 12345 c.xml\""},
      {"car-recording 2\nscene 0123456789abcdef\n" + End,
       "d.rec:2: expected \"scene CHECKSUM FILE\", not \"scene 0123456789abcdef\""},
      {"car-recording 2\nat 5 keys up skin 4\nscene 0123456789abcdef c.xml\n" + End,
       "d.rec:3: expected a line \"at ...\" or \"end ...\", not \"scene 0123456789abcdef c.xml\""},
      {Head + "at 5 keys up\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place N\", not \"at 5 keys up\""},
      {Head + "at five keys up skin 4\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place N\", not \"at five keys up skin 4\""},
      {Head + "at 5 keys up skin 4x\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place N\", not \"at 5 keys up skin 4x\""},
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
      {Head + "at 102 reset\n" + End,
       "d.rec:3: the run ends at step 100, before the change at step 102"},
      // The car moved: the step, "reset" or "place" and its number, in order.
      {Head + "at 5 keys up skin 4\nat 9 reset\nat 7 reset\n" + End,
       "d.rec:4: step 7 does not come after step 9"},
      {Head + "at 9 place 2\nat 7 keys up skin 4\n" + End,
       "d.rec:3: step 7 does not come after step 9"},
      {Head + "at 9 keys up skin 4\nat 9 reset\nat 9 keys none skin 4\n" + End,
       "d.rec:4: step 9 does not come after step 9"},
      {Head + "at 0 reset\n" + End, "d.rec:2: step 0 is before the first step, 1"},
      {Head + "at 100000002 place 1\n", "d.rec:2: step 100000002 is beyond the 100000000 steps a replay runs at most"},
      {Head + "at 5 place 5\n" + End, "d.rec:2: place 5 is not 1 to 4"},
      {Head + "at 5 place 0\n" + End, "d.rec:2: place 0 is not 1 to 4"},
      {Head + "at 5 place -1\n" + End, "d.rec:2: place -1 is not 1 to 4"},
      {Head + "at 5 place 99999999999999999999\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place "
       "N\", not \"at 5 place 99999999999999999999\""},
      {Head + "at 5 place\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place "
       "N\", not \"at 5 place\""},
      {Head + "at 5 place 2 3\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place "
       "N\", not \"at 5 place 2 3\""},
      {Head + "at 5 reset now\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place "
       "N\", not \"at 5 reset now\""},
      {Head + "at 5 place jump\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place "
       "N\", not \"at 5 place jump\""},
      {Head + "at five reset\n" + End,
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place "
       "N\", not \"at five reset\""},
      {Head + "at 5 keys up skin 4\nend 1000000000000 position 0 1 2 rotation 1 0 0 0 1 0 0 0 1\n",
       "d.rec:3: 1000000000000 steps are beyond the 100000000 steps a replay runs at most"},
      {Head + "at 3 keys up skin 4\nend 9223372036854775807 position 0 1 2 rotation 1 0 0 0 1 0 0 "
              "0 1\n",
       "d.rec:3: 9223372036854775807 steps are beyond the 100000000 steps a replay runs at most"},
      {Head + "at 100000002 keys up skin 4\n",
       "d.rec:2: step 100000002 is beyond the 100000000 steps a replay runs at most"},
      {Head + "at 9223372036854775808 keys up skin 4\n",
       "d.rec:2: expected \"at STEP keys KEYS skin SKIN\", \"at STEP reset\" or \"at STEP place N\", not \"at 9223372036854775808 keys up "
       "skin 4\""},
      {Head + "at 1 keys up skin 9223372036854775807\n",
       "d.rec:2: skin 9223372036854775807 is not 0 to 7"},
      // What the file holds reaches the terminal escaped, and no more than 80 bytes of it.
      {Head + "\033]0;X\007\n", "d.rec:2: expected a line \"at ...\" or \"end ...\", not \"\\x1b]0;X\\x07\""},
      {Head + std::string("jump\0\xff\\\"", 8) + "\n",
       "d.rec:2: expected a line \"at ...\" or \"end ...\", not \"jump\\x00\\xff\\\\\\\"\""},
      {Head + "at 5 keys up+\033[2J skin 4\n",
       "d.rec:2: unknown keys \"up+\\x1b[2J\" (up, down, left, right, tab, shift joined by +, or none)"},
      {Head + std::string(10000000, 'x') + "\n",
       "d.rec:2: expected a line \"at ...\" or \"end ...\", not \"" + std::string(80, 'x') +
           "\" (the first 80 of its 10000000 bytes)"},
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
}

// A recording cut short (the program killed before its end line) holds its
// changes, and plays up to the last of them.
TEST(Recording, ACutShortRecordingReadsAsFarAsItGoes) {
  struct {
    std::string Text;
    // The step of the last change, or 0 without any. The last row lacks even its final line end,
    // and its change at step 90 still counts.
    int64_t Steps;
    size_t Changes;
  } const Rows[] = {
      {"car-recording 1\n", 0, 0},
      {"car-recording 1", 0, 0},
      {"car-recording 1\nat 5 keys up skin 4\n\n", 5, 1},
      {"car-recording 2\nat 5 keys up skin 4\nat 70 reset\nat 70 place 3\n", 70, 3},
      {"car-recording 1\r\nat 5 keys up skin 4\r\nat 90 keys none skin 2", 90, 2},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    const TRecording R = ParseRecording(Row.Text, "d.rec");
    // Ended tells a finished recording from one cut short; the step count alone could not, since
    // both have one.
    EXPECT_FALSE(R.Ended);
    EXPECT_EQ(R.Steps, Row.Steps);
    EXPECT_EQ(R.Changes.size(), Row.Changes);
    // Written again, it is still cut short, and the same.
    const TRecording Again = ParseRecording(RecordingText(R), "d.rec");
    // Writing must leave out the end line for such a recording. With one, the copy would claim a
    // final pose that was never taken down.
    EXPECT_FALSE(Again.Ended);
    EXPECT_EQ(Again.Changes, R.Changes);
  }
}

// Files read line by line, whatever the blocks they are read in; what cannot
// be opened says why, and a file too large is refused before it is read.
TEST(Recording, FilesAreReadLineByLineWithinBounds) {
  const TOpenScratch Dir;
  // Lines across the reader's blocks.
  TRecording Long = Sample();
  // Only the changes are replaced; the final pose of Sample stays and makes the round trip too.
  Long.Changes.clear();
  // The masks run from 0 to 63 and the skins from 0 to 7, so the lines differ in length and meet
  // the edges of the blocks at ever different places.
  for (int64_t Step = 1; Step <= 20000; ++Step)
    Long.Changes.push_back({Step * 997, {unsigned(Step % 64), int32_t(Step % 8)}});
  // 19940000, the step of the last change, well below the most a replay runs.
  Long.Steps = 20000 * 997;
  WriteFile(Dir / "long.rec", RecordingText(Long));
  ExpectSame(ReadRecording((Dir / "long.rec").string()), Long);
  // Many blank lines are only many lines.
  WriteFile(Dir / "blank.rec", "car-recording 1\n" + std::string(3000000, '\n') + "jump\n");
  EXPECT_EQ(ErrorOf([&] { ReadRecording((Dir / "blank.rec").string()); }),
            (Dir / "blank.rec").string() +
                ":3000002: expected a line \"at ...\" or \"end ...\", not \"jump\"");

  const std::string Fifo = (Dir / "fifo").string();
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0666), 0);
  fs::create_directory(Dir / "folder");
  {
    // The header is valid, so only the size can be the reason for refusal. The stream closes with
    // its block, before the file is stretched.
    std::ofstream Large(Dir / "large.rec");
    Large << "car-recording 1\n";
  }
  // 200 times 1048576 gives the 209715200 bytes of the message, against a bound of 64 times as
  // much.
  fs::resize_file(Dir / "large.rec", 200 << 20);  // sparse: costs no disc
  struct {
    std::string File;
    // The kind of file is settled before reading: /dev/zero would never end, and opening the FIFO
    // would wait for a writer.
    std::string Reason;
  } const Rows[] = {
      {(Dir / "none.rec").string(), "no such file"},
      {(Dir / "none/drive.rec").string(), "no such file"},
      {(Dir / "folder").string(), "a folder"},
      {Fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {(Dir / "large.rec").string(),
       "209715200 bytes, more than the 67108864 (64 MB) a recording may hold"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.File);
    EXPECT_EQ(ErrorOf([&] { ReadRecording(Row.File); }),
              "Unable to open file \"" + Row.File + "\": " + Row.Reason);
  }

  WriteFile(Dir / "unreadable.rec", "car-recording 1\n");
  // Only the owner's write bit is left, so neither an ordinary owner nor the user nobody may read
  // the file.
  fs::permissions(Dir / "unreadable.rec", fs::perms(0200));
  const std::optional<std::string> Said = AsUnprivileged(
      [&] { return ErrorOf([&] { ReadRecording((Dir / "unreadable.rec").string()); }); });
  if (!Said) GTEST_SKIP() << "cannot run as a user without root's rights here";
  EXPECT_EQ(*Said,
            "Unable to open file \"" + (Dir / "unreadable.rec").string() + "\": permission denied");
}

TEST(Recording, PosesCompareBitForBit) {
  TPose A = Sample().Final, B = A;
  EXPECT_EQ(PoseDifference(A, B), "");
  // The two zeros are equal under ==, so a comparison of values would miss this change.
  B.Position[0] = 0.0;  // was -0.0
  EXPECT_NE(PoseDifference(A, B), "");
  B = A;
  // The value is -2.0, and its neighbour towards zero lies 2 to the power -52 away, about
  // 2.22e-16, the number looked for in the message.
  B.Rotation[8] = std::nextafter(B.Rotation[8], 0.0);
  // The first pose is the one called replayed. Both hold the same infinity, and subtracting it
  // from itself gives no number; the largest difference must come out as 2.22 all the same.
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

  // The held controls are those the last change reported.
  EXPECT_EQ(Prog->Controls, Expected.back().Controls);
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
  EXPECT_EQ(Prog->Controls, (TControls{0, 4}));
  Prog->PhysicsStep();
  const TPose Before = PoseOf(Prog->World->Car->ChassisBody);
  Prog->HandleKeyDown(KeyEvent(SDLK_r, true));
  Prog->HandleKeyDown(KeyEvent(SDLK_F2, true));
  EXPECT_TRUE(PoseOf(Prog->World->Car->ChassisBody) == Before);
  Prog->World->StepCount = 0;
  for (int I = 0; I < 2; ++I) {
    Prog->PlayRecordedChange();
    Prog->PhysicsStep();
  }
  EXPECT_EQ(Prog->Controls, (TControls{hkRight, 6}));
  Prog->HandleKeyUp(KeyEvent(SDLK_RIGHT, false));
  EXPECT_EQ(Prog->Controls, (TControls{hkRight, 6}));
  EXPECT_FALSE(Prog->Loop->Terminated);
  Prog->HandleKeyDown(KeyEvent(SDLK_ESCAPE, true));
  EXPECT_TRUE(Prog->Loop->Terminated);
}

}  // namespace
