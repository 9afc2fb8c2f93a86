#include "car/car.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "car/quit.h"
#include "car/records.h"

const std::vector<std::string> StartMeshes = SceneMeshes(BuiltInScene());
const std::vector<std::string> StartTextures = FrameTextures(BuiltInScene());

const int64_t TProg::SkipSteps = 1333;  // 10 s of 7.5 ms steps

void TProg::Prepare(std::unique_ptr<TGenericMediaManager> Media, std::unique_ptr<TWorld> Built) {
  Camera.Position = Scene.CameraStart;
  Controls.Skin = Scene.StartSkin;
  if (Media) MediaManager = std::move(Media);
  if (!MediaManager) MediaManager = std::make_unique<TFileMediaManager>();
  if (Built)
    World = std::move(Built);
  else
    World = std::make_unique<TWorld>(Scene, *MediaManager);
  if (Scene.Race) Race = std::make_unique<TRaceRun>(Scene);
  Drive.Race = Race != nullptr;
  FinishTaken = false;
  Holding = Scene.HoldAtStart;
  Steer = 0;
  Applied = Controls;
  StartControls = Controls;
  StartBest = Best;
  KeepWhole();
}

void TProg::BuildWorld() {
  const bool Drawn = Renderer != nullptr;
  Renderer.reset();
  World.reset();
  World = std::make_unique<TWorld>(Scene, *MediaManager);
  if (Scene.Race) Race = std::make_unique<TRaceRun>(Scene);
  FinishTaken = false;
  NewBest = false;
  if (Drawn) Renderer = std::make_unique<TRenderer>(*World, *MediaManager);
}

void TProg::Start() {
  if (!World) Prepare();
  Renderer = std::make_unique<TRenderer>(*World, *MediaManager);
  SDL_ShowCursor(SDL_DISABLE);
  Loop = std::make_unique<TOpenGlRealTimeLoop>([this] { FrameTick(); });
  Loop->SetKeyDownHandler([this](SDL_KeyboardEvent Event) { HandleKeyDown(Event); });
  Loop->SetKeyUpHandler([this](SDL_KeyboardEvent Event) { HandleKeyUp(Event); });
  // A signal while the world and its media were made ends it here.
  if (!QuitAsked()) Loop->Run();
}

void TProg::ResetCar() {
  LastPlace = 0;
  Holding = true;
  Steer = 0;
  if (!Race) {
    World->ResetCar();
    return;
  }
  const int64_t Steps = World->StepCount;
  BuildWorld();
  World->StepCount = Steps;
  Restarted = true;
  for (const TPlace& Place : Scene.Places)
    if (Place.Name == Scene.Race->Start) PutCarAt(Place);
  // The ghosts start their runs again with it.
  for (const std::unique_ptr<TGhost>& Ghost : Ghosts) Ghost->Restart();
}

void TProg::TakeCarTo(size_t Index) {
  if (Index >= Scene.Places.size()) return;
  LastPlace = Index + 1;
  Holding = true;
  Steer = 0;
  PutCarAt(Scene.Places[Index]);
  if (Race) Race->Void();
}

void TProg::Reload() {
  if (!Rebuild) return;
  TRebuiltScene Built;
  try {
    Built = Rebuild();
  } catch (const std::exception& Error) {
    ReloadError = Error.what();
    std::fprintf(stderr, "%s\n", Error.what());
    return;
  }
  ReloadError.clear();
  std::fprintf(stderr, "car: \"%s\" read again\n", SceneFile.c_str());
  if (BeforeReload) {
    const std::lock_guard<std::timed_mutex> Lock(Lines);
    BeforeReload();
  }
  // The driven car's bodies as they stand, to stand so in the new world.
  const TOdeCar& Old = *World->Car;
  const std::array<dBodyID, 5> OldBodies{Old.ChassisBody, Old.Wheel1, Old.Wheel2, Old.Wheel3, Old.Wheel4};
  std::array<TPose, 5> Poses;
  for (size_t I = 0; I < Poses.size(); ++I) Poses[I] = PoseOf(OldBodies[I]);
  const bool SameBytes = Built.SceneSum == SceneSum;
  std::vector<TGhostDrive> Kept;
  if (SameBytes)
    for (const std::unique_ptr<TGhost>& Ghost : Ghosts) Kept.push_back(Ghost->Drive);
  else if (!Ghosts.empty())
    std::fprintf(stderr, "The ghosts are left out: they were driven on the course as it was.\n");
  // What holds the old media goes before them.
  const bool Drawn = Renderer != nullptr;
  Ghosts.clear();
  Renderer.reset();
  World.reset();
  MediaManager = std::move(Built.Media);
  World = std::move(Built.World);
  Scene = std::move(Built.Scene);
  SceneSum = Built.SceneSum;
  if (Drawn) Renderer = std::make_unique<TRenderer>(*World, *MediaManager);
  for (size_t I = 0; I < Kept.size(); ++I)
    Ghosts.push_back(std::make_unique<TGhost>(std::move(Kept[I]), Scene, *MediaManager, int(I)));
  Race.reset();
  if (Scene.Race) Race = std::make_unique<TRaceRun>(Scene);
  FinishTaken = false;
  NewBest = false;
  if (!SameBytes) Best = {};
  // A drive since the start no longer replays: no run of it is kept.
  RecordsFolder.clear();
  if (LastPlace > 0 && LastPlace <= Scene.Places.size()) {
    TakeCarTo(LastPlace - 1);
  } else {
    const TOdeCar& New = *World->Car;
    const std::array<dBodyID, 5> Bodies{New.ChassisBody, New.Wheel1, New.Wheel2, New.Wheel3, New.Wheel4};
    for (size_t I = 0; I < Bodies.size(); ++I) SetPose(Bodies[I], Poses[I]);
    Holding = true;
    Steer = 0;
    Camera.PutBehind(dBodyGetPosition(New.ChassisBody), dBodyGetRotation(New.ChassisBody));
    Camera.Position = ClearSight(*World, dBodyGetPosition(New.ChassisBody), Camera.Position);
  }
  if (Race) Race->Void();
  // The new world's joints get the controls held.
  ApplyControls();
}

void TProg::PutCarAt(const TPlace& Place) {
  World->TakeCarTo(Place);
  const dReal* At = dBodyGetPosition(World->Car->ChassisBody);
  Camera.PutBehind(At, dBodyGetRotation(World->Car->ChassisBody));
  // Never inside a thing, nor behind one: it glides out along the chase.
  Camera.Position = ClearSight(*World, At, Camera.Position);
}

void TProg::FrameTick() { FrameTick(SDL_GetTicks()); }

void TProg::FrameTick(uint32_t Now) {
  if (Watch && Watch->Settled(Now)) Reload();
  // The free camera moves in wall-clock time, paused too.
  const uint32_t Elapsed = std::min<uint32_t>(Now - Clock.LastTicks, 100);
  if (Playback) Viewer.Move(HeldInPlayback, Elapsed / 1000.0);
  if (AdvanceClock(Now) >= 0 && !QuitAsked()) Render();
}

int TProg::RunSteps(int64_t Count) {
  int Run = 0;
  // A signal stops them between two steps, the quit event to follow.
  for (; Run < Count && !PlaybackDone() && !QuitAsked(); ++Run) {
    PlayRecordedChange();
    PhysicsStep();
  }
  return Run;
}

int TProg::AdvanceClock(uint32_t Now) {
  const int Steps = Clock.Frame(Now, Paused);
  if (Steps < 0 || Paused) return Steps;
  const int Run = RunSteps(Steps);
  if (PlaybackDone()) {
    PlayRecordedChange();  // what was done after the last step
    if (Loop) Loop->Terminate();
  }
  if (QuitAsked() && Loop) Loop->Terminate();
  ApplyControls();
  return Run;
}

void TProg::PhysicsStep() {
  const dBodyID Chassis = World->Car->ChassisBody;
  Camera.Follow(dBodyGetPosition(Chassis), dBodyGetRotation(Chassis));
  // ODE clears a body's forces after each step, so the torque goes in anew.
  if (TabTorqueOn) dBodyAddTorque(Chassis, TabTorque, 0, 0);
  DriveStep();
  const dReal* At = dBodyGetPosition(Chassis);
  const dReal From[3] = {At[0], At[1], At[2]};
  World->Step();
  // The race's lines of the step and the step itself count as one.
  const std::lock_guard<std::timed_mutex> Lock(Lines);
  if (Race) RaceStep(From);
  KeepWhole();
  // A ghost waiting at its start goes in the step the race's clock starts.
  for (const std::unique_ptr<TGhost>& Ghost : Ghosts) {
    if (Ghost->Waiting() && Race && Race->Started()) Ghost->Go();
    Ghost->Step();
  }
}

void TProg::DriveStep() {
  const TDrive Wanted = DriveOf(Applied.Keys);
  if (HoldsAtRest(RuleVersion())) {
    // Driven, it lets go once; a car never held is never touched.
    if (Holding && Wanted.Speed != 0) {
      Holding = false;
      HoldStill(*World->Car, false);
    }
    if (Holding) HoldStill(*World->Car, true);
  }
  if (Scene.Handling.Chosen() && !(Holding && HoldsAtRest(RuleVersion())))
    HandleStep(*World->Car, Wanted, Scene.Handling, Steer);
}

void TProg::KeepWhole() { Whole = {World->StepCount, PoseOf(World->Car->ChassisBody)}; }

void TProg::RaceStep(const dReal From[3]) {
  // The drive in effect through the step is the one last applied.
  const bool Started = Race->Started();
  const int Passed = Race->Passed();
  const int64_t Step = World->StepCount;
  Race->Step(Step, From, dBodyGetPosition(World->Car->ChassisBody), Applied.Keys & (hkUp | hkDown));
  if (Race->Started() && !Started) RaceDid({reStart, Step});
  if (Race->Passed() > Passed) RaceDid({reGate, Step, Race->Passed()});
  if (Race->Finished() && !FinishTaken) {
    RaceDid({reFinish, Step});
    Finished();
  }
}

void TProg::SeekTo(int64_t Step) {
  if (!Playback) return;
  if (Step < World->StepCount && !QuitAsked()) Rewind();
  RunSteps(Step - World->StepCount);
  ApplyControls();
}

void TProg::Rewind() {
  BuildWorld();
  Controls = StartControls;
  Applied = Controls;
  TabTorqueOn = false;
  Restarted = false;
  Holding = Scene.HoldAtStart;
  Steer = 0;
  NextChange = 0;
  Drive = TRecording{};
  Drive.Race = Race != nullptr;
  Drive.Version = Playback ? Playback->Version : RecordingVersion;
  Best = StartBest;
  Camera.Position = Scene.CameraStart;
  for (const std::unique_ptr<TGhost>& Ghost : Ghosts) Ghost->Restart();
}

void TProg::TakeOver() {
  if (!Playback) return;
  // The drive goes on by the rule it was made by.
  Drive.Version = Playback->Version;
  {
    const std::lock_guard<std::timed_mutex> Lock(Lines);
    Playback = nullptr;
    if (TookOver) TookOver();
  }
  TakenOverAt = World->StepCount + 1;
  Controls.Keys = HeldInPlayback;
  // Driving wants the chase camera and the wall clock's pace.
  Viewer = TViewer{};
  Clock.RateShift = 0;
  ApplyControls();
}

void TProg::RaceDid(const TRaceEvent& Event) {
  Drive.RaceEvents.push_back(Event);
  if (RaceChanged) RaceChanged(Event);
}

void TProg::Finished() {
  FinishTaken = true;
  const int64_t Time = Race->SplitSteps().back();
  if (Best.Steps > 0 && Time >= Best.Steps) return;
  // A replay proves a run; it does not make one.
  NewBest = !Playback;
  Best = {Time, Race->SplitSteps()};
  if (Playback || RecordsFolder.empty() || SceneSum == 0) return;
  TRecording Kept = Drive;
  Kept.SceneFile = RecordedSceneName(SceneFile);
  Kept.SceneSum = SceneSum;
  Kept.Steps = World->StepCount;
  Kept.Final = PoseOf(World->Car->ChassisBody);
  const std::string File = RecordFileOf(RecordsFolder, SceneSum);
  try {
    KeepFile(File, RecordingText(Kept));
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "Warning: the new best run is not kept: %s\n", Error.what());
  }
}

void TProg::Changed(const TControlChange& Change) {
  Drive.Changes.push_back(Change);
  const std::lock_guard<std::timed_mutex> Lock(Lines);
  if (ControlsChanged) ControlsChanged(Change);
  // The car put back or taken elsewhere ends where it now stands.
  if (Change.Kind != ckControls) KeepWhole();
}

void TProg::PlayRecordedChange() {
  if (!Playback) return;
  // Several may name one step: a jump to a place made in the frame whose
  // controls changed, or while paused.
  for (; NextChange < Playback->Changes.size(); ++NextChange) {
    const TControlChange& Change = Playback->Changes[NextChange];
    if (Change.Step != World->StepCount + 1) return;
    switch (Change.Kind) {
      case ckControls:
        Controls = Change.Controls;
        ApplyControls();
        break;
      case ckReset: ResetCar(); break;
      case ckPlace: TakeCarTo(size_t(Change.Place - 1)); break;
    }
  }
}

void TProg::HandleKeyDown(SDL_KeyboardEvent Event) {
  const SDLKey Key = Event.keysym.sym;
  // Pausing and the display change nothing a drive is made of: they work
  // in a playback too, which reads no other key but Escape.
  switch (Key) {
    case SDLK_p: Paused = !Paused; return;
    case SDLK_h: Hud.Shown = !Hud.Shown; return;
    case SDLK_g: GhostsShown = !GhostsShown; return;
    default: break;
  }
  if (Key == SDLK_ESCAPE) {
    if (Loop) Loop->Terminate();
    return;
  }
  if (Playback) {
    // The control keys are followed, for the free camera and for taking over.
    if (const TControl* Control = ControlOfKey(Key)) HeldInPlayback |= Control->Bit;
    PlaybackKey(Key);
    return;
  }
  if (Key == SDLK_F5) {
    Reload();
    return;
  }
  // The car put back or taken elsewhere at once, so that the frame shows it
  // (paused too); the steps from the next one on see it moved.
  const int32_t Place = int32_t(Key) - int32_t(SDLK_F1);
  if (Key == SDLK_r || (Place >= 0 && Place < PlaceKeyCount)) {
    TControlChange Change{World->StepCount + 1, {}, ckReset};
    if (Key == SDLK_r) {
      ResetCar();
    } else {
      if (size_t(Place) >= Scene.Places.size()) return;
      TakeCarTo(size_t(Place));
      Change.Kind = ckPlace;
      Change.Place = Place + 1;
    }
    Changed(Change);
    return;
  }
  if (const TControl* Control = ControlOfKey(Key)) {
    Controls.Keys |= Control->Bit;
    return;
  }
  // Only the skins the scene has.
  const int32_t Skin = int32_t(Key) - int32_t(SDLK_0);
  if (Skin >= 0 && Skin < SkinKeyCount && Skin < Scene.SkinCount) Controls.Skin = Skin;
}

void TProg::PlaybackKey(SDLKey Key) {
  switch (Key) {
    case SDLK_PERIOD:
      if (Paused) {
        RunSteps(1);
        ApplyControls();
      }
      break;
    case SDLK_RIGHTBRACKET: Clock.RateShift = std::min(Clock.RateShift + 1, TClock::FastestRate); break;
    case SDLK_LEFTBRACKET: Clock.RateShift = std::max(Clock.RateShift - 1, TClock::SlowestRate); break;
    case SDLK_HOME: SeekTo(0); break;
    case SDLK_PAGEDOWN: SeekTo(World->StepCount + SkipSteps); break;
    case SDLK_PAGEUP: SeekTo(std::max<int64_t>(0, World->StepCount - SkipSteps)); break;
    case SDLK_c: Viewer.Cycle(Camera.Position, dBodyGetPosition(World->Car->ChassisBody)); break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: Viewer.Zoom(1); break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: Viewer.Zoom(-1); break;
    case SDLK_t: TakeOver(); break;
    default: break;
  }
}

void TProg::HandleKeyUp(SDL_KeyboardEvent Event) {
  const TControl* Control = ControlOfKey(Event.keysym.sym);
  if (!Control) return;
  if (Playback)
    HeldInPlayback &= ~Control->Bit;
  else
    Controls.Keys &= ~Control->Bit;
}

void TProg::ApplyControls() {
  if (Controls != Applied) {
    Applied = Controls;
    Changed(TControlChange{World->StepCount + 1, Controls});
  }
  TDrive Drive = DriveOf(Controls.Keys);
  // Waiting at a race's start after R, a drive of the old rule holds the
  // car until it is driven; the new one holds it in DriveStep.
  Drive.Brake = !HoldsAtRest(RuleVersion()) && Restarted && !Race->Started() &&
                !(Controls.Keys & (hkUp | hkDown));
  // Like the motors, Tab takes effect from the next step on: PhysicsStep
  // adds its torque to every step until a call finds it released.
  TabTorqueOn = Drive.Torque;
  // Between steps the contact group is empty, so joint 0 is the hinge.
  ApplyDrive(*World->Car, Drive);
}

void TProg::Render() {
  {
    const TView View = Viewer.ViewOf(Camera.Position, dBodyGetPosition(World->Car->ChassisBody));
    const TFieldOfView Zoom(View.Fov);
    if (Viewer.Mode == cmChase)
      Renderer->Draw(Camera.Position, Controls.Skin);
    else
      Renderer->Draw(View, Controls.Skin);
    if (GhostsShown)
      for (const std::unique_ptr<TGhost>& Ghost : Ghosts) Renderer->DrawGhost(Ghost->Car(), Ghost->Colour);
  }
  DrawHud(*this);
  SDL_GL_SwapBuffers();
}
