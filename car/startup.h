// What the program and carsim do alike before they play: find the scene
// (a file, an installed course, or the one a recording names), read the
// recording to replay, find the media, and build the world, so that a
// scene that cannot be played is said before a window opens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "car/ghost.h"
#include "car/recording.h"
#include "car/scene.h"
#include "car/world.h"
#include "media/mediamanagerunit.h"

class TMediaPreload;

// The title of the program's window.
extern const char* const WindowTitle;

// Keeps ODE's non-fatal messages (an LCP it could not solve exactly, say)
// off the player's terminal: they are no error of the program. ODE's errors
// and debug aborts keep their handlers.
void SilenceOdeMessages();

struct TStart {
  // The scene file played, as found; empty for the built-in scene.
  std::string SceneFile;
  TScene Scene = BuiltInScene();
  uint64_t SceneSum = 0;   // of the scene file's bytes, replayed ones too
  std::string MediaFolder;  // as FindMediaFolder finds it; empty until needed
  bool Replaying = false;
  TRecording Playback;
};

// The start of a run with --scene SceneOption (empty: none) and --replay
// ReplayFile (empty: none). A --scene that may name an installed course
// is looked up (a warning on Err when another of the name is passed over);
// a replay plays the scene it names unless --scene gives one. Throws TError
// of one line for anything missing or bad.
TStart ReadStart(const std::string& SceneOption, const std::string& ReplayFile, std::FILE* Err);

// The scene a replay of Recording, read from RecordingFile, plays: the
// scene file SceneFile when given, else the one the recording names by
// name (the file of that name beside the recording, or else the installed
// course of that name; never one in the current folder), else the built-in
// scene. Played becomes the file played, empty for the built-in scene. A
// scene the recording names must have the very bytes it was recorded on;
// otherwise, and when it is missing, a TError of one line. Sum, when
// given, gets the checksum of the scene file's bytes (0 for none).
TScene ReplayScene(const TRecording& Recording, const std::string& RecordingFile,
                   const std::string& SceneFile, std::string& Played, uint64_t* Sum = nullptr);

// Throws TError ("FILE: ...") when Recording takes the car to a place that
// Scene does not have: played back, it would drive elsewhere.
void CheckRecordedPlaces(const TRecording& Recording, const TScene& Scene, const std::string& File);

// "the built-in scene", or the scene file's name.
std::string SceneName(const TStart& Start);

// The media of Start's scene: from its media folder, and from the obj/
// beside its scene file first. Preload, when given, reads ahead from the
// media folder and must outlive the manager.
std::unique_ptr<TFileMediaManager> StartMedia(const TStart& Start, TMediaPreload* Preload = nullptr);

// The world of Start's scene, after checking that every texture it can
// bind is there: all a scene needs to be played but a window. Every error
// is a TError with SceneName before its reason.
std::unique_ptr<TWorld> BuildPlayableWorld(const TStart& Start, TFileMediaManager& Media);

// The drives Start races as ghosts: those of Files, each read by
// ReadGhost, whose TError ends start-up. None given, a race played from the
// keyboard races the best run kept in BestFile (empty: none), else the
// course's author drive; one of these that cannot be raced is left out
// with a warning on Err.
std::vector<TGhostDrive> ReadGhosts(const TStart& Start, const std::vector<std::string>& Files,
                                    const std::string& BestFile, std::FILE* Err);
