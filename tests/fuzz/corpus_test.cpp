// Replays the fuzzing corpus through the reader, the mesh loader and the
// recording reader, and the scene's own inputs through the physics scene: every input either loads or
// fails with a TError, never anything worse. That much only the sanitizer
// build can prove (an overread or a leak passes a plain build); in every
// build the replay also checks what a load promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/error_of.h"
#include "tests/fuzz/fuzz_inputs.h"
#include "tests/support/files.h"
#include "tests/support/ode_environment.h"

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

// Whether Node and every element below it have a name. The reader takes
// "< >" for an element without one, which the writer cannot write back.
bool AllNamed(const TXMLNode& Node) {
  if (Node.NodeType != ndTag) return true;
  if (std::string_view(Node.Name).empty()) return false;
  for (int I = 0; I < Node.Children.Count(); ++I)
    if (!AllNamed(Node.Children.Items(I))) return false;
  return true;
}

// The text the writer makes of a document read from Bytes; throws the
// reader's TError. Named tells whether every element of it has a name.
std::string Rewritten(const std::string& Bytes, bool& Named) {
  TMemoryStream Stream(Bytes);
  TXMLDocument Document;
  Document.LoadFromStream(Stream);
  Named = AllNamed(*Document.Root);
  TStringWriteStream Out;
  Document.SaveToStream(Out);
  return Out.Data;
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

// A document that reads, its elements all named, is written as text that
// reads back and is written the same again; a mesh that loads has its counts and only faces on its points.
// The corpus holds inputs of both outcomes for both loaders.
TEST(FuzzCorpus, WhatLoadsKeepsWhatItPromises) {
  int Documents = 0, Refused = 0, Meshes = 0, Bad = 0;
  for (const auto& Path : CorpusFiles()) {
    SCOPED_TRACE(Path.string());
    const std::string Bytes = ReadFile(Path);
    std::string Once;
    bool Named = false;
    if (ErrorOf([&] { Once = Rewritten(Bytes, Named); }).empty()) {
      ++Documents;
      std::string Twice;
      if (Named) {
        EXPECT_EQ(ErrorOf([&] { Twice = Rewritten(Once, Named); }), "") << Once;
        EXPECT_EQ(Twice, Once);
      }
    } else {
      ++Refused;
    }

    TMemoryStream Stream(Bytes);
    TMesh Mesh;
    if (!ErrorOf([&] { Mesh.LoadFromStream(Stream); }).empty()) {
      ++Bad;
      continue;
    }
    ++Meshes;
    ASSERT_EQ(size_t(Mesh.PointCount), Mesh.Points.size());
    ASSERT_EQ(size_t(Mesh.FaceCount), Mesh.Faces.size());
    for (const TFace& F : Mesh.Faces)
      for (int32_t Index : {F.A, F.B, F.C}) {
        ASSERT_GE(Index, 0);
        ASSERT_LT(Index, Mesh.PointCount);
      }
  }
  EXPECT_GT(Documents, 0);
  EXPECT_GT(Refused, 0);
  EXPECT_GT(Meshes, 0);
  EXPECT_GT(Bad, 0);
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

// The recording reader on every input: the recordings found for it, and the
// others, which it must refuse in words fit for a terminal.
TEST(FuzzCorpus, EveryRecordingReadsBackOrIsRefusedCleanly) {
  int Recordings = 0;
  for (const auto& Path : CorpusFiles()) {
    SCOPED_TRACE(Path.string());
    const std::string Bytes = ReadFile(Path);
    EXPECT_EQ(FeedRecording(Bytes), "");
    if (ErrorOf([&] { ParseRecording(Bytes, "f.rec"); }).empty()) ++Recordings;
  }
  EXPECT_GT(Recordings, 0);
}

// The scene file reader on every input: the scene files found for it read,
// write back and build; the rest are refused in one short printable line.
TEST(FuzzCorpus, EverySceneFileReadsBackOrIsRefusedCleanly) {
  int Scenes = 0;
  for (const auto& Path : CorpusFiles("scenefile")) {
    SCOPED_TRACE(Path.string());
    const std::string Bytes = ReadFile(Path);
    EXPECT_EQ(FeedSceneFile(Bytes), "");
    if (ErrorOf([&] { ParseScene(Bytes, "f.xml"); }).empty()) ++Scenes;
  }
  EXPECT_GT(Scenes, 0);
}

// The crowded scenes made by hand are refused before any step, by the
// scene's bounds or as a pile too dense to step; a light box on the car is
// no pile and steps as any scene.
TEST(FuzzCorpus, CrowdedScenesAreRefusedBeforeAStep) {
  const auto Pile = [](const std::string& Things, int Contacts) {
    return "things " + Things + " overlap at the start: a pile of " + std::to_string(Contacts) +
           " contacts, more than the 250 a step solves in time";
  };
  const struct {
    const char* File;
    std::string Error;
  } Cases[] = {
      {"tiny-mass-box-on-car", ""},
      {"tiny-box-and-sphere", "f.xml: thing 3 (box): size must be at least 0.001"},
      {"boxes-20-at-one-spot", Pile("3 to 22", 3800)},
      {"boxes-30-at-one-spot", Pile("3 to 32", 8700)},
      {"boxes-50-on-the-car", Pile("2 to 52", 25500)},
      {"cars-20-at-one-spot", Pile("2 to 21", 3800)},
      {"boxes-80", Pile("3 to 82", 15480)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    const std::string Bytes = ReadFile(fs::path(CAR_SOURCE_DIR) / "tests/fuzz/corpus/scenefile" / Case.File);
    EXPECT_EQ(ErrorOf([&] {
                TProg Prog;
                Prog.Scene = ParseScene(Bytes, "f.xml");
                Prog.Prepare(std::make_unique<TSquareMedia>());
              }),
              Case.Error);
  }
  EXPECT_EQ(FeedSceneFile(ReadFile(fs::path(CAR_SOURCE_DIR) / "tests/fuzz/corpus/scenefile/tiny-mass-box-on-car"), 0.2), "");
}
