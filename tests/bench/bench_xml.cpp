// Parsing speed of the XML reader on a mesh-shaped document held in memory.
#include <benchmark/benchmark.h>

#include "xml/Tarvo_XMLParser.h"

namespace {

// About Size bytes of mesh XML: vertices and faces in equal numbers, one
// element per line with indentation, as mesh files are written.
std::string MeshDocument(size_t Size) {
  std::string Points, Faces;
  int Count = 0;
  while (Points.size() + Faces.size() < Size) {
    const std::string Id = IntToStr(Count);
    const double F = Count * 0.001;
    Points += "    <VERTEX id=\"" + Id + "\">\n";
    const char* VertexFields[] = {"X", "Y", "Z", "NX", "NY", "NZ", "U", "V"};
    for (int I = 0; I < 8; ++I) {
      const std::string Name = VertexFields[I];
      Points += "      <" + Name + ">" + FloatToStr(F * (I + 1) - 1.25) + "</" + Name + ">\n";
    }
    Points += "    </VERTEX>\n";
    Faces += "    <FACE id=\"" + Id + "\">\n";
    const char* FaceFields[] = {"A", "B", "C", "AU", "AV", "BU", "BV", "CU", "CV"};
    for (int I = 0; I < 9; ++I) {
      const std::string Name = FaceFields[I];
      const std::string Value = I < 3 ? IntToStr(Count + I) : FloatToStr(F / (I + 1));
      Faces += "      <" + Name + ">" + Value + "</" + Name + ">\n";
    }
    Faces += "    </FACE>\n";
    ++Count;
  }
  return "<?xml version=\"1.0\"?>\n<MESH>\n  <NAME>bench</NAME>\n  <FACECOUNT>" + IntToStr(Count) +
         "</FACECOUNT>\n  <POINTCOUNT>" + IntToStr(Count) + "</POINTCOUNT>\n  <POINTS>\n" + Points +
         "  </POINTS>\n  <FACES>\n" + Faces + "  </FACES>\n</MESH>\n";
}

// Reading into the tree; the tree is destroyed outside the timed part.
void BM_ParseMesh(benchmark::State& State) {
  TMemoryStream Stream(MeshDocument(1 << 20));
  for (auto _ : State) {
    Stream.SetPosition(0);
    std::unique_ptr<TXMLDocument> Document(new TXMLDocument);
    Document->LoadFromStream(Stream);
    benchmark::DoNotOptimize(Document->Root.get());
    State.PauseTiming();
    Document.reset();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Stream.Size()));
}
BENCHMARK(BM_ParseMesh)->Unit(benchmark::kMillisecond);

// A whole load as the mesh loader does it: read, then destroy the tree.
void BM_ParseAndDestroyMesh(benchmark::State& State) {
  TMemoryStream Stream(MeshDocument(1 << 20));
  for (auto _ : State) {
    Stream.SetPosition(0);
    TXMLDocument Document;
    Document.LoadFromStream(Stream);
    benchmark::DoNotOptimize(Document.Root.get());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Stream.Size()));
}
BENCHMARK(BM_ParseAndDestroyMesh)->Unit(benchmark::kMillisecond);

}  // namespace
