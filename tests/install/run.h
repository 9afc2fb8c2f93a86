// Scratch folders and commands run in them, for the tests of the installed
// programs and the package.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}

// A fresh empty folder, removed with everything in it afterwards.
class TScratch {
 public:
  TScratch() {
    std::string Template = (fs::temp_directory_path() / "car-install-XXXXXX").string();
    if (::mkdtemp(Template.data())) Path = Template;
  }
  ~TScratch() {
    std::error_code Ignored;
    if (!Path.empty()) fs::remove_all(Path, Ignored);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  fs::path Path;
};

// For a shell command line; our paths hold no single quotes.
inline std::string Quoted(const fs::path& Path) { return "'" + Path.string() + "'"; }

struct TRun {
  int Status = -1;
  std::string Out, Err;
};

// Runs a shell command line in Dir; its output is kept apart from Dir, so
// the folder holds only what the test put there.
inline TRun RunIn(const fs::path& Dir, const std::string& Command) {
  const TScratch Logs;
  const int Raw = std::system(("cd " + Quoted(Dir) + " && " + Command + " >" +
                               Quoted(Logs.Path / "out") + " 2>" + Quoted(Logs.Path / "err"))
                                  .c_str());
  return {WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1, ReadFile(Logs.Path / "out"),
          ReadFile(Logs.Path / "err")};
}
