// Mesh loading speed and peak memory, beside the peers, and the five meshes
// of obj/ through the media manager.
#include <malloc.h>
#include <sys/resource.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/mediamanagerunit.h"
#include "tests/bench/bench_peers.h"
#include "xml/convert.h"

namespace {

// A mesh document of at least Bytes bytes: a strip of triangles whose
// vertices carry normals and texture coordinates, faces their corner
// coordinates, as a mesh exporter writes them: one record a line, or (Tabbed)
// one element a line, tab-indented, with 7-digit reals.
std::string MakeMesh(size_t Bytes, bool Tabbed = false) {
  const std::string Record = Tabbed ? "\t\t" : " ";  // before a record
  const std::string Field = Tabbed ? "\n\t\t\t" : "";  // before each of its elements
  const std::string End = Tabbed ? "\n\t\t" : "";  // before its closing tag
  const std::string Top = Tabbed ? "\n\t" : "\n";  // before each child of the root
  const auto Real = [Tabbed](double Value) {
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, Tabbed ? "%.7g" : "%.6f", Value);
    return std::string(Buffer);
  };
  const auto Element = [&Field](const char* Name, const std::string& Value) {
    return Field + "<" + Name + ">" + Value + "</" + Name + ">";
  };
  std::string Points, Faces;
  int N = 0;
  while (Points.size() + Faces.size() < Bytes) {
    Points += Record + "<VERTEX id=\"" + std::to_string(N) + "\">" + Element("X", Real(N * 0.125)) +
              Element("Y", Real((N % 7) * -0.5)) + Element("Z", Real(N * 0.001)) + Element("NX", Real(0.5773503)) +
              Element("NY", Real(0.5773503)) + Element("NZ", Real(-0.5773503)) +
              Element("U", Real((N % 16) / 16.0)) + Element("V", Real((N % 5) / 5.0)) + End + "</VERTEX>\n";
    if (N >= 2) {
      Faces += Record + "<FACE id=\"" + std::to_string(N - 2) + "\">" + Element("A", std::to_string(N - 2)) +
               Element("B", std::to_string(N - 1)) + Element("C", std::to_string(N)) + Element("AU", Real(0.25)) +
               Element("AV", Real(0.5)) + Element("BU", Real(1)) + Element("BV", Real(0.75)) +
               Element("CU", Real(0)) + Element("CV", Real(1)) + End + "</FACE>\n";
    }
    ++N;
  }
  return "<MESH>" + Top + "<NAME>bench</NAME>" + Top + "<FACECOUNT>" + std::to_string(N - 2) + "</FACECOUNT>" + Top +
         "<POINTCOUNT>" + std::to_string(N) + "</POINTCOUNT>" + Top + "<POINTS>\n" + Points + (Tabbed ? "\t" : "") +
         "</POINTS>" + Top + "<FACES>\n" + Faces + (Tabbed ? "\t" : "") + "</FACES>\n</MESH>\n";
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

// --- Against the peers ---
// Each peer fills a TMesh from the file as our loader does (counts, then every
// VERTEX and FACE by its id), through its own library's API.

double Checksum(const TMesh& Mesh) {
  double Sum = Mesh.PointCount + Mesh.FaceCount;
  for (const TVertex& P : Mesh.Points) Sum += P.X + P.Y + P.Z + P.NX + P.NY + P.NZ + P.U + P.V;
  for (const TFace& F : Mesh.Faces) Sum += F.A + F.B + F.C + F.AU + F.AV + F.BU + F.BV + F.CU + F.CV;
  return Sum;
}

void LoadWithTinyxml2(const std::string& Path, TMesh& Mesh) {
  tinyxml2::XMLDocument Document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (Document.LoadFile(Path.c_str()) != tinyxml2::XML_SUCCESS) throw TError("tinyxml2 cannot read " + Path);
  const tinyxml2::XMLElement* Root = Document.RootElement();
  Mesh.Name = Root->FirstChildElement("NAME")->GetText();
  Mesh.SetFaceCount(Root->FirstChildElement("FACECOUNT")->IntText());
  Mesh.SetPointCount(Root->FirstChildElement("POINTCOUNT")->IntText());
  const auto F = [](const tinyxml2::XMLElement* E, const char* Name) { return E->FirstChildElement(Name)->FloatText(); };
  for (const tinyxml2::XMLElement* E = Root->FirstChildElement("POINTS")->FirstChildElement("VERTEX"); E;
       E = E->NextSiblingElement("VERTEX")) {
    TVertex V{F(E, "X"), F(E, "Y"), F(E, "Z"), 0, 0, 0, 0, 0};
    if (E->FirstChildElement("NX")) V.NX = F(E, "NX"), V.NY = F(E, "NY"), V.NZ = F(E, "NZ");
    if (E->FirstChildElement("U")) V.U = F(E, "U"), V.V = F(E, "V");
    Mesh.Points.at(size_t(E->IntAttribute("id", -1))) = V;
  }
  for (const tinyxml2::XMLElement* E = Root->FirstChildElement("FACES")->FirstChildElement("FACE"); E;
       E = E->NextSiblingElement("FACE")) {
    TFace Face{};
    Face.A = E->FirstChildElement("A")->IntText();
    Face.B = E->FirstChildElement("B")->IntText();
    Face.C = E->FirstChildElement("C")->IntText();
    if (E->FirstChildElement("AU")) {
      Face.AU = F(E, "AU"), Face.AV = F(E, "AV"), Face.BU = F(E, "BU");
      Face.BV = F(E, "BV"), Face.CU = F(E, "CU"), Face.CV = F(E, "CV");
    }
    Mesh.Faces.at(size_t(E->IntAttribute("id", -1))) = Face;
  }
}

void LoadWithPugixml(const std::string& Path, TMesh& Mesh) {
  pugi::xml_document Document;
  if (!Document.load_file(Path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata))
    throw TError("pugixml cannot read " + Path);
  const pugi::xml_node Root = Document.document_element();
  Mesh.Name = Root.child("NAME").text().get();
  Mesh.SetFaceCount(Root.child("FACECOUNT").text().as_int());
  Mesh.SetPointCount(Root.child("POINTCOUNT").text().as_int());
  const auto F = [](const pugi::xml_node& E, const char* Name) { return E.child(Name).text().as_float(); };
  for (const pugi::xml_node& E : Root.child("POINTS").children("VERTEX")) {
    TVertex V{F(E, "X"), F(E, "Y"), F(E, "Z"), 0, 0, 0, 0, 0};
    if (E.child("NX")) V.NX = F(E, "NX"), V.NY = F(E, "NY"), V.NZ = F(E, "NZ");
    if (E.child("U")) V.U = F(E, "U"), V.V = F(E, "V");
    Mesh.Points.at(size_t(E.attribute("id").as_int(-1))) = V;
  }
  for (const pugi::xml_node& E : Root.child("FACES").children("FACE")) {
    TFace Face{};
    Face.A = E.child("A").text().as_int();
    Face.B = E.child("B").text().as_int();
    Face.C = E.child("C").text().as_int();
    if (E.child("AU")) {
      Face.AU = F(E, "AU"), Face.AV = F(E, "AV"), Face.BU = F(E, "BU");
      Face.BV = F(E, "BV"), Face.CU = F(E, "CU"), Face.CV = F(E, "CV");
    }
    Mesh.Faces.at(size_t(E.attribute("id").as_int(-1))) = Face;
  }
}

void RacePeers(benchmark::State& State, const std::string& Text) {
  peers::CountPugixml();
  const std::string Path =
      (std::filesystem::temp_directory_path() / ("bench-peers-" + std::to_string(getpid()) + ".mesh")).string();
  std::ofstream(Path, std::ios::binary) << Text;
  const std::vector<peers::TPeer> Peers = {
      {"ours",
       [&Path] {
         TMesh Mesh;
         Mesh.LoadFromFile(Path);
         return Checksum(Mesh);
       },
       [] {},
       peers::OursKept},
      {"tinyxml2",
       [&Path] {
         TMesh Mesh;
         LoadWithTinyxml2(Path, Mesh);
         return Checksum(Mesh);
       }},
      {"pugixml",
       [&Path] {
         TMesh Mesh;
         LoadWithPugixml(Path, Mesh);
         return Checksum(Mesh);
       }},
  };
  peers::Report(State, Peers, double(Text.size()));
  std::filesystem::remove(Path);
  State.counters["file_bytes"] = double(Text.size());
}

void BM_PeersLoadMeshTabs(benchmark::State& State) { RacePeers(State, MakeMesh(1070000, true)); }
BENCHMARK(BM_PeersLoadMeshTabs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeersLoadMeshOneLineEach(benchmark::State& State) { RacePeers(State, MakeMesh(1 << 20)); }
BENCHMARK(BM_PeersLoadMeshOneLineEach)->Unit(benchmark::kMillisecond)->Iterations(1);

// A thousand loads of one mesh in one process: page faults per load should
// stay low once the first loads have warmed the heap.
void BM_ThousandLoads(benchmark::State& State) {
  const std::string Path =
      (std::filesystem::temp_directory_path() / ("bench-thousand-" + std::to_string(getpid()) + ".mesh")).string();
  std::ofstream(Path, std::ios::binary) << MakeMesh(1070000, true);
  long Faults = 0;
  for (auto _ : State) {
    const long Before = peers::MinorFaults();
    for (int I = 0; I < 1000; ++I) {
      TMesh Mesh;
      Mesh.LoadFromFile(Path);
      benchmark::DoNotOptimize(Mesh.Points.data());
    }
    Faults = peers::MinorFaults() - Before;
  }
  std::filesystem::remove(Path);
  State.counters["faults_per_load"] = double(Faults) / 1000.0;
}
BENCHMARK(BM_ThousandLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
