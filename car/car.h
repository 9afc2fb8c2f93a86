// The application object: the world built from the scene, the simulation
// clock, the held controls, the chase camera, the renderer and the head-up
// display, and the frame that ties them together.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "car/camera.h"
#include "car/clock.h"
#include "car/controls.h"
#include "car/ghost.h"
#include "car/hud.h"
#include "car/race.h"
#include "car/recording.h"
#include "car/render.h"
#include "car/scene.h"
#include "car/watch.h"
#include "car/world.h"
#include "framework/openglmainloop.h"
#include "media/mediamanagerunit.h"

// The meshes and textures start-up and the first frame of the built-in
// scene ask for, in their order: what may be read ahead while the window
// opens.
extern const std::vector<std::string> StartMeshes, StartTextures;

// A scene file read again and its world built: what a reload swaps in.
struct TRebuiltScene {
  TScene Scene;
  uint64_t SceneSum = 0;
  std::unique_ptr<TGenericMediaManager> Media;
  std::unique_ptr<TWorld> World;
};

class TProg {
 public:
  TProg() = default;
  TProg(const TProg&) = delete;
  TProg& operator=(const TProg&) = delete;

  // The scene the world is built from; set another before Prepare to play
  // in it.
  TScene Scene = BuiltInScene();
  std::unique_ptr<TGenericMediaManager> MediaManager;
  // Each part goes before what it reads: the renderer before the world it
  // draws, the world before the media whose meshes it holds.
  std::unique_ptr<TWorld> World;
  std::unique_ptr<TRenderer> Renderer;  // once there is a window
  std::unique_ptr<TOpenGlRealTimeLoop> Loop;
  TClock Clock;
  // The held controls and the driven car's skin.
  TControls Controls;
  TChaseCamera Camera;
  // The run of the scene's race, when it has one.
  std::unique_ptr<TRaceRun> Race;
  // The best run of the race so far, and whether this one beat it. A run
  // that beats it is kept, when RecordsFolder is set, as the drive since
  // the start: a recording of SceneFile, whose bytes have SceneSum, that
  // ends on the step of the finish.
  TBestRun Best;
  bool NewBest = false;
  std::string RecordsFolder;
  std::string SceneFile;
  uint64_t SceneSum = 0;
  // The drives raced as ghosts, and G: whether they are shown.
  std::vector<std::unique_ptr<TGhost>> Ghosts;
  bool GhostsShown = true;
  // H: the head-up display and what it counts.
  THud Hud;
  // The cameras of a playback (C).
  TViewer Viewer;
  // P: frames are drawn, but no step runs and the controls wait; the held
  // keys still follow the keyboard and take effect once the pause ends.
  bool Paused = false;

  // Called by ApplyControls when the controls differ from those of its last
  // call (or of the start): from step Change.Step on they are the new ones.
  // Also called by the keys R and F1 to F4, with the step before which the
  // car was put back or taken to a place.
  std::function<void(const TControlChange& Change)> ControlsChanged;
  // Called in the step a race's clock starts, a gate is passed, or the
  // race is finished.
  std::function<void(const TRaceEvent& Event)> RaceChanged;
  // A drive played back instead of the keyboard; its changes take effect
  // before the steps they name, and the loop ends once its steps have run.
  // The keys then steer the playback: P pauses, "." runs one step while
  // paused, "]" and "[" play faster and slower, Home goes back to the
  // start, Page Down and Page Up 10 seconds forward and back, C changes the
  // camera (the free one moved with the arrows, turned with Shift held, and
  // + and - zoom), and T takes over (TakeOver).
  const TRecording* Playback = nullptr;
  // F5, or a save that Watch sees of the scene file or the media beside
  // it, reloads: Rebuild reads the file again and builds its world (or
  // throws saying why it cannot); BeforeReload is called just before the
  // new world takes the place of the old one.
  std::function<TRebuiltScene()> Rebuild;
  std::unique_ptr<TFileWatch> Watch;
  std::function<void()> BeforeReload;
  // Why the last reload failed, shown in the window; empty once one
  // succeeded.
  std::string ReloadError;
  // Called once the keys took over the drive from a playback.
  std::function<void()> TookOver;
  // The step from which the keys drove instead of the playback; 0 when
  // they never took over.
  int64_t TakenOverAt = 0;
  // The last whole step and the driven car's pose after it (or after R or
  // an F key since), for an end written from another thread. Held, with
  // Lines locked, whenever ControlsChanged, RaceChanged, TookOver or
  // BeforeReload are called and while it changes, so that such an end
  // comes between whole lines and names a step every line before it fits.
  struct TWholeStep {
    int64_t Steps = 0;
    TPose Pose;
  } Whole;
  mutable std::timed_mutex Lines;

  // Everything the program sets up before it needs a window: camera and
  // skin, the media manager (Media when given, else the one set already,
  // else a TFileMediaManager), and the world (Built when given, else one
  // built from Scene).
  void Prepare(std::unique_ptr<TGenericMediaManager> Media = nullptr,
               std::unique_ptr<TWorld> Built = nullptr);
  // The world built anew from Scene, as at the start; the renderer, when
  // there is one, with it.
  void BuildWorld();
  // Prepare unless done, then the renderer, the loop, and runs until the
  // loop ends.
  void Start();

  // R: the driven car back where the world made it, at rest (from drives of
  // version 4 on, held there until driven); the camera glides after it. On a race, the race starts again instead: the world
  // as it was built, the clock at 0, the car at the race's start with the
  // camera behind it; the steps go on counting.
  void ResetCar();
  // The scene file as Rebuild makes it now, played from here on: the old
  // world goes on when that fails (ReloadError says why). The car stands
  // where it stood, at rest, or at the place an F key took it to last
  // (since the start or R); the camera behind it at once. A race's run
  // becomes practice; the ghosts stay when the file's bytes are the same.
  void Reload();
  // F1 to F4: the driven car, put back and moved to Scene.Places at Index
  // (held there as R holds it), the camera behind it at once where it sees
  // the car; on a race the run no longer counts. An
  // index beyond the places does nothing.
  void TakeCarTo(size_t Index);

  // The loop's draw handler: runs the physics steps the time since the last
  // call pays for, then applies the controls and draws the frame.
  void FrameTick();
  void FrameTick(uint32_t Now);
  // FrameTick without the drawing: the number of steps run, or -1 when the
  // call is dropped (a gap of 0 or more than 1000 ms) and must draw nothing.
  // While Paused it runs no step and applies no controls (so a recording
  // sees nothing of the pause), yet the frame is drawn.
  // A playback gets its changes before the steps they name, runs no step
  // past its end, and ends the loop there.
  int AdvanceClock(uint32_t Now);
  // One fixed step: camera, Tab's torque, the world's step, the race, the
  // ghosts' steps (each waits at its start until the race's clock starts,
  // so that the two runs start in one step).
  void PhysicsStep();

  // During a playback: runs its steps, each with its recorded changes,
  // until step Step or its end; a step before the current one is reached
  // by playing again from the start (Rewind), so that it is the very state
  // the playback had there.
  void SeekTo(int64_t Step);
  // During a playback: everything as before its first step, the ghosts too.
  void Rewind();
  // During a playback: from the next step on the keys held drive the car,
  // and the drive goes on from there (DriveSoFar holds the playback's
  // changes up to here); then TookOver.
  void TakeOver();

  // During a playback: the recorded changes for the next step, if there are
  // any, take effect in their order. Called before every step, and once
  // after the last, for what was done after it.
  void PlayRecordedChange();
  // During a playback: all its steps have run.
  bool PlaybackDone() const { return Playback && World->StepCount >= Playback->Steps; }
  // The steps of 10 seconds of play, as Page Up and Page Down skip.
  static const int64_t SkipSteps;

  void HandleKeyDown(SDL_KeyboardEvent Event);
  void HandleKeyUp(SDL_KeyboardEvent Event);
  // Turns the held controls into the driven car's motors and steering, and
  // switches Tab's torque for the steps that follow.
  void ApplyControls();

  // Draws the frame, the ghosts, the head-up display over it, and presents
  // it.
  void Render();

  // The drive so far, as a recording would hold it: its changes and, on a
  // race, what the race did (in a playback, what the replay's race did).
  const TRecording& DriveSoFar() const { return Drive; }

 private:
  void PutCarAt(const TPlace& Place);
  // The race's part of PhysicsStep, the chassis centre having been at From.
  void RaceStep(const dReal From[3]);
  // What the playback's own keys do.
  void PlaybackKey(SDLKey Key);
  // Runs Count steps, each after the changes of a playback, stopping at
  // its end; the steps run.
  int RunSteps(int64_t Count);
  // Every change of the drive goes to the drive kept and to ControlsChanged,
  // every race event to it and to RaceChanged.
  void Changed(const TControlChange& Change);
  void RaceDid(const TRaceEvent& Event);
  // Whole as the world stands now; Lines held.
  void KeepWhole();
  // The race just finished: kept when it is the best.
  void Finished();
  TRecording Drive;            // since the start, as a recording would hold it
  bool FinishTaken = false;    // of the current run
  bool Restarted = false;      // the race started again by R
  // Put back, taken to a place or at a scene file's start, the car stands
  // braked until a drive key is held: the rule of drives from version 4.
  bool Holding = false;
  dReal Steer = 0;             // where the front wheels stand, with a steer rate
  // The version whose rule the drive follows: a playback's own.
  int RuleVersion() const { return Playback ? Playback->Version : Drive.Version; }
  // Before each step: the hold and the scene's handling, from the
  // controls last applied.
  void DriveStep();
  TControls Applied;         // as ApplyControls last saw them
  bool TabTorqueOn = false;  // Tab as ApplyControls last found it
  size_t NextChange = 0;     // of Playback
  unsigned HeldInPlayback = 0;  // the control keys held while a playback drives
  // As Prepare found them, for Rewind.
  TControls StartControls;
  TBestRun StartBest;
  // The place an F key took the car to last, counted from 1; 0 after R.
  size_t LastPlace = 0;
};
