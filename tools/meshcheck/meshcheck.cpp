// meshcheck FILE...: loads each mesh file with the program's own loader and
// prints its name, counts and bounds, or the loader's error message.
// Exit status: 0 when every file loaded, 1 when one failed, 2 without files
// or on a bad option.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "media/meshunit.h"

namespace {

// True when the file loaded.
bool Check(const char* Path) {
  TMesh Mesh;
  try {
    Mesh.LoadFromFile(Path);
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s: error: %s\n", Path, Error.what());
    return false;
  }
  // The name as stored, whatever bytes it holds.
  std::printf("%s: \"", Path);
  std::fwrite(Mesh.Name.data(), 1, Mesh.Name.size(), stdout);
  std::printf("\" %d points %d faces", int(Mesh.PointCount), int(Mesh.FaceCount));
  if (!Mesh.Points.empty()) {
    TVertex Min = Mesh.Points[0], Max = Mesh.Points[0];
    for (const TVertex& P : Mesh.Points) {
      Min.X = std::min(Min.X, P.X), Max.X = std::max(Max.X, P.X);
      Min.Y = std::min(Min.Y, P.Y), Max.Y = std::max(Max.Y, P.Y);
      Min.Z = std::min(Min.Z, P.Z), Max.Z = std::max(Max.Z, P.Z);
    }
    std::printf(", x %g %g, y %g %g, z %g %g", double(Min.X), double(Max.X), double(Min.Y),
                double(Max.Y), double(Min.Z), double(Max.Z));
  }
  std::printf("\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App App(
      "Loads each mesh file with the program's own loader and prints its name, counts "
      "and bounds, or the loader's error message.",
      "meshcheck");
  App.set_version_flag("--version", std::string("meshcheck ") + CAR_VERSION);
  std::vector<std::string> Files;
  App.add_option("FILE", Files, "Mesh files to check")->required();
  try {
    App.parse(argc, argv);
  } catch (const CLI::CallForHelp& Help) {
    return App.exit(Help);
  } catch (const CLI::CallForVersion& Version) {
    return App.exit(Version);
  } catch (const CLI::RequiredError&) {
    std::fprintf(stderr, "usage: meshcheck FILE...\n");
    return 2;
  } catch (const CLI::ParseError& Error) {
    std::fprintf(stderr, "meshcheck: %s\nusage: meshcheck FILE...\n", Error.what());
    return 2;
  }
  bool AllLoaded = true;
  for (const std::string& File : Files)
    if (!Check(File.c_str())) AllLoaded = false;
  return AllLoaded ? 0 : 1;
}
