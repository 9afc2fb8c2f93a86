// The real program, run as a user meets it: its own X server, real key
// presses through XTEST (xdotool), the window read back from the server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/meshunit.h"
#include "xml/convert.h"

// Last: Xlib defines macros such as Status and None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char kTitle[] = "Zembrak by {Quorl}!";
const char kCarBinary[] = CAR_BINARY_DIR "/car/car";
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Polls Done every 20 ms until it holds or Seconds have passed.
bool WaitFor(double Seconds, const std::function<bool()>& Done) {
  const auto End = Clock::now() + std::chrono::duration<double>(Seconds);
  for (;;) {
    if (Done()) return true;
    if (Clock::now() > End) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The environment changes every run of car gets: no video driver forced,
// and, in a sanitizer build, no leak report at exit. Mesa's software driver
// is unloaded when the window closes, before that report, so its own
// allocations could no longer be told from ours; leaks are checked in
// process by the GL tests and with valgrind instead.
std::vector<std::pair<std::string, std::string>> CarEnv(const std::string& Display) {
  const char* Asan = std::getenv("ASAN_OPTIONS");
  return {{"DISPLAY", Display},
          {"SDL_VIDEODRIVER", ""},
          {"ASAN_OPTIONS", std::string(Asan ? Asan : "") + ":detect_leaks=0"}};
}

// A child process; killed and reaped if still running when it goes.
class TChild {
 public:
  // Runs Argv[0] (a path) in Dir with Env changes applied (an empty value
  // unsets), standard output and error going to files in Logs.
  TChild(const std::vector<std::string>& Argv, const fs::path& Dir,
         const std::vector<std::pair<std::string, std::string>>& Env, const fs::path& Logs)
      : OutPath(Logs / "stdout.txt"), ErrPath(Logs / "stderr.txt") {
    Pid = fork();
    if (Pid == 0) {
      for (const auto& [Name, Value] : Env) {
        if (Value.empty())
          unsetenv(Name.c_str());
        else
          setenv(Name.c_str(), Value.c_str(), 1);
      }
      const int Out = open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int Err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (Out < 0 || Err < 0 || chdir(Dir.c_str()) != 0) _exit(127);
      dup2(Out, 1);
      dup2(Err, 2);
      std::vector<char*> Args;
      for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
      Args.push_back(nullptr);
      execv(Args[0], Args.data());
      _exit(127);
    }
  }
  ~TChild() {
    if (Pid > 0 && !ExitState) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  bool Running() {
    if (ExitState) return false;
    int S = 0;
    if (waitpid(Pid, &S, WNOHANG) == Pid) ExitState = S;
    return !ExitState;
  }
  // The exit code, or nothing when it did not exit on its own in time.
  std::optional<int> WaitExit(double Seconds) {
    if (!WaitFor(Seconds, [&] { return !Running(); })) return std::nullopt;
    if (!WIFEXITED(*ExitState)) return 128 + WTERMSIG(*ExitState);
    return WEXITSTATUS(*ExitState);
  }
  std::string Stderr() const { return ReadFile(ErrPath); }
  std::string Stdout() const { return ReadFile(OutPath); }

  pid_t Pid = -1;

 private:
  std::optional<int> ExitState;
  fs::path OutPath, ErrPath;
};

// A private X server on a display number it picks itself.
class TXServer {
 public:
  TXServer() {
    int Fds[2];
    if (pipe(Fds) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      close(Fds[0]);
      const int Null = open("/dev/null", O_WRONLY);
      dup2(Null, 1);
      dup2(Null, 2);
      const std::string Fd = std::to_string(Fds[1]);
      // -noreset: the server must not drop everything when a client leaves.
      execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(Fds[1]);
    std::string Number;
    pollfd P{Fds[0], POLLIN, 0};
    const auto End = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < End && poll(&P, 1, 200) >= 0) {
      if (!(P.revents & (POLLIN | POLLHUP))) continue;
      char C;
      if (read(Fds[0], &C, 1) != 1 || C == '\n') break;
      Number += C;
    }
    close(Fds[0]);
    if (!Number.empty()) Name = ":" + Number;
  }
  ~TXServer() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
  }
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  pid_t Pid = -1;
  std::string Name;  // ":N", empty when the server did not come up
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// RGB pixels of a window, row by row from the top.
struct TImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  const uint8_t* At(int X, int Y) const { return &Rgb[size_t(3 * (Y * Width + X))]; }
};

bool IsSky(const uint8_t* P) {
  return std::abs(P[0] - 26) <= 3 && std::abs(P[1] - 128) <= 3 && std::abs(P[2] - 230) <= 3;
}

// Pixels of the rectangle that differ between two grabs by more than noise.
int CountChanged(const TImage& A, const TImage& B, int X0, int Y0, int W, int H) {
  int N = 0;
  for (int Y = Y0; Y < Y0 + H; ++Y)
    for (int X = X0; X < X0 + W; ++X) {
      const uint8_t* P = A.At(X, Y);
      const uint8_t* Q = B.At(X, Y);
      if (std::abs(P[0] - Q[0]) + std::abs(P[1] - Q[1]) + std::abs(P[2] - Q[2]) > 24) ++N;
    }
  return N;
}

int CountSky(const TImage& Image, int X0, int Y0, int W, int H) {
  int N = 0;
  for (int Y = Y0; Y < Y0 + H; ++Y)
    for (int X = X0; X < X0 + W; ++X) N += IsSky(Image.At(X, Y));
  return N;
}

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kCarBinary)) << kCarBinary;
    Temp = fs::temp_directory_path() /
           ("car-e2e-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Temp);
    fs::create_directories(Temp / "logs");
    XSetErrorHandler(IgnoreXErrors);
  }

  void TearDown() override {
    Car.reset();
    if (Dpy) XCloseDisplay(Dpy);
    Server.reset();
    fs::remove_all(Temp);
  }

  void StartServer() {
    Server = std::make_unique<TXServer>();
    ASSERT_FALSE(Server->Name.empty()) << "Xvfb did not start";
    Dpy = XOpenDisplay(Server->Name.c_str());
    ASSERT_NE(Dpy, nullptr);
  }

  // Starts car from Dir (the project root by default) on our server.
  void StartCar(const fs::path& Dir = CAR_SOURCE_DIR) {
    Car = std::make_unique<TChild>(std::vector<std::string>{kCarBinary}, Dir,
                                   CarEnv(Server->Name), Temp / "logs");
  }

  // The mapped top-level window that carries the title, or 0.
  Window FindWindow() {
    Window Root = DefaultRootWindow(Dpy), Parent, *Children = nullptr;
    unsigned int N = 0;
    Window Found = 0;
    if (!XQueryTree(Dpy, Root, &Root, &Parent, &Children, &N)) return 0;
    for (unsigned int I = 0; I < N && !Found; ++I) {
      char* Name = nullptr;
      XWindowAttributes A;
      if (XFetchName(Dpy, Children[I], &Name) && Name) {
        if (std::strcmp(Name, kTitle) == 0 && XGetWindowAttributes(Dpy, Children[I], &A) &&
            A.map_state == IsViewable)
          Found = Children[I];
        XFree(Name);
      }
    }
    if (Children) XFree(Children);
    return Found;
  }

  // Waits for the window and for the first frame in it (the sky).
  void WaitForWindow() {
    ASSERT_TRUE(WaitFor(20, [&] {
      Win = FindWindow();
      return Win != 0 || !Car->Running();
    }));
    ASSERT_NE(Win, 0u) << "car ended: " << Car->Stderr();
    ASSERT_TRUE(WaitFor(20, [&] {
      const TImage Frame = Grab();
      return Frame.Width == kWidth && IsSky(Frame.At(kWidth / 2, 0));
    })) << "no frame drawn";
  }

  TImage Grab() {
    TImage Image;
    XWindowAttributes A;
    if (!XGetWindowAttributes(Dpy, Win, &A)) return Image;
    XImage* X = XGetImage(Dpy, Win, 0, 0, unsigned(A.width), unsigned(A.height), AllPlanes, ZPixmap);
    if (!X) return Image;
    Image.Width = A.width;
    Image.Height = A.height;
    Image.Rgb.resize(size_t(3 * A.width * A.height));
    auto Channel = [](unsigned long Pixel, unsigned long Mask) {
      int Shift = 0;
      while (Mask && !(Mask & 1)) Mask >>= 1, ++Shift;
      return uint8_t(((Pixel >> Shift) & Mask) * 255 / (Mask ? Mask : 1));
    };
    for (int Y = 0; Y < A.height; ++Y)
      for (int Xp = 0; Xp < A.width; ++Xp) {
        const unsigned long P = XGetPixel(X, Xp, Y);
        uint8_t* Out = &Image.Rgb[size_t(3 * (Y * A.width + Xp))];
        Out[0] = Channel(P, X->red_mask);
        Out[1] = Channel(P, X->green_mask);
        Out[2] = Channel(P, X->blue_mask);
      }
    XDestroyImage(X);
    return Image;
  }

  // Runs xdotool on our server; true when it succeeded.
  bool Xdotool(const std::vector<std::string>& Args) {
    std::vector<std::string> Argv{"/usr/bin/xdotool"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    TChild Tool(Argv, Temp, {{"DISPLAY", Server->Name}}, Temp);
    const std::optional<int> Code = Tool.WaitExit(10);
    return Code && *Code == 0;
  }

  // Gives the window the keyboard, as a window manager would on a click.
  void Focus() {
    XSetInputFocus(Dpy, Win, RevertToParent, CurrentTime);
    XSync(Dpy, False);
    Window Focused = 0;
    int Revert = 0;
    XGetInputFocus(Dpy, &Focused, &Revert);
    ASSERT_EQ(Focused, Win);
  }
  void KeyDown(const std::string& Key) { ASSERT_TRUE(Xdotool({"keydown", Key})); }
  void KeyUp(const std::string& Key) { ASSERT_TRUE(Xdotool({"keyup", Key})); }
  void Tap(const std::string& Key) { ASSERT_TRUE(Xdotool({"key", Key})); }

  // Waits until the camera has come down and the picture holds still: two
  // grabs a little apart show the same floor below the car.
  TImage WaitForSettledView() {
    TImage Last = Grab(), Settled;
    const bool Ok = WaitFor(40, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      TImage Now = Grab();
      const bool Still = Now.Width == kWidth && Last.Width == kWidth &&
                         CountSky(Now, 0, kHeight - 150, kWidth, 150) == 0 &&
                         CountChanged(Last, Now, 200, 450, 400, 150) < 200;
      Last = std::move(Now);
      if (Still) Settled = Last;
      return Still;
    });
    EXPECT_TRUE(Ok) << "the view never settled";
    return Settled;
  }

  // The same media as the project's, to change for one run.
  fs::path CopyOfMedia() {
    const fs::path Dir = Temp / "run";
    fs::create_directories(Dir);
    fs::copy(fs::path(CAR_SOURCE_DIR) / "obj", Dir / "obj");
    return Dir;
  }

  fs::path Temp;
  std::unique_ptr<TXServer> Server;
  std::unique_ptr<TChild> Car;
  Display* Dpy = nullptr;
  Window Win = 0;
};

TEST_F(E2eTest, OpensItsTitledWindowAndShowsSkyThenTheScene) {
  StartServer();
  StartCar();
  WaitForWindow();
  char* Name = nullptr;
  ASSERT_TRUE(XFetchName(Dpy, Win, &Name));
  EXPECT_STREQ(Name, kTitle);
  XFree(Name);
  XWindowAttributes A;
  ASSERT_TRUE(XGetWindowAttributes(Dpy, Win, &A));
  EXPECT_EQ(A.width, kWidth);
  EXPECT_EQ(A.height, kHeight);

  // The camera glides down from high above: first only sky, then the floor
  // fills the lower half, the sky the top (but for the column of boxes) and
  // the car sits in the middle of the view.
  ASSERT_TRUE(WaitFor(30, [&] {
    const TImage Frame = Grab();
    return Frame.Width == kWidth && CountSky(Frame, 0, kHeight / 2, kWidth, kHeight / 2) == 0 &&
           CountSky(Frame, 0, 0, kWidth, 10) > kWidth * 10 * 3 / 4 &&
           !IsSky(Frame.At(kWidth / 2, kHeight / 2));
  })) << "the scene did not come into view";
  EXPECT_TRUE(Car->Running());
  EXPECT_EQ(Car->Stderr(), "");
  EXPECT_EQ(Car->Stdout(), "");
}

TEST_F(E2eTest, UpDrivesTheViewForwardAndDigitsRepaintTheCar) {
  StartServer();
  StartCar();
  WaitForWindow();
  Focus();
  const TImage Skin4 = WaitForSettledView();
  ASSERT_EQ(Skin4.Width, kWidth);

  // A block round the middle of the view is the driven car.
  const int CX = kWidth / 2 - 30, CY = kHeight / 2 - 20, CW = 60, CH = 40;
  Tap("1");
  TImage Skin1;
  EXPECT_TRUE(WaitFor(10, [&] {
    Skin1 = Grab();
    return CountChanged(Skin4, Skin1, CX, CY, CW, CH) > CW * CH / 10;
  })) << "key 1 did not repaint the car";
  Tap("6");
  EXPECT_TRUE(WaitFor(10, [&] {
    const TImage Skin6 = Grab();
    return CountChanged(Skin1, Skin6, CX, CY, CW, CH) > CW * CH / 10;
  })) << "key 6 did not repaint the car";

  // Driving forward moves the camera with the car: the floor runs by.
  KeyDown("Up");
  EXPECT_TRUE(WaitFor(10, [&] {
    const TImage Now = Grab();
    return CountChanged(Skin4, Now, 200, 450, 400, 150) > 400 * 150 / 4;
  })) << "holding Up did not move the view";
  KeyUp("Up");

  Tap("Escape");
  EXPECT_EQ(Car->WaitExit(10), std::optional<int>(0));
  EXPECT_EQ(Car->Stderr(), "");
}

TEST_F(E2eTest, EscapeEndsWithStatusZero) {
  StartServer();
  StartCar();
  WaitForWindow();
  Focus();
  Tap("Escape");
  EXPECT_EQ(Car->WaitExit(10), std::optional<int>(0));
  EXPECT_EQ(Car->Stderr(), "");
  // The window went with it.
  EXPECT_EQ(FindWindow(), 0u);
}

TEST_F(E2eTest, CloseRequestFromTheWindowManagerEndsWithStatusZero) {
  StartServer();
  StartCar();
  WaitForWindow();
  // What a window manager sends when the user clicks the close button.
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Win;
  Event.xclient.message_type = XInternAtom(Dpy, "WM_PROTOCOLS", False);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = long(XInternAtom(Dpy, "WM_DELETE_WINDOW", False));
  Event.xclient.data.l[1] = CurrentTime;
  ASSERT_TRUE(XSendEvent(Dpy, Win, False, NoEventMask, &Event));
  XSync(Dpy, False);
  EXPECT_EQ(Car->WaitExit(10), std::optional<int>(0));
  EXPECT_EQ(Car->Stderr(), "");
}

TEST_F(E2eTest, WithoutMediaSaysWhichFileIsMissingAndFails) {
  StartServer();
  const fs::path Empty = Temp / "empty";
  fs::create_directories(Empty);
  StartCar(Empty);
  EXPECT_EQ(Car->WaitExit(20), std::optional<int>(1));
  EXPECT_EQ(Car->Stderr(), "Unable to open file \"obj/chassis.mesh\"\n");
  EXPECT_EQ(FindWindow(), 0u);
}

TEST_F(E2eTest, ABrokenMeshEndsStartUpWithTheLoadersMessage) {
  StartServer();
  const fs::path Dir = CopyOfMedia();
  // Cut short in the middle of the points.
  const std::string Whole = ReadFile(Dir / "obj/ruota.mesh");
  ASSERT_GT(Whole.size(), 200u);
  std::ofstream(Dir / "obj/ruota.mesh", std::ios::binary | std::ios::trunc)
      << Whole.substr(0, Whole.size() / 2);
  std::string Expected;
  try {
    TMesh Mesh;
    Mesh.LoadFromFile((Dir / "obj/ruota.mesh").string());
  } catch (const TError& Error) {
    Expected = Error.what();
  }
  ASSERT_FALSE(Expected.empty()) << "the cut file still loads";

  StartCar(Dir);
  EXPECT_EQ(Car->WaitExit(20), std::optional<int>(1));
  EXPECT_EQ(Car->Stderr(), "obj/ruota.mesh: " + Expected + "\n");
  EXPECT_EQ(FindWindow(), 0u);
}

TEST_F(E2eTest, AMissingTextureIsNamedAndTheProgramRunsOn) {
  StartServer();
  const fs::path Dir = CopyOfMedia();
  fs::remove(Dir / "obj/cassa.png");
  StartCar(Dir);
  WaitForWindow();
  EXPECT_TRUE(WaitFor(10, [&] { return Car->Stderr().find("obj/cassa.png") != std::string::npos; }))
      << Car->Stderr();
  EXPECT_TRUE(Car->Running());
  Focus();
  Tap("Escape");
  EXPECT_EQ(Car->WaitExit(10), std::optional<int>(0));
  // One warning, once: the empty texture is cached like any other.
  const std::string Err = Car->Stderr();
  EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
}

// No server to talk to: the program says so in one line and fails, and does
// not fall back to a console video driver.
TEST_F(E2eTest, WithoutADisplayItFailsWithOneLine) {
  // A display number nobody serves: above what servers here pick, and checked.
  std::string Dead = ":";
  for (int N = 4000; N < 4100; ++N)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(N))) {
      Dead += std::to_string(N);
      break;
    }
  ASSERT_NE(Dead, ":");
  for (const std::string& Display : {std::string(), Dead}) {
    SCOPED_TRACE("DISPLAY=" + Display);
    TChild Run({kCarBinary}, CAR_SOURCE_DIR, CarEnv(Display), Temp / "logs");
    EXPECT_EQ(Run.WaitExit(20), std::optional<int>(1));
    const std::string Err = Run.Stderr();
    const std::string Prefix = "Could not open the OpenGL window: ";
    EXPECT_EQ(Err.compare(0, Prefix.size(), Prefix), 0) << Err;
    EXPECT_GT(Err.size(), Prefix.size() + 1) << "no reason given";
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    EXPECT_EQ(Err.back(), '\n');
  }
}

}  // namespace
