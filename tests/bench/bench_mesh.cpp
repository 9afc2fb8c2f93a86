// Mesh loading speed and peak memory, and the five meshes of obj/ through the media manager.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/mediamanagerunit.h"

namespace {

// A mesh document of at least Bytes bytes: a strip of triangles whose
// vertices carry normals and texture coordinates, faces their corner
// coordinates, as a mesh exporter writes them.
std::string MakeMesh(size_t Bytes) {
  std::string Points, Faces;
  int N = 0;
  char Buffer[512];
  while (Points.size() + Faces.size() < Bytes) {
    std::snprintf(Buffer, sizeof Buffer,
                  " <VERTEX id=\"%d\"><X>%.6f</X><Y>%.6f</Y><Z>%.6f</Z><NX>0.577350</NX><NY>0.577350</NY>"
                  "<NZ>-0.577350</NZ><U>%.4f</U><V>%.4f</V></VERTEX>\n",
                  N, N * 0.125, (N % 7) * -0.5, N * 0.001, (N % 16) / 16.0, (N % 5) / 5.0);
    Points += Buffer;
    if (N >= 2) {
      std::snprintf(Buffer, sizeof Buffer,
                    " <FACE id=\"%d\"><A>%d</A><B>%d</B><C>%d</C><AU>0.25</AU><AV>0.5</AV><BU>1</BU>"
                    "<BV>0.75</BV><CU>0</CU><CV>1</CV></FACE>\n",
                    N - 2, N - 2, N - 1, N);
      Faces += Buffer;
    }
    ++N;
  }
  return "<MESH>\n<NAME>bench</NAME>\n<FACECOUNT>" + std::to_string(N - 2) + "</FACECOUNT>\n<POINTCOUNT>" +
         std::to_string(N) + "</POINTCOUNT>\n<POINTS>\n" + Points + "</POINTS>\n<FACES>\n" + Faces +
         "</FACES>\n</MESH>\n";
}

// A 1 MB mesh file in the temporary folder while it lives.
struct TBenchMeshFile {
  TBenchMeshFile()
      : Path((std::filesystem::temp_directory_path() / ("bench-mesh-" + std::to_string(getpid()) + ".mesh"))
                 .string()),
        Text(MakeMesh(1 << 20)) {
    std::ofstream(Path, std::ios::binary) << Text;
  }
  ~TBenchMeshFile() { std::filesystem::remove(Path); }
  const std::string Path, Text;
};

void BM_LoadMeshFile(benchmark::State& State) {
  const TBenchMeshFile File;
  for (auto _ : State) {
    TMesh Mesh;
    Mesh.LoadFromFile(File.Path);
    benchmark::DoNotOptimize(Mesh.Points.data());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.Text.size()));
  State.counters["file_bytes"] = double(File.Text.size());
}
BENCHMARK(BM_LoadMeshFile)->Unit(benchmark::kMillisecond);

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long StatusKB(const std::string& Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.compare(0, Field.size() + 1, Field + ":") == 0) return std::atol(Line.c_str() + Field.size() + 1);
  return -1;
}

// How far the resident memory rises above where it was while one file is
// loaded into a mesh: freed memory goes back to the system and the kernel's
// high-water mark is reset before each load.
void BM_LoadMeshFilePeakMemory(benchmark::State& State) {
  const TBenchMeshFile File;
  long Peak = 0;
  for (auto _ : State) {
    malloc_trim(0);
    if (!(std::ofstream("/proc/self/clear_refs") << "5")) {
      State.SkipWithError("cannot reset the high-water mark in /proc/self/clear_refs");
      return;
    }
    const long Before = StatusKB("VmRSS");
    {
      TMesh Mesh;
      Mesh.LoadFromFile(File.Path);
      benchmark::DoNotOptimize(Mesh.Points.data());
    }
    Peak = std::max(Peak, StatusKB("VmHWM") - Before);
  }
  State.counters["peak_MB"] = double(Peak) / 1024.0;
  State.counters["peak_per_file_byte"] = double(Peak) * 1024.0 / double(File.Text.size());
}
BENCHMARK(BM_LoadMeshFilePeakMemory)->Unit(benchmark::kMillisecond);

// All five meshes of the scene through a fresh manager, as at start-up.
void BM_SceneMeshes(benchmark::State& State) {
  const std::filesystem::path Old = std::filesystem::current_path();
  std::filesystem::current_path(CAR_SOURCE_DIR);
  const char* Names[] = {"chassis", "ruota", "test", "road", "loop"};
  for (const char* Name : Names)
    if (!std::filesystem::exists(std::string("obj/") + Name + ".mesh")) {
      std::filesystem::current_path(Old);
      State.SkipWithError((std::string("obj/") + Name + ".mesh is missing").c_str());
      return;
    }
  double Points = 0;
  for (auto _ : State) {
    TFileMediaManager Manager;
    Points = 0;
    for (const char* Name : Names) Points += Manager.GetMesh(Name)->PointCount;
    benchmark::DoNotOptimize(Points);
  }
  std::filesystem::current_path(Old);
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  State.counters["points"] = Points;
  State.counters["peak_rss_MB"] = double(Usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_SceneMeshes)->Unit(benchmark::kMillisecond);

}  // namespace
