// Replays the fuzzing corpus through the reader and the mesh loader, and the
// scene's own inputs through the physics scene: every input either loads or
// fails with a TError, never anything worse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/ode_environment.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> CorpusFiles(const fs::path& Part = {}) {
  std::vector<fs::path> Files;
  const fs::path Root = fs::path(CAR_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / Part;
  for (const auto& Entry : fs::recursive_directory_iterator(Root))
    if (Entry.is_regular_file()) Files.push_back(Entry.path());
  std::sort(Files.begin(), Files.end());
  return Files;
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream File(Path, std::ios::binary);
  std::ostringstream Bytes;
  Bytes << File.rdbuf();
  return Bytes.str();
}

}  // namespace

TEST(FuzzCorpus, EveryInputLoadsOrFailsCleanly) {
  const auto Files = CorpusFiles();
  ASSERT_FALSE(Files.empty());
  for (const auto& Path : Files) {
    SCOPED_TRACE(Path.string());
    const std::string Bytes = ReadFile(Path);
    FeedXml(Bytes);
    FeedMesh(Bytes);
  }
}

// 50 physics steps each: only the inputs found for the scene.
TEST(FuzzCorpus, EverySceneInputBuildsAndStepsOrFailsCleanly) {
  const auto Files = CorpusFiles("scene");
  ASSERT_FALSE(Files.empty());
  for (const auto& Path : Files) {
    SCOPED_TRACE(Path.string());
    FeedScene(ReadFile(Path));
  }
}
