#include "car/records.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "car/sim.h"
#include "xml/error.h"
#include "xml/wholefile.h"

std::string UserRecordsFolder() {
  const char* Data = std::getenv("XDG_DATA_HOME");
  if (Data && Data[0] == '/') return std::string(Data) + "/car/records/";
  const char* Home = std::getenv("HOME");
  if (Home && Home[0] == '/') return std::string(Home) + "/.local/share/car/records/";
  return "";
}

std::string RecordFileOf(const std::string& Folder, uint64_t Sum) {
  char Name[32];
  std::snprintf(Name, sizeof Name, "%016llx.rec", static_cast<unsigned long long>(Sum));
  return Folder + Name;
}

TBestRun LoadBestRun(const std::string& File, const TScene& Scene, uint64_t SceneSum,
                     TGenericMediaManager& Media, std::FILE* Err) {
  struct stat Status;
  if (stat(File.c_str(), &Status) != 0) return {};
  try {
    const TRecording Drive = ReadRecording(File);
    if (Drive.SceneSum != SceneSum) throw TError("it was made on another course");
    // The media stay the program's: the replay borrows them.
    TSimulator Sim(Scene, std::make_unique<TBorrowedMediaManager>(Media));
    const TPose Final = Replay(Sim, Drive);
    if (!Drive.Ended || !(Final == Drive.Final)) throw TError("it does not replay to its recorded end");
    if (!Sim.Prog.Race || !Sim.Prog.Race->Finished()) throw TError("it does not finish the race");
    return {Sim.Prog.Race->SplitSteps().back(), Sim.Prog.Race->SplitSteps()};
  } catch (const std::exception& Error) {
    std::fprintf(Err, "Warning: the best run kept in \"%s\" is passed over: %s\n", File.c_str(),
                 Error.what());
    return {};
  }
}

void KeepFile(const std::string& File, const std::string& Text) {
  std::error_code Made;
  std::filesystem::create_directories(std::filesystem::path(File).parent_path(), Made);
  WriteWholeFile(File, Text, "Unable to keep \"" + File + "\": ");
}
