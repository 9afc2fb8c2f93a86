// The real program started on bad media, on the display the tests run on: a
// bad mesh ends start-up at once with one line on standard error and status
// 1; a bad texture is one warning and the program runs on and still answers
// a quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

// The names the cases below use.
const auto& Slurp = ReadFile;
const auto& Spill = WriteFile;

// car run in Dir on the display the tests run on, its output in Dir; its
// data held to 1 GB, so a file read without bound fails at once instead of
// taking the machine's memory.
class TCarRun : public TChild {
 public:
  explicit TCarRun(const fs::path& Dir)
      : TChild({CAR_BINARY_DIR "/car/car"}, Dir, CarEnv(std::getenv("DISPLAY")), Dir, uint64_t(1) << 30) {}
  static bool WaitFor(double Seconds, const std::function<bool()>& Done) {
    return ::WaitFor(Seconds, Done);
  }
};

// A flat square mesh named Name over the corners (±Half, Y, ±Half), one
// corner's X replaced by CornerX when given.
std::string Square(const std::string& Name, const std::string& Half, const std::string& CornerX = "") {
  std::string Points;
  const char* Signs[4][2] = {{"-", "-"}, {"", "-"}, {"", ""}, {"-", ""}};
  for (int I = 0; I < 4; ++I)
    Points += "<VERTEX id=\"" + std::to_string(I) + "\"><X>" +
              (I == 2 && !CornerX.empty() ? CornerX : Signs[I][0] + Half) + "</X><Y>0</Y><Z>" + Signs[I][1] +
              Half + "</Z></VERTEX>";
  return "<MESH><NAME>" + Name + "</NAME><FACECOUNT>2</FACECOUNT><POINTCOUNT>4</POINTCOUNT><POINTS>" + Points +
         "</POINTS><FACES><FACE id=\"0\"><A>0</A><B>2</B><C>1</C></FACE>"
         "<FACE id=\"1\"><A>0</A><B>3</B><C>2</C></FACE></FACES></MESH>";
}

// Replaces File by a FIFO, or by a link to Target.
void MakeFifo(const fs::path& File) {
  fs::remove(File);
  ASSERT_EQ(mkfifo(File.c_str(), 0600), 0);
}
void MakeLink(const fs::path& File, const fs::path& Target) {
  fs::remove(File);
  fs::create_symlink(Target, File);
}

std::string NoFaces(const std::string& Name) {
  return "<MESH><NAME>" + Name + "</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><POINTS/><FACES/></MESH>";
}

class BadMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    ASSERT_FALSE(Dir.empty()) << "no scratch folder";
  }

  // A fresh copy of the media, which Spoil then changes.
  void SpoilMedia(const std::function<void(const fs::path& Obj)>& Spoil) {
    fs::remove_all(Dir / "obj");
    fs::copy(fs::path(CAR_SOURCE_DIR) / "obj", Dir / "obj");
    Spoil(Dir / "obj");
  }

  const TScratch Scratch{"car-badmedia"};
  const fs::path Dir = Scratch.Path;
};

const std::string Bound = ", beyond \u00b1100000, the bound of a collision surface on every axis";

}  // namespace

TEST_F(BadMedia, ABadMeshEndsStartUpAtOnceWithOneLineNamingTheFile) {
  const std::string Many =
      "<MESH><NAME>road</NAME><FACECOUNT>4194304</FACECOUNT><POINTCOUNT>3</POINTCOUNT><POINTS/><FACES/></MESH>";
  // The road cut off halfway, inside a number: just after a decimal point.
  const std::string Road = Slurp(fs::path(CAR_SOURCE_DIR) / "obj/road.mesh");
  const size_t Cut = Road.find('.', Road.size() / 2) + 1;
  const std::string Before = Road.substr(0, Cut);
  const std::string CutLine = std::to_string(std::count(Before.begin(), Before.end(), '\n') + 1);
  const std::string CutColumn = std::to_string(Cut - Before.rfind('\n'));
  const struct {
    const char* What;
    std::function<void(const fs::path&)> Spoil;
    std::string Line;
  } Cases[] = {
      {"a road with no faces", [](const fs::path& Obj) { Spill(Obj / "road.mesh", NoFaces("road")); },
       "obj/road.mesh: a collision surface needs at least one face, and it has none"},
      {"a loop with no faces", [](const fs::path& Obj) { Spill(Obj / "loop.mesh", NoFaces("loop")); },
       "obj/loop.mesh: a collision surface needs at least one face, and it has none"},
      {"an obstacle infinite once scaled ten times",
       [](const fs::path& Obj) { Spill(Obj / "test.mesh", Square("test", "1", "3.5e37")); },
       "obj/test.mesh: point 2 has X = inf" + Bound},
      {"a road reaching far out",
       [](const fs::path& Obj) { Spill(Obj / "road.mesh", Square("road", "10", "1e15")); },
       "obj/road.mesh: point 2 has X = 1e+15" + Bound},
      {"a road of a million on each side",
       [](const fs::path& Obj) { Spill(Obj / "road.mesh", Square("road", "1e6")); },
       "obj/road.mesh: point 0 has X = -1e+06" + Bound},
      {"a count the file cannot back",
       [&](const fs::path& Obj) { Spill(Obj / "road.mesh", Many); },
       "obj/road.mesh: Face count 4194304 is out of range (0 ... " + std::to_string(Many.size()) + ")"},
      {"a road cut off halfway",
       [&](const fs::path& Obj) { Spill(Obj / "road.mesh", Road.substr(0, Cut)); },
       "obj/road.mesh:" + std::to_string(Cut) + " (line " + CutLine + ", column " + CutColumn + "): Fine stream!"},
      {"a value that is no number",
       [](const fs::path& Obj) { Spill(Obj / "road.mesh", Square("road", "10", "nan")); },
       "obj/road.mesh: \"nan\" is an invalid float"},
      {"a FIFO for the chassis", [](const fs::path& Obj) { MakeFifo(Obj / "chassis.mesh"); },
       "Unable to open file \"obj/chassis.mesh\""},
      {"the chassis linked to /dev/zero", [](const fs::path& Obj) { MakeLink(Obj / "chassis.mesh", "/dev/zero"); },
       "Unable to open file \"obj/chassis.mesh\""},
      // A regular file whose size says 0, and which never ends.
      {"the chassis linked to /proc/self/pagemap",
       [](const fs::path& Obj) { MakeLink(Obj / "chassis.mesh", "/proc/self/pagemap"); },
       "Unable to open file \"obj/chassis.mesh\": larger than 64 MB"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    SpoilMedia(Case.Spoil);
    TCarRun Car(Dir);
    EXPECT_EQ(Car.WaitExit(30), std::optional<int>(1));
    EXPECT_EQ(Car.Stderr(), Case.Line + "\n");
  }
}

TEST_F(BadMedia, ChassisAndWheelWithoutFacesDrawNothingAndRun) {
  SpoilMedia([](const fs::path& Obj) {
    Spill(Obj / "chassis.mesh", NoFaces("chassis"));
    Spill(Obj / "ruota.mesh", NoFaces("ruota"));
  });
  TCarRun Car(Dir);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(Car.Running()) << Car.Stderr();
  EXPECT_EQ(Car.Quit(20), std::optional<int>(0));
  EXPECT_EQ(Car.Stderr(), "");
}

// The renderer asks for "loop" every frame: the file is read once and the
// difference of names said once, however long the program runs.
TEST_F(BadMedia, ALoopNamedOtherwiseIsReadOnce) {
  SpoilMedia([](const fs::path& Obj) {
    std::string Loop = Slurp(Obj / "loop.mesh");
    const size_t At = Loop.find("<NAME>loop</NAME>");
    ASSERT_NE(At, std::string::npos);
    Loop.replace(At, 17, "<NAME>looping</NAME>");
    Spill(Obj / "loop.mesh", Loop);
  });
  TCarRun Car(Dir);
  const std::string Warning = "Warning: mesh \"obj/loop.mesh\" has the NAME \"looping\", not \"loop\"\n";
  ASSERT_TRUE(TCarRun::WaitFor(30, [&] { return Car.Stderr() == Warning || !Car.Running(); }));
  std::this_thread::sleep_for(std::chrono::seconds(3));  // some hundred frames
  EXPECT_EQ(Car.Quit(20), std::optional<int>(0));
  EXPECT_EQ(Car.Stderr(), Warning);
}

// A scene file's world is built once, before the window opens: its mesh is
// read once and the difference of names said once.
TEST_F(BadMedia, ASceneFilesWorldIsBuiltOnce) {
  SpoilMedia([](const fs::path& Obj) {
    std::string Loop = Slurp(Obj / "loop.mesh");
    Loop.replace(Loop.find("<NAME>loop</NAME>"), 17, "<NAME>looping</NAME>");
    Spill(Obj / "loop.mesh", Loop);
  });
  Spill(Dir / "loop.scene",
        "<scene version=\"1\"><ground texture=\"marmoblu\"/><car driven=\"true\" y=\"6\"/>"
        "<trimesh mesh=\"loop\" x=\"-80\" z=\"20\" texture=\"text\"/></scene>");
  TChild Car({CAR_BINARY_DIR "/car/car", "--scene", "loop.scene"}, Dir, CarEnv(std::getenv("DISPLAY")), Dir);
  const std::string Warning = "Warning: mesh \"obj/loop.mesh\" has the NAME \"looping\", not \"loop\"\n";
  ASSERT_TRUE(TCarRun::WaitFor(30, [&] { return Car.Stderr() == Warning || !Car.Running(); }));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(Car.Quit(20), std::optional<int>(0));
  EXPECT_EQ(Car.Stderr(), Warning);
}

TEST_F(BadMedia, ABadTextureIsOneWarningAndTheProgramAnswersAQuit) {
  // A PNG header of 16383 x 16383 pixels, with no pixels after it.
  const std::string Huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x3f\xff\0\0\x3f\xff\x08\x02\0\0\0", 29);
  const struct {
    const char* What;
    std::function<void(const fs::path&)> Spoil;
    std::string Reason;
  } Cases[] = {
      {"a FIFO", [](const fs::path& Obj) { MakeFifo(Obj / "cassa.png"); }, "not a regular file"},
      {"a link to /dev/zero", [](const fs::path& Obj) { MakeLink(Obj / "cassa.png", "/dev/zero"); }, "not a regular file"},
      {"a link to /proc/self/pagemap", [](const fs::path& Obj) { MakeLink(Obj / "cassa.png", "/proc/self/pagemap"); },
       "larger than 64 MB"},
      {"a picture too large", [&](const fs::path& Obj) { Spill(Obj / "cassa.png", Huge); },
       "16383 x 16383 pixels is larger than the limit of 4096 on a side"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    SpoilMedia(Case.Spoil);
    TCarRun Car(Dir);
    const std::string Warning = "Warning: cannot load texture \"obj/cassa.png\": " + Case.Reason + "\n";
    EXPECT_TRUE(TCarRun::WaitFor(30, [&] { return !Car.Stderr().empty() || !Car.Running(); }));
    EXPECT_TRUE(Car.Running());
    EXPECT_EQ(Car.Quit(20), std::optional<int>(0));
    EXPECT_EQ(Car.Stderr(), Warning);
  }
}
