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

#include "media/mediamanagerunit.h"
#include "tests/error_of.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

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
    ASSERT_FALSE(Temp.empty()) << "no scratch folder";
    fs::create_directories(Temp / "logs");
    XSetErrorHandler(IgnoreXErrors);
  }

  void TearDown() override {
    Car.reset();
    if (Dpy) XCloseDisplay(Dpy);
    Server.reset();
  }

  void StartServer() {
    Server = std::make_unique<TXServer>();
    ASSERT_FALSE(Server->Name.empty()) << "Xvfb did not start";
    Dpy = XOpenDisplay(Server->Name.c_str());
    ASSERT_NE(Dpy, nullptr);
  }

  // Starts car from Dir (the project root by default) on our server.
  void StartCar(const fs::path& Dir = CAR_SOURCE_DIR, const std::vector<std::string>& Args = {}) {
    std::vector<std::string> Argv{kCarBinary};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    Car = std::make_unique<TChild>(Argv, Dir, CarEnv(Server->Name), Temp / "logs");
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

  // Waits for the window and for a frame in it with the sky at the top
  // (once the camera is low enough to see the horizon), in a window kWidth
  // wide unless told otherwise.
  void WaitForWindow(int Width = kWidth) {
    ASSERT_TRUE(WaitFor(20, [&] {
      Win = FindWindow();
      return Win != 0 || !Car->Running();
    }));
    ASSERT_NE(Win, 0u) << "car ended: " << Car->Stderr();
    ASSERT_TRUE(WaitFor(20, [&] {
      const TImage Frame = Grab();
      return Frame.Width == Width && IsSky(Frame.At(Width / 2, 0));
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
  fs::path CopyOfMedia(const std::string& Name = "run") {
    const fs::path Dir = Temp / Name;
    fs::create_directories(Dir);
    fs::copy(fs::path(CAR_SOURCE_DIR) / "obj", Dir / "obj");
    return Dir;
  }

  const TScratch Scratch{"car-e2e"};
  const fs::path Temp = Scratch.Path;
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

  // The camera glides down from high above: first only land in haze, then
  // the floor fills the lower half, the sky the top (but for the column of boxes) and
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

TEST_F(E2eTest, WithoutMediaSaysWhereItLookedAndFails) {
  StartServer();
  const fs::path Empty = Temp / "empty";
  fs::create_directories(Empty);
  StartCar(Empty);
  EXPECT_EQ(Car->WaitExit(20), std::optional<int>(1));
  EXPECT_EQ(Car->Stderr(), "Unable to find the media folder; looked in \"" +
                               (fs::canonical(Empty) / "obj").string() + "\" and \"" +
                               (fs::canonical(CAR_BINARY_DIR) / "share/car/obj").string() +
                               "\"\n");
  EXPECT_EQ(FindWindow(), 0u);
}

// Media that cannot be loaded ends start-up with the loader's message on
// standard error, status 1 and no window left. Each case breaks a copy of
// the media and gives the message it expects.
TEST_F(E2eTest, MediaThatCannotBeLoadedEndsStartUpWithTheLoadersMessage) {
  StartServer();
  struct {
    const char* What;
    std::function<std::string(const fs::path& Dir)> Break;
  } const Cases[] = {
      {"the loop, read last, missing",
       [](const fs::path& Dir) {
         fs::remove(Dir / "obj/loop.mesh");
         return std::string("Unable to open file \"obj/loop.mesh\"");
       }},
      {"a mesh cut short in its points",
       [](const fs::path& Dir) {
         const fs::path Path = Dir / "obj/ruota.mesh";
         const std::string Whole = ReadFile(Path);
         std::ofstream(Path, std::ios::binary | std::ios::trunc) << Whole.substr(0, Whole.size() / 2);
         // What the program's own media manager says of it.
         const fs::path Here = fs::current_path();
         fs::current_path(Dir);
         const std::string Message = ErrorOf([] { TFileMediaManager().GetMesh("ruota"); });
         fs::current_path(Here);
         return Message;
       }},
  };
  int Run = 0;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const fs::path Dir = CopyOfMedia("run" + std::to_string(++Run));
    const std::string Expected = Case.Break(Dir);
    ASSERT_FALSE(Expected.empty()) << "the broken media still loads";
    StartCar(Dir);
    EXPECT_EQ(Car->WaitExit(20), std::optional<int>(1));
    EXPECT_EQ(Car->Stderr(), Expected + "\n");
    EXPECT_EQ(FindWindow(), 0u);
  }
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

// Two grabs a little apart that are the same: nothing moves any more.
bool Frozen(const std::function<TImage()>& Grab, TImage& Still) {
  TImage A = Grab();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Still = Grab();
  return A.Width > 0 && A.Width == Still.Width && A.Rgb == Still.Rgb;
}

// P stops the picture (the other cars stop circling, the camera its glide)
// and P again lets it go on; H shows the display in the top-left corner
// only, and its first line is the speed: the label stays, the digits change
// once the car has driven.
TEST_F(E2eTest, PFreezesThePictureAndHShowsTheSpeedInTheCorner) {
  StartServer();
  StartCar();
  WaitForWindow();
  Focus();
  WaitForSettledView();
  auto GrabNow = [&] { return Grab(); };
  TImage Paused;
  EXPECT_FALSE(Frozen(GrabNow, Paused)) << "the picture holds still before P";
  Tap("p");
  ASSERT_TRUE(WaitFor(10, [&] { return Frozen(GrabNow, Paused); })) << "P did not stop the picture";

  // The panel: the top-left corner of the 800 x 600 window, doubled font.
  const int CornerW = 260, CornerH = 120;
  Tap("h");
  TImage Shown;
  ASSERT_TRUE(WaitFor(10, [&] {
    Shown = Grab();
    return Shown.Width == kWidth && CountChanged(Paused, Shown, 0, 0, CornerW, CornerH) > 1000;
  })) << "H drew nothing in the corner";
  EXPECT_EQ(CountChanged(Paused, Shown, CornerW, 0, kWidth - CornerW, kHeight), 0);
  EXPECT_EQ(CountChanged(Paused, Shown, 0, CornerH, CornerW, kHeight - CornerH), 0);

  // Drive for a while, then pause again to read it.
  Tap("p");
  KeyDown("Up");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Tap("p");
  KeyUp("Up");
  TImage Driven;
  ASSERT_TRUE(WaitFor(10, [&] { return Frozen(GrabNow, Driven); }));
  // "speed " (6 glyphs from x 14, 20 pixels high from y 14), then the figure.
  const int LineY = 14, LineH = 20, LabelX = 14, FigureX = LabelX + 6 * 12;
  EXPECT_EQ(CountChanged(Shown, Driven, LabelX, LineY, FigureX - LabelX, LineH), 0);
  EXPECT_GT(CountChanged(Shown, Driven, FigureX, LineY, 4 * 12, LineH), 40)
      << "the speed shown did not change";
  // The label itself is drawn: white glyph pixels on the dark panel.
  int White = 0;
  for (int Y = LineY; Y < LineY + LineH; ++Y)
    for (int X = LabelX; X < FigureX; ++X) White += Driven.At(X, Y)[0] > 200 && Driven.At(X, Y)[2] > 200;
  EXPECT_GT(White, 100);

  // H again hides it: the picture is the paused one without the panel.
  Tap("h");
  EXPECT_TRUE(WaitFor(10, [&] {
    const TImage Now = Grab();
    return Now.Width == kWidth && CountChanged(Driven, Now, 0, 0, CornerW, CornerH) > 1000 &&
           CountChanged(Driven, Now, CornerW, 0, kWidth - CornerW, kHeight) == 0;
  })) << "H did not hide the display";
  Tap("p");
  EXPECT_TRUE(WaitFor(10, [&] {
    TImage Still;
    return !Frozen(GrabNow, Still);
  })) << "P did not let the picture go on";
  Tap("Escape");
  EXPECT_EQ(Car->WaitExit(10), std::optional<int>(0));
  EXPECT_EQ(Car->Stderr(), "");
}

// --size opens the window at that size, --fullscreen at the screen's (the
// private server's 1024 x 768); the scene fills either as it fills 800 x 600.
TEST_F(E2eTest, SizeAndFullScreenOpenTheWindowAsAsked) {
  StartServer();
  XWindowAttributes Root;
  ASSERT_TRUE(XGetWindowAttributes(Dpy, DefaultRootWindow(Dpy), &Root));
  ASSERT_EQ(Root.width, 1024);
  ASSERT_EQ(Root.height, 768);
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"--size", "1024x768"}, {"--size", "640x400"}, {"--fullscreen"}}) {
    SCOPED_TRACE(Args[0]);
    const int W = Args.size() == 2 && Args[1] == "640x400" ? 640 : 1024;
    const int H = W == 640 ? 400 : 768;
    StartCar(CAR_SOURCE_DIR, Args);
    if (Args[0] == "--fullscreen") {
      // SDL draws a full screen into a window of its own over everything,
      // out of a window manager's reach, and keeps the titled one beneath.
      ASSERT_TRUE(WaitFor(20, [&] { return FindWindow() != 0 || !Car->Running(); }));
      ASSERT_NE(FindWindow(), 0u) << Car->Stderr();
      Win = 0;
      ASSERT_TRUE(WaitFor(10, [&] {
        Window R = DefaultRootWindow(Dpy), Parent, *Children = nullptr;
        unsigned int N = 0;
        if (!XQueryTree(Dpy, R, &R, &Parent, &Children, &N)) return false;
        for (unsigned int I = 0; I < N && !Win; ++I) {
          XWindowAttributes A;
          if (XGetWindowAttributes(Dpy, Children[I], &A) && A.override_redirect &&
              A.map_state == IsViewable)
            Win = Children[I];
        }
        if (Children) XFree(Children);
        return Win != 0;
      })) << "no full-screen window";
    } else {
      WaitForWindow(W);
    }
    XWindowAttributes A;
    ASSERT_TRUE(XGetWindowAttributes(Dpy, Win, &A));
    EXPECT_EQ(A.width, W);
    EXPECT_EQ(A.height, H);
    int X = -1, Y = -1;
    Window Child;
    XTranslateCoordinates(Dpy, Win, DefaultRootWindow(Dpy), 0, 0, &X, &Y, &Child);
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
    // Once the camera is down: floor along the bottom, sky along the top
    // (above the land, which reaches up to a few rows from it in 640 x 400).
    EXPECT_TRUE(WaitFor(30, [&] {
      const TImage Frame = Grab();
      return Frame.Width == W && CountSky(Frame, 0, H - 10, W, 10) == 0 &&
             CountSky(Frame, 0, 0, W, 4) > W * 4 * 3 / 4;
    })) << "the scene did not fill the window";
    Focus();
    Tap("Escape");
    EXPECT_EQ(Car->WaitExit(10), std::optional<int>(0));
    EXPECT_EQ(Car->Stderr(), "");
  }
  // Larger than the screen is a usage error, before any window.
  StartCar(CAR_SOURCE_DIR, {"--size", "1025x768"});
  EXPECT_EQ(Car->WaitExit(20), std::optional<int>(2));
  const std::string Err = Car->Stderr();
  EXPECT_EQ(Err.substr(0, Err.find('\n')),
            "car: --size: 1025x768 is larger than the screen, 1024x768");
  EXPECT_EQ(FindWindow(), 0u);
}

// A course with a box before the car, standing at BoxX.
std::string BoxCourse(int BoxX) {
  return "<scene version=\"1\">\n"
         "  <ground y=\"0\" texture=\"marmoblu\"/>\n"
         "  <car x=\"0\" y=\"6\" z=\"0\" driven=\"true\"/>\n"
         "  <box x=\"" + std::to_string(BoxX) + "\" y=\"3\" z=\"20\" size=\"6 6 6\" mass=\"1\" texture=\"cassa\"/>\n"
         "</scene>\n";
}

// Saved by renaming a new file over the old, as many editors save.
void Save(const fs::path& File, const std::string& Text) {
  const fs::path Part = File.string() + ".part";
  std::ofstream(Part) << Text;
  fs::rename(Part, File);
}

// Reddish pixels of the panel that says why a save was not read.
int PanelPixels(const TImage& Image) {
  int N = 0;
  for (int Y = Image.Height - 120; Y < Image.Height; ++Y)
    for (int X = 0; X < Image.Width; ++X) {
      const uint8_t* P = Image.At(X, Y);
      N += P[0] > 90 && P[0] < 140 && P[1] < 40 && P[2] < 40;
    }
  return N;
}

// A course is read again when it is saved: a moved box is seen moved
// within a second, a broken save is shown in the window while the drive
// goes on, and the recording under way ends at the first reload.
TEST_F(E2eTest, ASavedCourseIsSeenAtOnceAndABrokenSaveIsShownWhileTheDriveGoesOn) {
#ifdef __SANITIZE_ADDRESS__
  const double Within = 5;
#else
  const double Within = 1;
#endif
  StartServer();
  const fs::path Course = Temp / "course" / "course.scene";
  fs::create_directories(Course.parent_path());
  std::ofstream(Course) << BoxCourse(0);
  const std::string Drive = (Temp / "drive.rec").string();
  StartCar(CAR_SOURCE_DIR, {"--scene", Course.string(), "--record", Drive});
  WaitForWindow();
  Focus();
  // F5 reads it again as it is: the camera stands behind the car at once.
  Tap("F5");
  ASSERT_TRUE(WaitFor(10, [&] { return Car->Stderr().find("read again") != std::string::npos; }))
      << Car->Stderr();
  EXPECT_NE(Car->Stderr().find("car: the recording \"" + Drive + "\" ends at the reload: it holds "
                               "the drive up to step "),
            std::string::npos)
      << Car->Stderr();
  EXPECT_NE(ReadFile(Drive).find("\nend "), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TImage Before = Grab();

  Save(Course, BoxCourse(14));
  const auto Saved = Clock::now();
  ASSERT_TRUE(WaitFor(10, [&] { return CountChanged(Before, Grab(), 0, 0, kWidth, kHeight) > 2000; }));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - Saved).count(), Within);
  const TImage Moved = Grab();
  EXPECT_EQ(PanelPixels(Moved), 0);

  // Broken: said on standard error and in the window; the drive goes on.
  Save(Course, "<scene version=\"1\">\n  <box x=\"0\"\n");
  ASSERT_TRUE(WaitFor(10, [&] { return PanelPixels(Grab()) > 1000; })) << Car->Stderr();
  EXPECT_NE(Car->Stderr().find(Course.string()), std::string::npos) << Car->Stderr();
  KeyDown("Up");
  EXPECT_TRUE(WaitFor(10, [&] { return CountChanged(Moved, Grab(), 0, 0, kWidth, kHeight - 120) > 2000; }));
  KeyUp("Up");
  ASSERT_TRUE(Car->Running());
  // The next good save clears it.
  Save(Course, BoxCourse(-14));
  EXPECT_TRUE(WaitFor(10, [&] { return PanelPixels(Grab()) == 0; }));
  Tap("Escape");
  EXPECT_EQ(Car->WaitExit(20), std::optional<int>(0)) << Car->Stderr();
}

}  // namespace
