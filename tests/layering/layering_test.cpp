// The layering of the source folders, read from the sources themselves:
// each folder includes only headers of its own layer or of those below it,
// only the third-party headers its layer may use, and the link line of each
// library and program names nothing that its files do not include. Tools
// and tests may include anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest first; a folder may include its own headers and those before it.
const std::vector<std::string> Layers = {"xml", "media", "physics", "drawing", "framework", "car"};

// The third-party libraries each layer may include. media draws on SDL and
// GL for its textures (not for its meshes, a library of their own) and reads
// media on a thread of its own; drawing calls SDL to quit the program
// (QuitProgram); car keeps a thread waiting to end the program on a signal.
const std::map<std::string, std::set<std::string>> ThirdParty = {
    {"xml", {}},
    {"media", {"SDL", "SDL_image", "GL", "threads"}},
    {"physics", {"ode"}},
    {"drawing", {"ode", "GL", "GLU", "SDL"}},
    {"framework", {"SDL", "GL", "GLU"}},
    {"car", {"ode", "GL", "GLU", "SDL", "CLI11", "threads"}},
};

struct TInclude {
  std::string Header;
  bool Quoted;
  int Line;
};

std::vector<TInclude> IncludesOf(const std::string& Text) {
  std::vector<TInclude> Found;
  std::istringstream In(Text);
  std::string Line;
  for (int Number = 1; std::getline(In, Line); ++Number) {
    // # include <name> or "name", blanks allowed before and after the #.
    size_t At = Line.find_first_not_of(" \t");
    if (At == std::string::npos || Line[At] != '#') continue;
    At = Line.find_first_not_of(" \t", At + 1);
    if (At == std::string::npos || Line.compare(At, 7, "include") != 0) continue;
    At = Line.find_first_not_of(" \t", At + 7);
    if (At == std::string::npos || (Line[At] != '<' && Line[At] != '"')) continue;
    const char Close = Line[At] == '<' ? '>' : '"';
    const size_t End = Line.find(Close, At + 1);
    if (End != std::string::npos)
      Found.push_back({Line.substr(At + 1, End - At - 1), Close == '"', Number});
  }
  return Found;
}

// The library an angle-bracket header belongs to; empty for the standard
// and system headers.
std::string LibraryOf(const std::string& Header) {
  static const std::pair<const char*, const char*> Prefixes[] = {
      {"GL/glu.h", "GLU"},    {"GL/", "GL"},      {"SDL/SDL_image.h", "SDL_image"},
      {"SDL_image.h", "SDL_image"}, {"SDL", "SDL"}, {"ode/", "ode"},
      {"CLI/", "CLI11"},      {"cairo", "cairo"}, {"png.h", "png"},
      {"X11/", "X11"},        {"gtest/", "gtest"}, {"benchmark/", "benchmark"},
      {"future", "threads"},  {"thread", "threads"}};
  for (const auto& [Prefix, Library] : Prefixes)
    if (Header.rfind(Prefix, 0) == 0) return Library;
  return "";
}

// The folder a quoted include names, written from the project root.
std::string FolderOf(const std::string& Header) {
  const size_t Slash = Header.find('/');
  return Slash == std::string::npos ? "" : Header.substr(0, Slash);
}

int RankOf(const std::string& Layer) {
  const auto At = std::find(Layers.begin(), Layers.end(), Layer);
  return At == Layers.end() ? -1 : int(At - Layers.begin());
}

// What is wrong with the includes of File (for messages) in folder Layer.
std::vector<std::string> ProblemsOf(const std::string& Layer, const std::string& File,
                                    const std::string& Text) {
  std::vector<std::string> Problems;
  for (const TInclude& I : IncludesOf(Text)) {
    const std::string Where = File + ":" + std::to_string(I.Line) + ": " + I.Header;
    if (I.Quoted) {
      const std::string Folder = FolderOf(I.Header);
      const int Rank = RankOf(Folder);
      if (Rank < 0)
        Problems.push_back(Where + " is not a header of a layer, written from the root");
      else if (Rank > RankOf(Layer))
        Problems.push_back(Where + " is of " + Folder + ", above " + Layer);
    } else {
      const std::string Library = LibraryOf(I.Header);
      if (!Library.empty() && !ThirdParty.at(Layer).count(Library))
        Problems.push_back(Where + " is of " + Library + ", which " + Layer + " does not use");
    }
  }
  return Problems;
}

std::string ReadText(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

const fs::path Root = CAR_SOURCE_DIR;

// The sources below a folder of the project, as paths from the root.
std::vector<std::string> SourcesOf(const std::string& Folder) {
  std::vector<std::string> Files;
  for (const auto& Entry : fs::recursive_directory_iterator(Root / Folder)) {
    const std::string Extension = Entry.path().extension().string();
    if (Entry.is_regular_file() && (Extension == ".h" || Extension == ".cpp"))
      Files.push_back(fs::relative(Entry.path(), Root).string());
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

// The arguments of every call of Command in a CMakeLists.txt, comments left
// out.
std::vector<std::vector<std::string>> CallsOf(const std::string& Text, const std::string& Command) {
  std::string Code;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Code += Line.substr(0, Line.find('#')) + "\n";
  std::vector<std::vector<std::string>> Calls;
  for (size_t At = Code.find(Command); At != std::string::npos; At = Code.find(Command, At + 1)) {
    const bool Starts = At == 0 || !(std::isalnum(Code[At - 1]) || Code[At - 1] == '_');
    const size_t Open = Code.find_first_not_of(" \t", At + Command.size());
    if (!Starts || Open == std::string::npos || Code[Open] != '(') continue;
    const size_t Close = Code.find(')', Open);
    std::istringstream Words(Code.substr(Open + 1, Close - Open - 1));
    Calls.emplace_back(std::istream_iterator<std::string>(Words), std::istream_iterator<std::string>());
  }
  return Calls;
}

// A library or program of a folder's CMakeLists.txt: the sources it lists
// (paths from the root) and the items of its link lines as they stand.
struct TTarget {
  std::string Folder;
  std::vector<std::string> Sources;
  std::set<std::string> Links;
};

std::map<std::string, TTarget> TargetsOf(const std::string& Folder) {
  const std::string Text = ReadText(Root / Folder / "CMakeLists.txt");
  std::map<std::string, TTarget> Targets;
  for (const char* Command : {"car_library", "add_library", "add_executable", "target_sources"})
    for (const std::vector<std::string>& Arguments : CallsOf(Text, Command)) {
      if (Arguments.empty()) continue;
      TTarget& Target = Targets[Arguments[0]];
      Target.Folder = Folder;
      for (size_t I = 1; I < Arguments.size(); ++I) {
        const std::string Extension = fs::path(Arguments[I]).extension().string();
        if (Extension == ".cpp" || Extension == ".h")
          Target.Sources.push_back(Folder + "/" + Arguments[I]);
      }
    }
  for (const std::vector<std::string>& Arguments : CallsOf(Text, "target_link_libraries"))
    for (size_t I = 1; I < Arguments.size(); ++I) {  // after the target
      const std::string& Word = Arguments[I];
      if (Word != "PUBLIC" && Word != "PRIVATE" && Word != "INTERFACE")
        Targets[Arguments[0]].Links.insert(Word);
    }
  return Targets;
}

// The folders whose targets are read, and every target of them by name.
const std::vector<std::string> TargetFolders = {
    "xml",          "media",          "physics",         "drawing",    "framework", "car",
    "tools/carsim", "tools/mediagen", "tools/meshcheck", "tests/fuzz"};

const std::map<std::string, TTarget>& AllTargets() {
  static const std::map<std::string, TTarget> All = [] {
    std::map<std::string, TTarget> Targets;
    for (const std::string& Folder : TargetFolders) Targets.merge(TargetsOf(Folder));
    return Targets;
  }();
  return All;
}

// A link item as the libraries and layers of UsedBy: a library of ours as
// its folder. An item not known here is named as it stands, so that it shows
// up as unused.
std::string NameOf(const std::string& Item) {
  static const std::map<std::string, std::string> Items = {
      {"PkgConfig::SDL", "SDL"},   {"PkgConfig::SDL_IMAGE", "SDL_image"},
      {"OpenGL::GL", "GL"},        {"OpenGL::GLU", "GLU"},
      {"PkgConfig::ODE", "ode"},   {"CLI11::CLI11", "CLI11"},
      {"PkgConfig::CAIRO", "cairo"}, {"PkgConfig::PNG", "png"},
      {"Threads::Threads", "threads"},
  };
  const auto Known = Items.find(Item);
  if (Known != Items.end()) return Known->second;
  const auto Target = AllTargets().find(Item);
  if (Target == AllTargets().end()) return Item;
  const std::string& Folder = Target->second.Folder;
  return Folder.substr(0, Folder.find('/'));
}

// What a target's files include: the libraries of their angle-bracket
// includes and the layers of their quoted ones. Its files are its sources
// and the headers of its own folder that they include, followed through.
std::set<std::string> UsedBy(const TTarget& Target) {
  std::set<std::string> Used;
  std::vector<std::string> Files = Target.Sources;
  std::set<std::string> Seen(Files.begin(), Files.end());
  while (!Files.empty()) {
    const std::string File = Files.back();
    Files.pop_back();
    for (const TInclude& I : IncludesOf(ReadText(Root / File))) {
      const std::string Name = I.Quoted ? FolderOf(I.Header) : LibraryOf(I.Header);
      if (!Name.empty()) Used.insert(Name);
      if (I.Quoted && I.Header.rfind(Target.Folder + "/", 0) == 0 && Seen.insert(I.Header).second)
        Files.push_back(I.Header);
    }
  }
  return Used;
}

// Everything a target links, through the link lines of our own libraries,
// as NameOf names it.
std::set<std::string> LinkedThrough(const std::string& Name) {
  std::set<std::string> Linked;
  std::vector<std::string> Pending = {Name};
  std::set<std::string> Seen = {Name};
  while (!Pending.empty()) {
    const auto Target = AllTargets().find(Pending.back());
    Pending.pop_back();
    if (Target == AllTargets().end()) continue;
    for (const std::string& Item : Target->second.Links) {
      Linked.insert(NameOf(Item));
      if (Seen.insert(Item).second) Pending.push_back(Item);
    }
  }
  return Linked;
}

std::string Joined(const std::vector<std::string>& Lines) {
  std::string All;
  for (const std::string& Line : Lines) All += Line + "\n";
  return All;
}

TEST(Layering, TheCheckFindsWhatBreaksTheLayers) {
  const struct {
    const char* Layer;
    const char* Text;
    bool Fine;
  } Cases[] = {
      {"drawing", "#include \"physics/odeutils.h\"\n", true},
      {"drawing", "#include \"drawing/math3d.h\"\n", true},
      {"physics", "#include \"drawing/math3d.h\"\n", false},
      {"xml", "  #  include \"media/meshunit.h\"\n", false},
      {"framework", "#include \"car/car.h\"\n", false},
      {"car", "#include \"tests/error_of.h\"\n", false},
      {"car", "#include \"car.h\"\n", false},
      {"physics", "#include <ode/ode.h>\n#include <vector>\n", true},
      {"physics", "#include <GL/gl.h>\n", false},
      {"framework", "#include <GL/glu.h>\n#include <SDL/SDL.h>\n", true},
      {"framework", "#include <ode/ode.h>\n", false},
      {"xml", "#include <SDL.h>\n", false},
      {"media", "#include <SDL_image.h>\n", true},
      {"physics", "// #include \"car/car.h\"\n", true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Layer) + ": " + Case.Text);
    EXPECT_EQ(ProblemsOf(Case.Layer, "f.h", Case.Text).empty(), Case.Fine);
  }
  EXPECT_EQ(ProblemsOf("physics", "physics/f.h", "\n#include <GL/gl.h>\n"),
            std::vector<std::string>{"physics/f.h:2: GL/gl.h is of GL, which physics does not use"});
}

TEST(Layering, NoSourceIncludesFromALayerAboveItsOwn) {
  size_t Files = 0;
  std::vector<std::string> Problems;
  for (const std::string& Layer : Layers)
    for (const std::string& File : SourcesOf(Layer)) {
      ++Files;
      const std::string Text = ReadText(Root / File);
      for (const std::string& Problem : ProblemsOf(Layer, File, Text)) Problems.push_back(Problem);
      for (const TInclude& I : IncludesOf(Text))
        if (I.Quoted && !fs::is_regular_file(Root / I.Header))
          Problems.push_back(File + ":" + std::to_string(I.Line) + ": " + I.Header +
                             " is no file below the root");
    }
  EXPECT_GT(Files, 30u) << "the sources were not found below " << Root;
  EXPECT_TRUE(Problems.empty()) << Joined(Problems);
}

TEST(Layering, LinkLinesNameOnlyWhatTheFilesInclude) {
  EXPECT_GT(AllTargets().size(), 10u) << "the CMakeLists were not read below " << Root;
  for (const auto& [Name, Target] : AllTargets()) {
    SCOPED_TRACE(Name);
    EXPECT_FALSE(Target.Sources.empty());
    const std::set<std::string> Used = UsedBy(Target);
    EXPECT_FALSE(Used.empty());
    std::vector<std::string> Unused;
    for (const std::string& Item : Target.Links)
      if (!Used.count(NameOf(Item))) Unused.push_back(Item);
    EXPECT_TRUE(Unused.empty()) << "linked, never included:\n" << Joined(Unused);
  }
  // What the layers below drawing must not link.
  EXPECT_EQ(AllTargets().at("physics").Links, (std::set<std::string>{"meshes", "PkgConfig::ODE"}));
  EXPECT_EQ(AllTargets().at("framework").Links.count("drawing"), 0u);
}

TEST(Layering, TheMeshesAndWhatReadsThemLinkNoWindowOrGraphics) {
  for (const char* Target : {"meshes", "physics", "meshcheck", "fuzz_xml", "fuzz_mesh"}) {
    SCOPED_TRACE(Target);
    const std::set<std::string> Linked = LinkedThrough(Target);
    EXPECT_FALSE(Linked.empty());
    for (const char* Library : {"SDL", "SDL_image", "GL", "GLU"})
      EXPECT_EQ(Linked.count(Library), 0u) << Library;
  }
  // Followed through, the libraries of the textures show where they are linked.
  EXPECT_EQ(LinkedThrough("media").count("SDL_image"), 1u);
  EXPECT_EQ(LinkedThrough("fuzz_scene").count("GL"), 1u);
}

}  // namespace
