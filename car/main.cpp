// The program entry: options, window, light, quadric, then the application
// object.
#include <SDL/SDL.h>
#include <ode/ode.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "car/car.h"
#include "car/courses.h"
#include "car/options.h"
#include "car/recording.h"
#include "car/scenefile.h"
#include "drawing/drawworldunit.h"
#include "framework/screenunit.h"
#include "media/mediafolder.h"
#include "media/mediapreload.h"

namespace {

// The drive being recorded, for an end that skips the usual one: Xlib ends
// the process with exit() when it loses the X server.
struct TRecordingAtExit {
  TRecorder* Recorder = nullptr;
  const TProg* Prog = nullptr;
} AtExit;

void EndRecordingAtExit() {
  if (!AtExit.Recorder || !AtExit.Prog || !AtExit.Prog->Car || AtExit.Recorder->Ended()) return;
  try {
    AtExit.Recorder->End(AtExit.Prog->StepCount, PoseOf(AtExit.Prog->Car->ChassisBody));
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s\n", Error.what());
  }
}

// SDL turns SIGINT and SIGTERM into its quit event, so that the drive ends
// as on closing the window; a hang-up (the terminal gone) is given the same
// handler, and a broken pipe (the X server's socket gone) is left to Xlib.
void EndDriveOnSignals() {
  struct sigaction Term;
  if (sigaction(SIGTERM, nullptr, &Term) == 0 && Term.sa_handler != SIG_DFL &&
      Term.sa_handler != SIG_IGN)
    sigaction(SIGHUP, &Term, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::atexit(EndRecordingAtExit);
}

// Runs the program with the window open; the exit status. Media comes
// from Folder, as far as Preload has read it already. Playback, when set,
// drives instead of the keyboard; Recorder, when set, writes the drive.
int Run(const std::string& Folder, TMediaPreload& Preload, const TProgramOptions& Options,
        const TScene& Scene, const TRecording* Playback, TRecorder* Recorder) {
  int Status = 0;
  SetUpLight();
  InitQuadric();
  try {
    // Destroyed before the quadric, ODE and the window it draws into: its
    // display lists and textures are freed while the window's OpenGL
    // context is still there.
    TProg Prog;
    Prog.Scene = Scene;
    Prog.MediaManager = std::make_unique<TFileMediaManager>(
        Folder, &Preload, Options.SceneFile.empty() ? "" : SceneMediaFolder(Options.SceneFile));
    Prog.Playback = Playback;
    Prog.Hud.Shown = Options.Hud;
    Prog.Hud.Recording = Recorder != nullptr;
    if (Recorder) Prog.ControlsChanged = [Recorder](const TControlChange& C) { Recorder->Change(C); };
    if (Recorder) AtExit = {Recorder, &Prog};
    Prog.Start();
    AtExit = {};
    const TPose Final = PoseOf(Prog.Car->ChassisBody);
    if (Recorder) Recorder->End(Prog.StepCount, Final);
    if (Playback)
      Status = ReportReplay(stderr, "car", Options.ReplayFile, *Playback, Prog.StepCount, Final);
  } catch (const std::exception& Error) {
    AtExit = {};
    // A media file that cannot be read ends start-up: say which and why.
    std::fprintf(stderr, "%s\n", Error.what());
    Status = 1;
  }
  FreeQuadric();
  return Status;
}

}  // namespace

int main(int argc, char** argv) {
  TProgramOptions Options;
  const int Parsed = ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc), Options,
                                         stdout, stderr, ScreenSize);
  if (Parsed >= 0) return Parsed;
  // Without a screen to measure, the window's opening says what is wrong.
  if (Options.FullScreen) ScreenSize(Options.Width, Options.Height);
  // A recording to play or to write, and the media folder, fail before the
  // window opens.
  TRecording Playback;
  std::unique_ptr<TRecorder> Recorder;
  std::string Folder;
  TScene Scene = BuiltInScene();
  dInitODE2(0);
  SilenceOdeMessages();
  try {
    Folder = FindMediaFolder();
    if (MayNameCourse(Options.SceneFile)) {
      std::string Warning;
      Options.SceneFile = FindCourse(Options.SceneFile, Folder, Warning);
      if (!Warning.empty()) std::fprintf(stderr, "Warning: %s\n", Warning.c_str());
    }
    // A scene file is read, its media found and its world built once here:
    // whatever is wrong with it is said before a window opens.
    uint64_t Sum = 0;
    if (!Options.ReplayFile.empty()) {
      Playback = ReadRecording(Options.ReplayFile);
      Scene = ReplayScene(Playback, Options.ReplayFile, Options.SceneFile, Options.SceneFile);
      CheckRecordedPlaces(Playback, Scene, Options.ReplayFile);
    } else if (!Options.SceneFile.empty()) {
      Scene = ReadSceneFile(Options.SceneFile, &Sum);
    }
    if (!Options.SceneFile.empty()) CheckScenePlayable(Scene, Options.SceneFile, Folder);
    if (!Options.RecordFile.empty())
      Recorder = std::make_unique<TRecorder>(Options.RecordFile, stderr, Options.SceneFile, Sum);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s\n", Error.what());
    dCloseODE();
    return 1;
  }

  // The program reads keys, never text, so the input method SDL opens has
  // nothing to compose: an empty compose table spares Xlib parsing the
  // locale's whole one (half a megabyte) while the window opens.
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  int Status = 0;
  {
    // What start-up reads needs no window: it is read while the window
    // opens, and its errors still come where start-up asks for the file.
    TMediaPreload Preload(Folder, SceneMeshes(Scene), FrameTextures(Scene));
    // Gone before ODE and SDL close down.
    TScreen Screen("Zembrak by {Quorl}!", Options.Width, Options.Height, 16, Options.FullScreen);
    if (Screen.Init()) {
      if (Recorder) EndDriveOnSignals();
      Status = Run(Folder, Preload, Options, Scene,
                   Options.ReplayFile.empty() ? nullptr : &Playback, Recorder.get());
    } else {
      std::fprintf(stderr, "Could not open the OpenGL window: %s\n", SDL_GetError());
      Status = 1;
    }
  }
  dCloseODE();
  SDL_Quit();  // also when SDL_Init itself failed half-way
  return Status;
}
