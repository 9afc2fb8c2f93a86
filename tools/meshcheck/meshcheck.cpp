// meshcheck [--surface[=SCALE]] FILE...: loads each mesh file with the
// program's own loader and prints its name, counts and bounds, or the
// loader's error message (after the byte offset where the XML reader stopped,
// with its line and column, for its errors). With --surface each mesh, scaled by SCALE (1 if not
// given), must also be fit as a collision surface, as the obstacle, the road
// and the loop must be.
// Exit status: 0 when every file passed, 1 when one failed, 2 on bad usage.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "car/options.h"
#include "media/meshunit.h"
#include "physics/odeutils.h"
#include "xml/convert.h"

namespace {

// True when the file loaded (and, with Surface, is fit as a surface).
bool Check(const char* Path, bool Surface, float Scale) {
  TMesh Mesh;
  try {
    Mesh.LoadFromFile(Path);
  } catch (const std::exception& Error) {
    // The reader's errors say where in the file it stopped.
    const auto* Placed = dynamic_cast<const TError*>(&Error);
    const std::string Place = Placed ? ErrorPlace(Path, *Placed) : Path;
    std::fprintf(stderr, "%s: error: %s\n", Place.c_str(), Error.what());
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
  if (!Surface) return true;
  Mesh.Scale(Scale);
  const std::string Problem = SurfaceProblem(Mesh);
  if (Problem.empty()) return true;
  std::fprintf(stderr, "%s: error: %s\n", Path, Problem.c_str());
  return false;
}

int Usage(std::FILE* Err) {
  std::fputs("usage: meshcheck [--surface[=SCALE]] FILE...\n", Err);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App App(
      "Loads each mesh file with the program's own loader and prints its name, counts "
      "and bounds, or the loader's error message.",
      "meshcheck");
  AddVersionFlag(App);
  std::string SurfaceScale;
  App.add_flag("--surface{1}", SurfaceScale,
               "Also check each mesh, scaled by SCALE (--surface=SCALE, 1 if not given), as a "
               "collision surface");
  std::vector<std::string> Files;
  App.add_option("FILE", Files, "Mesh files to check")->required()->check(FileNameGiven());
  const int Status = ParseCommandLine(App, std::vector<std::string>(argv + 1, argv + argc), stdout, stderr,
                                      [](const CLI::ParseError& Error, std::FILE* Err) {
                                        // Without files, only the usage.
                                        if (!dynamic_cast<const CLI::RequiredError*>(&Error))
                                          std::fprintf(Err, "meshcheck: %s\n", Error.what());
                                        Usage(Err);
                                      });
  if (Status >= 0) return Status;
  const bool Surface = App.count("--surface") > 0;
  float Scale = 1;
  if (Surface) {
    try {
      Scale = StrToSingle(SurfaceScale);
    } catch (const TError&) {
      return Usage(stderr);
    }
  }
  bool AllPassed = true;
  for (const std::string& File : Files)
    if (!Check(File.c_str(), Surface, Scale)) AllPassed = false;
  return AllPassed ? 0 : 1;
}
