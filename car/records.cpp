#include "car/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "car/sim.h"
#include "xml/error.h"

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
  const std::string Unable = "Unable to keep \"" + File + "\": ";
  std::error_code Made;
  std::filesystem::create_directories(std::filesystem::path(File).parent_path(), Made);
  const std::string Part = File + ".part";
  const int Out = open(Part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (Out < 0) throw TError(Unable + std::strerror(errno));
  size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t Count = write(Out, Text.data() + Done, Text.size() - Done);
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) {
      const std::string Why = Count < 0 ? std::strerror(errno) : "nothing written";
      close(Out);
      unlink(Part.c_str());
      throw TError(Unable + Why);
    }
    Done += size_t(Count);
  }
  const bool Synced = fsync(Out) == 0;
  const int SyncError = errno;
  if (close(Out) != 0 || !Synced) {
    unlink(Part.c_str());
    throw TError(Unable + std::strerror(Synced ? errno : SyncError));
  }
  if (rename(Part.c_str(), File.c_str()) != 0) {
    const std::string Why = std::strerror(errno);
    unlink(Part.c_str());
    throw TError(Unable + Why);
  }
}
