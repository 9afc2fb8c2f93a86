// mediagen OUTDIR: writes the meshes and pictures of the scene, and the icon, into OUTDIR.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "car/options.h"
#include "tools/mediagen/icon.h"
#include "tools/mediagen/meshes.h"
#include "tools/mediagen/pictures.h"
#include "tools/mediagen/png.h"
#include "xml/error.h"

namespace {

bool WriteFile(const std::string& Path, const std::string& Bytes) {
  // Binary mode keeps newline translation out of the PNG bytes. If the open fails, the stream
  // stays in a failed state through the write, so one test at the end covers every step.
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), std::streamsize(Bytes.size()));
  // Closing before the test flushes the buffer, so an error that shows only then, such as a full
  // disk, is still caught.
  Out.close();
  if (!Out) std::fprintf(stderr, "mediagen: cannot write %s\n", Path.c_str());
  return bool(Out);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App App("Writes every mesh and picture of the scene, and the program's icon, into OUTDIR.",
               "mediagen");
  AddVersionFlag(App);
  std::string OutDir;
  App.add_option("OUTDIR", OutDir, "Existing folder to write into")->required();
  const int Status = ParseCommandLine(App, std::vector<std::string>(argv + 1, argv + argc), stdout, stderr,
                                      [](const CLI::ParseError&, std::FILE* Err) {
                                        std::fputs("usage: mediagen OUTDIR\n", Err);
                                      });
  if (Status >= 0) return Status;
  const std::string Dir = OutDir + "/";
  bool Ok = true;
  for (const TMesh& Mesh : {MakeChassis(), MakeWheel(), MakeObstacle(), MakeRoad(), MakeLoop()}) {
    const std::string Path = Dir + Mesh.Name + ".mesh";
    try {
      Mesh.SaveToFile(Path);
    } catch (const TError&) {
      std::fprintf(stderr, "mediagen: cannot write %s\n", Path.c_str());
      Ok = false;
    }
  }
  for (int Digit = 0; Digit < 8; ++Digit)
    Ok = WriteFile(Dir + "car" + std::to_string(Digit) + ".png", EncodePng(MakeCarSkin(Digit))) &&
         Ok;
  const struct {
    const char* Name;
    Picture (*Make)();
  } Pictures[] = {{"ruota", MakeWheelPicture}, {"cassa", MakeCrate},
                  {"marmoblu", MakeBlueMarble}, {"text", MakeTrack},
                  {"road", MakeRoadPicture},    {"gate", MakeGatePicture},
                  {"grass", MakeGrass},         {"font", MakeFont},
                  {"hudfont", MakeHudFont}};
  for (const auto& P : Pictures) Ok = WriteFile(Dir + P.Name + ".png", EncodePng(P.Make())) && Ok;
  // Not read by the program: installed as its desktop icon.
  Ok = WriteFile(Dir + "icon.png", EncodePng(MakeIcon(64))) && Ok;
  return Ok ? 0 : 1;
}
