// Parsing speed of the XML reader on mesh-shaped documents held in memory,
// alone and raced against tinyxml2 and pugixml on the same bytes.
#include <tinyxml2.h>

#include <cstring>
#include <memory>

#include "tests/bench/bench_peers.h"
#include "xml/Tarvo_XMLParser.h"

namespace {

// About Size bytes of mesh XML: vertices and faces in equal numbers, one
// element per line, indented by Indent per level (spaces as the mesh tools
// write, or tabs); Digits significant digits per real.
std::string MeshDocument(size_t Size, const std::string& Indent = "  ", int Digits = 0) {
  std::string Points, Faces;
  int Count = 0;
  const std::string In2 = Indent + Indent, In3 = In2 + Indent;
  const auto Real = [Digits](double Value) {
    if (Digits == 0) return FloatToStr(Value);
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.*g", Digits, Value);
    return std::string(Buffer);
  };
  while (Points.size() + Faces.size() < Size) {
    const std::string Id = IntToStr(Count);
    const double F = Count * 0.001;
    Points += In2 + "<VERTEX id=\"" + Id + "\">\n";
    const char* VertexFields[] = {"X", "Y", "Z", "NX", "NY", "NZ", "U", "V"};
    for (int I = 0; I < 8; ++I) {
      const std::string Name = VertexFields[I];
      Points += In3 + "<" + Name + ">" + Real(F * (I + 1) - 1.25) + "</" + Name + ">\n";
    }
    Points += In2 + "</VERTEX>\n";
    Faces += In2 + "<FACE id=\"" + Id + "\">\n";
    const char* FaceFields[] = {"A", "B", "C", "AU", "AV", "BU", "BV", "CU", "CV"};
    for (int I = 0; I < 9; ++I) {
      const std::string Name = FaceFields[I];
      const std::string Value = I < 3 ? IntToStr(Count + I) : Real(F / (I + 1) + 0.1234567);
      Faces += In3 + "<" + Name + ">" + Value + "</" + Name + ">\n";
    }
    Faces += In2 + "</FACE>\n";
    ++Count;
  }
  return "<?xml version=\"1.0\"?>\n<MESH>\n" + Indent + "<NAME>bench</NAME>\n" + Indent + "<FACECOUNT>" +
         IntToStr(Count) + "</FACECOUNT>\n" + Indent + "<POINTCOUNT>" + IntToStr(Count) + "</POINTCOUNT>\n" +
         Indent + "<POINTS>\n" + Points + Indent + "</POINTS>\n" + Indent + "<FACES>\n" + Faces + Indent +
         "</FACES>\n</MESH>\n";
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

// --- Against the peers ---
// Every reader sums the same values: each id attribute and the text of every
// element that holds just text (NAME aside), read as a real. Each uses its
// own library's way of getting at them.

double SumOurs(const TXMLNode& Node) {
  double Sum = 0;
  for (int I = 0; I < Node.Children.Count(); ++I) {
    const TXMLNode& Child = Node.Children.Items(I);
    if (Child.NodeType != ndTag) continue;
    const std::string_view Id = Child.Attributes.GetValue("id");
    if (!Id.empty()) Sum += StrToInt(Id);
    if (Child.Children.Count() == 1 && Child.Children.Items(0).NodeType == ndText) {
      if (Child.Name != "NAME") Sum += StrToSingle(Child.GetValue());
    } else {
      Sum += SumOurs(Child);
    }
  }
  return Sum;
}

double SumTinyxml2(const tinyxml2::XMLElement& Element) {
  double Sum = 0;
  for (const tinyxml2::XMLElement* Child = Element.FirstChildElement(); Child; Child = Child->NextSiblingElement()) {
    Sum += Child->IntAttribute("id", 0);
    const tinyxml2::XMLNode* First = Child->FirstChild();
    if (First && First->ToText() && !First->NextSibling()) {
      if (std::strcmp(Child->Name(), "NAME") != 0) Sum += Child->FloatText();
    } else {
      Sum += SumTinyxml2(*Child);
    }
  }
  return Sum;
}

double SumPugixml(const pugi::xml_node& Element) {
  double Sum = 0;
  for (const pugi::xml_node& Child : Element.children()) {
    if (Child.type() != pugi::node_element) continue;
    Sum += Child.attribute("id").as_int();
    const pugi::xml_node First = Child.first_child();
    if (First.type() == pugi::node_pcdata && !First.next_sibling()) {
      if (std::strcmp(Child.name(), "NAME") != 0) Sum += Child.text().as_float();
    } else {
      Sum += SumPugixml(Child);
    }
  }
  return Sum;
}

// Both peers keep whitespace-only text as we do, so the trees match.
constexpr unsigned PugixmlOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// The full job: parse, convert every value, free the tree.
std::vector<peers::TPeer> FullLoads(const std::string& Text) {
  return {
      {"ours",
       [&Text] {
         TMemoryStream Stream(Text);
         TXMLDocument Document;
         Document.LoadFromStream(Stream);
         return SumOurs(*Document.Root);
       },
       [] {},
       peers::OursKept},
      {"tinyxml2",
       [&Text] {
         tinyxml2::XMLDocument Document(true, tinyxml2::PRESERVE_WHITESPACE);
         Document.Parse(Text.data(), Text.size());
         return SumTinyxml2(*Document.RootElement());
       }},
      {"pugixml",
       [&Text] {
         pugi::xml_document Document;
         Document.load_buffer(Text.data(), Text.size(), PugixmlOptions);
         return SumPugixml(Document.document_element());
       }},
  };
}

// Parsing alone: the tree is freed outside the timed job.
std::vector<peers::TPeer> ParsesOnly(const std::string& Text) {
  static std::unique_ptr<TXMLDocument> Ours;
  static std::unique_ptr<tinyxml2::XMLDocument> Tiny;
  static std::unique_ptr<pugi::xml_document> Pugi;
  return {
      {"ours",
       [&Text] {
         TMemoryStream Stream(Text);
         Ours.reset(new TXMLDocument);
         Ours->LoadFromStream(Stream);
         double Count = 0;  // elements under the root
         for (int I = 0; I < Ours->Root->Children.Count(); ++I) Count += Ours->Root->Children.Items(I).NodeType == ndTag;
         return Count;
       },
       [] { Ours.reset(); },
       peers::OursKept},
      {"tinyxml2",
       [&Text] {
         Tiny.reset(new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE));
         Tiny->Parse(Text.data(), Text.size());
         double Count = 0;
         for (const tinyxml2::XMLElement* E = Tiny->RootElement()->FirstChildElement(); E; E = E->NextSiblingElement())
           ++Count;
         return Count;
       },
       [] { Tiny.reset(); }},
      {"pugixml",
       [&Text] {
         Pugi.reset(new pugi::xml_document);
         Pugi->load_buffer(Text.data(), Text.size(), PugixmlOptions);
         double Count = 0;
         for (const pugi::xml_node& N : Pugi->document_element().children()) Count += N.type() == pugi::node_element;
         return Count;
       },
       [] { Pugi.reset(); }},
  };
}

const std::string& SpaceDocument() {
  static const std::string Text = MeshDocument(1 << 20);
  return Text;
}

// One element a line, tab-indented, 7-digit reals: as mesh exporters write.
const std::string& TabDocument() {
  static const std::string Text = MeshDocument(1070000, "\t", 7);
  return Text;
}

// One race: the jobs Make builds, on the document Text gives.
void BM_Peers(benchmark::State& State, std::vector<peers::TPeer> (*Make)(const std::string&),
              const std::string& (*Text)()) {
  peers::CountPugixml();
  peers::Report(State, Make(Text()), double(Text().size()));
}
BENCHMARK_CAPTURE(BM_Peers, FullLoadTabs, FullLoads, TabDocument)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Peers, ParseOnlyTabs, ParsesOnly, TabDocument)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Peers, FullLoadSpaces, FullLoads, SpaceDocument)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Peers, ParseOnlySpaces, ParsesOnly, SpaceDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
