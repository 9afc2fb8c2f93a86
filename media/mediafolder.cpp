#include "media/mediafolder.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "xml/error.h"

namespace fs = std::filesystem;

std::string FindMediaFolder(const std::string& ProgramFile) {
  std::error_code Failed;
  // "obj" is a common name for a build's output: a folder counts only when
  // it holds the program's media, of which the chassis is always one. Any
  // file of that name counts, so a broken one is said by the mesh loader.
  if (fs::exists(fs::symlink_status("obj/chassis.mesh", Failed))) return "obj/";
  // Absolute in the message: a program started from a menu has no obvious
  // current folder.
  const fs::path Here = fs::current_path(Failed);
  std::vector<std::string> LookedIn{Failed ? std::string("obj") : (Here / "obj").string()};
  if (!ProgramFile.empty()) {
    const fs::path Installed =
        (fs::path(ProgramFile).parent_path() / ".." / "share" / "car" / "obj").lexically_normal();
    if (fs::is_directory(Installed, Failed)) return Installed.string() + "/";
    LookedIn.push_back(Installed.string());
  }
  std::string Message = "Unable to find the media folder; looked in";
  for (size_t I = 0; I < LookedIn.size(); ++I)
    Message += (I == 0 ? " \"" : " and \"") + LookedIn[I] + "\"";
  throw TError(Message);
}

std::string FindMediaFolder() {
  std::error_code Failed;
  const fs::path Program = fs::read_symlink("/proc/self/exe", Failed);
  return FindMediaFolder(Failed ? std::string() : Program.string());
}
