#include "car/ghost.h"

#include "car/sim.h"
#include "car/startup.h"
#include "xml/error.h"
#include "xml/text.h"

namespace {

struct TGhostColour {
  const char* Name;
  float Rgb[3];
};
const TGhostColour GhostColours[MaxGhosts] = {
    {"cyan", {0.2f, 0.9f, 1.0f}},
    {"magenta", {1.0f, 0.3f, 0.9f}},
    {"yellow", {1.0f, 0.9f, 0.2f}},
};

// "circuit.author" for ".../circuit.author.rec".
std::string GhostName(const std::string& File) {
  std::string Name = File.substr(File.rfind('/') + 1);
  const std::string Ending = ".rec";
  if (Name.size() > Ending.size() && Name.compare(Name.size() - Ending.size(), Ending.size(), Ending) == 0)
    Name.resize(Name.size() - Ending.size());
  return PrintableText(Name, 24);
}

}  // namespace

TBestRun FinishedRun(const std::vector<TRaceEvent>& Events) {
  int64_t Start = 0;
  std::vector<int64_t> Splits;
  for (const TRaceEvent& Event : Events) {
    switch (Event.Kind) {
      case reStart:
        Start = Event.Step;
        Splits.clear();
        break;
      case reGate: Splits.push_back(Event.Step - Start + 1); break;
      case reFinish: return Splits.empty() ? TBestRun{} : TBestRun{Splits.back(), Splits};
    }
  }
  return {};
}

TGhostDrive ReadGhost(const std::string& File, const TScene& Scene, const std::string& SceneFile,
                      uint64_t SceneSum) {
  TGhostDrive Ghost;
  Ghost.Name = GhostName(File);
  Ghost.Drive = ReadRecording(File);
  const TRecording& Drive = Ghost.Drive;
  const std::string Played = SceneFile.empty() ? "the built-in scene" : "\"" + SceneFile + "\"";
  if (Drive.SceneFile.empty() != SceneFile.empty() || Drive.SceneSum != SceneSum)
    throw TError(File + ": a drive on " +
                 (Drive.SceneFile.empty() ? std::string("the built-in scene")
                                          : "\"" + PrintableText(Drive.SceneFile, 200) + "\"") +
                 (Drive.SceneFile.empty() == SceneFile.empty() ? " as it was then" : "") +
                 ", not on " + Played + " as it is: it cannot be raced as a ghost here");
  CheckRecordedPlaces(Drive, Scene, File);
  Ghost.Run = FinishedRun(Drive.RaceEvents);
  return Ghost;
}

int64_t RunStartOf(const TRecording& Drive) {
  int64_t RunStart = 0;
  for (const TRaceEvent& Event : Drive.RaceEvents) {
    if (Event.Kind == reStart) RunStart = Event.Step;
    if (Event.Kind == reFinish) break;
  }
  return RunStart;
}

TRecording GhostPart(const TRecording& Drive, const TScene& Scene, int64_t& First) {
  First = 1;
  if (!Scene.Race) return Drive;
  const int64_t RunStart = RunStartOf(Drive);
  size_t Reset = Drive.Changes.size();
  for (size_t I = 0; I < Drive.Changes.size() && Drive.Changes[I].Step <= RunStart; ++I)
    if (Drive.Changes[I].Kind == ckReset) Reset = I;
  if (Reset == Drive.Changes.size()) return Drive;
  TRecording Part = Drive;
  TControlChange Held{Drive.Changes[Reset].Step, TControls{}};
  Held.Controls.Skin = Scene.StartSkin;
  for (size_t I = 0; I < Reset; ++I)
    if (Drive.Changes[I].Kind == ckControls) Held.Controls = Drive.Changes[I].Controls;
  Part.Changes.assign(1, Held);
  Part.Changes.insert(Part.Changes.end(), Drive.Changes.begin() + long(Reset), Drive.Changes.end());
  First = Held.Step;
  return Part;
}

TGhost::TGhost(TGhostDrive GivenDrive, const TScene& GivenScene, TGenericMediaManager& GivenMedia,
               int Index)
    : Drive(std::move(GivenDrive)),
      Colour(GhostColours[Index % MaxGhosts].Rgb),
      Label(std::string("ghost ") + GhostColours[Index % MaxGhosts].Name + " " + Drive.Name),
      ColourName(GhostColours[Index % MaxGhosts].Name),
      Scene(GivenScene),
      Media(GivenMedia),
      Part(GhostPart(Drive.Drive, Scene, First)) {
  Restart();
}

TGhost::~TGhost() = default;

void TGhost::Restart() {
  Sim.reset();
  Sim = std::make_unique<TSimulator>(Scene, std::make_unique<TBorrowedMediaManager>(Media));
  // A part that starts later starts with the world as a restart builds it.
  Sim->Prog.World->StepCount = First - 1;
  Sim->Prog.Playback = &Part;
  const int64_t RunStart = Scene.Race ? RunStartOf(Part) : 0;
  while (Steps() < RunStart - 1 && !Done()) Sim->PlaybackStep();
  Held = RunStart > 0;
}

void TGhost::Step() {
  if (Held || Done()) return;
  Sim->PlaybackStep();
  // What was done after the last step, as a replay ends.
  if (Done()) Sim->Prog.PlayRecordedChange();
}

const TOdeCar& TGhost::Car() const { return *Sim->Prog.World->Car; }

int64_t TGhost::Steps() const { return Sim->Prog.World->StepCount; }

bool TGhost::Done() const { return Sim->Prog.PlaybackDone(); }
