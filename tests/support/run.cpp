/*
 * Runs a shell command line through std::system and hands back its exit status and both output
 * streams, read from files in a scratch folder.
 */
#include "tests/support/run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/files.h"

namespace fs = std::filesystem;

std::string Quoted(const fs::path& Path) { return "'" + Path.string() + "'"; }

TRun RunIn(const fs::path& Dir, const std::string& Command) {
  const TScratch Logs("car-run");
  // A failed cd skips Command, and its non-zero status comes back instead.
  const int Raw = std::system(("cd " + Quoted(Dir) + " && " + Command + " >" +
                               Quoted(Logs.Path / "out") + " 2>" + Quoted(Logs.Path / "err"))
                                  .c_str());
  return {WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1, ReadFile(Logs.Path / "out"),
          ReadFile(Logs.Path / "err")};
}

TRun RunCarsim(const std::string& Args, const fs::path& Dir) {
  return RunIn(Dir, Quoted(CAR_BINARY_DIR "/tools/carsim/carsim") + " " + Args);
}
