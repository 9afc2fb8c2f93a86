#include "car/startup.h"

#include <sys/stat.h>

#include "car/courses.h"
#include "car/scenefile.h"
#include "media/mediafolder.h"
#include "xml/error.h"
#include "xml/text.h"

const char* const WindowTitle = "Zembrak by {Quorl}!";

void SilenceOdeMessages() {
  dSetMessageHandler([](int, const char*, va_list) {});
}

TStart ReadStart(const std::string& SceneOption, const std::string& ReplayFile, std::FILE* Err) {
  TStart Start;
  Start.SceneFile = SceneOption;
  if (MayNameCourse(Start.SceneFile)) {
    Start.MediaFolder = FindMediaFolder();
    std::string Warning;
    Start.SceneFile = FindCourse(Start.SceneFile, Start.MediaFolder, Warning);
    if (!Warning.empty()) std::fprintf(Err, "Warning: %s\n", Warning.c_str());
  }
  if (!ReplayFile.empty()) {
    Start.Replaying = true;
    Start.Playback = ReadRecording(ReplayFile);
    Start.Scene =
        ReplayScene(Start.Playback, ReplayFile, Start.SceneFile, Start.SceneFile, &Start.SceneSum);
    CheckRecordedPlaces(Start.Playback, Start.Scene, ReplayFile);
  } else if (!Start.SceneFile.empty()) {
    Start.Scene = ReadSceneFile(Start.SceneFile, &Start.SceneSum);
  }
  return Start;
}

namespace {

// The scene file named Name of the recording RecordingFile: beside it, where
// a drive and its scene handed on together lie, else the installed course
// of that name; empty when neither exists. Nothing else is looked at.
std::string FindRecordedScene(const std::string& Name, const std::string& RecordingFile) {
  const size_t Slash = RecordingFile.rfind('/');
  const std::string Beside = (Slash == std::string::npos ? "" : RecordingFile.substr(0, Slash + 1)) + Name;
  struct stat Status;
  if (stat(Beside.c_str(), &Status) == 0) return Beside;
  std::string Course;
  try {
    Course = CoursesFolder(FindMediaFolder()) + Name;
  } catch (const TError&) {
    return "";  // no media folder, so no courses installed beside it
  }
  return stat(Course.c_str(), &Status) == 0 ? Course : "";
}

}  // namespace

TScene ReplayScene(const TRecording& Recording, const std::string& RecordingFile,
                   const std::string& SceneFile, std::string& Played, uint64_t* Sum) {
  Played = SceneFile;
  if (Played.empty() && !Recording.SceneFile.empty()) {
    // Refused before anything is opened: a shared recording may name no
    // file of the user's, only one handed on beside it, or a course.
    const std::string& Name = Recording.SceneFile;
    if (Name != RecordedSceneName(Name) || Name == "." || Name == "..")
      throw TError(RecordingFile + ":" + std::to_string(Recording.SceneLine) + ": the scene " +
                   QuotedLine(Name) +
                   (Name.find('/') == std::string::npos ? " names a folder" : " is named with a folder") +
                   "; a recording names its scene file by name only (give the scene with --scene)");
    Played = FindRecordedScene(Name, RecordingFile);
    if (Played.empty())
      throw TError(RecordingFile + ": its scene \"" + PrintableText(Recording.SceneFile, 200) +
                   "\" is missing; give it with --scene");
  }
  if (Played.empty()) return BuiltInScene();
  const std::string Bytes = ReadSceneBytes(Played);
  if (Sum) *Sum = SceneChecksum(Bytes);
  if (!Recording.SceneFile.empty() && SceneChecksum(Bytes) != Recording.SceneSum)
    throw TError(RecordingFile + ": recorded on another \"" + PrintableText(Recording.SceneFile, 200) +
                 "\": the bytes of \"" + Played + "\" differ from those it was made on");
  return ParseScene(Bytes, Played);
}

void CheckRecordedPlaces(const TRecording& Recording, const TScene& Scene, const std::string& File) {
  for (const TControlChange& Change : Recording.Changes)
    if (Change.Kind == ckPlace && size_t(Change.Place) > Scene.Places.size())
      throw TError(File + ": the drive goes to place " + std::to_string(Change.Place) +
                   " before step " + std::to_string(Change.Step) + ", and the scene has " +
                   std::to_string(Scene.Places.size()) + " places");
}

std::string SceneName(const TStart& Start) {
  return Start.SceneFile.empty() ? std::string("the built-in scene") : Start.SceneFile;
}

std::unique_ptr<TFileMediaManager> StartMedia(const TStart& Start, TMediaPreload* Preload) {
  return std::make_unique<TFileMediaManager>(
      Start.MediaFolder.empty() ? FindMediaFolder() : Start.MediaFolder, Preload,
      Start.SceneFile.empty() ? "" : SceneMediaFolder(Start.SceneFile));
}

std::unique_ptr<TWorld> BuildPlayableWorld(const TStart& Start, TFileMediaManager& Media) {
  try {
    for (const std::string& Name : SceneTextures(Start.Scene)) {
      std::string Missing;
      if (!Media.Has(Name, ".png", Missing))
        throw TError("Unable to find the texture \"" + Name + "\": " + Missing);
    }
    return std::make_unique<TWorld>(Start.Scene, Media);
  } catch (const TError& Error) {
    throw TError(SceneName(Start) + ": " + Error.what());
  }
}

std::vector<TGhostDrive> ReadGhosts(const TStart& Start, const std::vector<std::string>& Files,
                                    const std::string& BestFile, std::FILE* Err) {
  std::vector<TGhostDrive> Ghosts;
  for (const std::string& File : Files)
    Ghosts.push_back(ReadGhost(File, Start.Scene, Start.SceneFile, Start.SceneSum));
  if (!Files.empty() || !Start.Scene.Race || Start.Replaying) return Ghosts;
  const std::string Author = AuthorDriveFile(Start.SceneFile);
  struct stat Status;
  const std::string File = !BestFile.empty() ? BestFile
                           : !Author.empty() && stat(Author.c_str(), &Status) == 0 ? Author
                                                                                 : "";
  if (File.empty()) return Ghosts;
  try {
    Ghosts.push_back(ReadGhost(File, Start.Scene, Start.SceneFile, Start.SceneSum));
    if (File == BestFile) Ghosts.back().Name = "your best";
  } catch (const TError& Error) {
    std::fprintf(Err, "Warning: no ghost: %s\n", Error.what());
  }
  return Ghosts;
}
