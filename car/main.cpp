// The program entry: options, window, light, quadric, then the application
// object.
#include <SDL/SDL.h>
#include <ode/ode.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include "car/car.h"
#include "car/courses.h"
#include "car/options.h"
#include "car/quit.h"
#include "car/recording.h"
#include "car/records.h"
#include "car/scenefile.h"
#include "car/startup.h"
#include "car/warnings.h"
#include "drawing/drawworldunit.h"
#include "framework/screenunit.h"
#include "media/mediafolder.h"
#include "media/mediapreload.h"
#include "xml/error.h"

namespace {

// The drive being recorded, for an end that skips the usual one: Xlib ends
// the process with exit() when it loses the X server.
struct TRecordingAtExit {
  TRecorder* Recorder = nullptr;
  const TProg* Prog = nullptr;
} AtExit;
std::mutex AtExitLock;  // the watchdog's thread reads AtExit too

void EndRecordingAtExit() {
  const std::lock_guard<std::mutex> Held(AtExitLock);
  if (!AtExit.Recorder || !AtExit.Prog || !AtExit.Prog->World || AtExit.Recorder->Ended()) return;
  try {
    const TWorld& World = *AtExit.Prog->World;
    if (AtExit.Prog->Playback) AtExit.Recorder->Continue(AtExit.Prog->DriveSoFar());
    AtExit.Recorder->End(World.StepCount, PoseOf(World.Car->ChassisBody));
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s\n", Error.what());
  }
}

// A signal's watchdog, the main thread still busy a second later: the
// drive is ended at the last whole step, between two of its lines. A replay
// not taken over is left as it is, cut short; so is a drive whose lines are
// held longer than half a second.
void EndRecordingOnWatchdog() {
  const std::lock_guard<std::mutex> Held(AtExitLock);
  if (!AtExit.Recorder || !AtExit.Prog) return;
  const std::unique_lock<std::timed_mutex> Lines(AtExit.Prog->Lines, std::chrono::milliseconds(500));
  if (!Lines.owns_lock() || AtExit.Prog->Playback || AtExit.Recorder->Ended()) return;
  const TProg::TWholeStep& Whole = AtExit.Prog->Whole;
  std::fprintf(stderr, "car: ended a second after the signal, the drive at step %lld\n",
               (long long)Whole.Steps);
  try {
    AtExit.Recorder->End(Whole.Steps, Whole.Pose);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s\n", Error.what());
  }
}

void SetAtExit(const TRecordingAtExit& To) {
  const std::lock_guard<std::mutex> Held(AtExitLock);
  AtExit = To;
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

// Runs the program with the window open; the exit status. Media and, for
// a scene file, World were made before the window opened. Recorder, when
// set, writes the drive.
int Run(std::unique_ptr<TFileMediaManager> Media, std::unique_ptr<TWorld> World,
        const TProgramOptions& Options, const TStart& Start, const TBestRun& Best,
        std::vector<TGhostDrive> Ghosts, TRecorder* Recorder) {
  int Status = 0;
  SetUpLight();
  InitQuadric();
  try {
    // Destroyed before the quadric, ODE and the window it draws into: its
    // display lists and textures are freed while the window's OpenGL
    // context is still there.
    TProg Prog;
    Prog.Scene = Start.Scene;
    Prog.Playback = Start.Replaying ? &Start.Playback : nullptr;
    // A race's clock is wanted from the start; H still hides it.
    Prog.Hud.Shown = Options.Hud || Start.Scene.Race.has_value();
    Prog.Hud.Recording = Recorder != nullptr && !Start.Replaying;
    // A replay is written from where the keys take it over: what was
    // played up to there at once, the rest as it comes.
    if (Recorder) {
      const TProg* Taken = &Prog;
      Prog.ControlsChanged = [Recorder, Taken](const TControlChange& C) {
        if (!Taken->Playback && !Recorder->Ended()) Recorder->Change(C);
      };
      Prog.RaceChanged = [Recorder, Taken](const TRaceEvent& E) {
        if (!Taken->Playback && !Recorder->Ended()) Recorder->RaceEvent(E);
      };
    }
    // A scene file played from the keyboard is read again when it is saved.
    if (!Start.SceneFile.empty() && !Start.Replaying) {
      Prog.SceneFile = Start.SceneFile;
      Prog.Rebuild = [&Start] {
        TStart Again;
        Again.SceneFile = Start.SceneFile;
        Again.MediaFolder = Start.MediaFolder;
        Again.Scene = ReadSceneFile(Again.SceneFile, &Again.SceneSum);
        TRebuiltScene Built;
        std::unique_ptr<TFileMediaManager> Media = StartMedia(Again);
        Built.World = BuildPlayableWorld(Again, *Media);
        for (const std::string& Warning : SceneWarnings(Again, *Media))
          std::fprintf(stderr, "%s\n", Warning.c_str());
        Built.Media = std::move(Media);
        Built.Scene = std::move(Again.Scene);
        Built.SceneSum = Again.SceneSum;
        return Built;
      };
      Prog.Watch = std::make_unique<TFileWatch>(Start.SceneFile, SceneMediaFolder(Start.SceneFile));
      Prog.BeforeReload = [&Prog, Recorder, &Options] {
        if (!Recorder || Recorder->Ended()) return;
        const int64_t Steps = Prog.World->StepCount;
        Prog.Hud.Recording = false;
        std::fprintf(stderr,
                     "car: the recording \"%s\" ends at the reload: it holds the drive up to "
                     "step %lld, on the course as it was\n",
                     Options.RecordFile.c_str(), (long long)Steps);
        try {
          Recorder->End(Steps, PoseOf(Prog.World->Car->ChassisBody));
        } catch (const std::exception& Error) {
          std::fprintf(stderr, "%s\n", Error.what());
        }
      };
    }
    Prog.TookOver = [&Prog, Recorder] {
      if (!Recorder) return;
      Recorder->Continue(Prog.DriveSoFar());
      Prog.Hud.Recording = true;
    };
    for (size_t I = 0; I < Ghosts.size(); ++I)
      Prog.Ghosts.push_back(std::make_unique<TGhost>(std::move(Ghosts[I]), Start.Scene, *Media, int(I)));
    // A race's best runs are kept per course; a replay keeps none.
    if (Start.Scene.Race && !Start.Replaying) {
      Prog.RecordsFolder = UserRecordsFolder();
      Prog.SceneFile = Start.SceneFile;
      Prog.SceneSum = Start.SceneSum;
      Prog.Best = Best;
    }
    Prog.Prepare(std::move(Media), std::move(World));
    if (Recorder) SetAtExit({Recorder, &Prog});
    try {
      Prog.Start();
    } catch (const TError& Error) {
      // A step the physics could not make ends the drive: it is kept up to
      // the last step made, with its end.
      EndRecordingAtExit();
      SetAtExit({});
      throw TError("car: " + std::string(Error.what()));
    }
    SetAtExit({});
    const TPose Final = PoseOf(Prog.World->Car->ChassisBody);
    if (Recorder && Prog.Playback) Recorder->Continue(Prog.DriveSoFar());
    if (Recorder) Recorder->End(Prog.World->StepCount, Final);
    if (Prog.TakenOverAt > 0)
      std::fprintf(stderr, "car: took the replay of \"%s\" over before step %lld%s\n",
                   Options.ReplayFile.c_str(), (long long)Prog.TakenOverAt,
                   Recorder ? ("; the drive is in \"" + Options.RecordFile + "\"").c_str() : "");
    else if (Start.Replaying)
      Status = ReportReplay(stderr, "car", Options.ReplayFile, Start.Playback,
                            Prog.World->StepCount, Final, Prog.DriveSoFar().RaceEvents);
  } catch (const std::exception& Error) {
    SetAtExit({});
    // A media file that cannot be read ends start-up: say which and why.
    std::fprintf(stderr, "%s\n", Error.what());
    Status = 1;
  }
  FreeQuadric();
  return Status;
}

// Whether two names name one file.
bool SameFile(const std::string& One, const std::string& Other) {
  struct stat A, B;
  return stat(One.c_str(), &A) == 0 && stat(Other.c_str(), &B) == 0 && A.st_dev == B.st_dev &&
         A.st_ino == B.st_ino;
}

// `car --courses`: the installed courses are those beside the media
// folder; without one, only the current folder's are listed.
int ListCourses() {
  std::string Installed;
  try {
    Installed = CoursesFolder(FindMediaFolder());
  } catch (const TError& Error) {
    std::fprintf(stderr, "Warning: %s; no installed courses listed\n", Error.what());
  }
  std::fputs(CoursesTable(Installed, UserRecordsFolder(), stderr).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TProgramOptions Options;
  const int Parsed = ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc), Options,
                                         stdout, stderr, ScreenSize);
  if (Parsed >= 0) return Parsed;
  if (Options.Courses) return ListCourses();
  // Without a screen to measure, the window's opening says what is wrong.
  if (Options.FullScreen) ScreenSize(Options.Width, Options.Height);
  dInitODE2(0);
  SilenceOdeMessages();
  int Status = 0;
  {
    // A recording to play or to write, the scene and the media folder fail
    // before the window opens; a scene file's world is built once, here,
    // so that whatever is wrong with it is said before a window opens.
    TStart Start;
    std::unique_ptr<TRecorder> Recorder;
    std::unique_ptr<TMediaPreload> Preload;
    std::unique_ptr<TFileMediaManager> Media;
    std::unique_ptr<TWorld> World;
    TBestRun Best;
    std::vector<TGhostDrive> Ghosts;
    try {
      Start = ReadStart(Options.SceneFile, Options.ReplayFile, stderr);
      if (Start.MediaFolder.empty()) Start.MediaFolder = FindMediaFolder();
      // What start-up reads needs no window: it is read while the window
      // opens, and its errors still come where start-up asks for the file.
      Preload = std::make_unique<TMediaPreload>(Start.MediaFolder, SceneMeshes(Start.Scene),
                                                FrameTextures(Start.Scene));
      Media = StartMedia(Start, Preload.get());
      if (!Start.SceneFile.empty()) World = BuildPlayableWorld(Start, *Media);
      if (!Start.Replaying)
        for (const std::string& Warning : SceneWarnings(Start, *Media))
          std::fprintf(stderr, "%s\n", Warning.c_str());
      const std::string BestFile = RecordFileOf(UserRecordsFolder(), Start.SceneSum);
      if (Start.Scene.Race && !Start.Replaying && !UserRecordsFolder().empty())
        Best = LoadBestRun(BestFile, Start.Scene, Start.SceneSum, *Media, stderr);
      Ghosts = ReadGhosts(Start, Options.GhostFiles, Best.Steps > 0 ? BestFile : "", stderr);
      if (Start.Replaying && !Options.RecordFile.empty() &&
          SameFile(Options.RecordFile, Options.ReplayFile))
        throw TError("\"" + Options.RecordFile + "\" is the drive replayed; record to another file");
      if (!Options.RecordFile.empty())
        // A replay taken over goes on by the rule it was made by.
        Recorder = std::make_unique<TRecorder>(
            Options.RecordFile, stderr, Start.SceneFile, Start.SceneSum, Start.Scene.Race.has_value(),
            Start.Replaying ? Start.Playback.Version : RecordingVersion);
    } catch (const std::exception& Error) {
      std::fprintf(stderr, "%s\n", Error.what());
      Media.reset();
      Preload.reset();
      dCloseODE();
      return 1;
    }

    // The program reads keys, never text, so the input method SDL opens has
    // nothing to compose: an empty compose table spares Xlib parsing the
    // locale's whole one (half a megabyte) while the window opens.
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    // Gone before ODE and SDL close down.
    TScreen Screen(WindowTitle, Options.Width, Options.Height, 16, Options.FullScreen);
    if (Screen.Init()) {
      if (Recorder) EndDriveOnSignals();
      QuitOnSignals(EndRecordingOnWatchdog);
      Status = Run(std::move(Media), std::move(World), Options, Start, Best, std::move(Ghosts),
                   Recorder.get());
    } else {
      std::fprintf(stderr, "Could not open the OpenGL window: %s\n", SDL_GetError());
      Status = 1;
    }
    // The world and media left if the window did not open go before ODE.
    World.reset();
    Media.reset();
  }
  dCloseODE();
  SDL_Quit();  // also when SDL_Init itself failed half-way
  return Status;
}
