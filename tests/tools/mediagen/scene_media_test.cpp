// Every mesh and texture the built-in scene names is a file mediagen writes,
// and the meshes it writes load under the names the scene asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "car/scene.h"
#include "media/meshunit.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

TEST(SceneMedia, EveryMeshAndTextureOfTheSceneIsWrittenByMediagen) {
  TScratch Out("scene-media");
  ASSERT_FALSE(Out.Path.empty());
  ASSERT_EQ(RunIn(".", Quoted(CAR_BINARY_DIR "/tools/mediagen/mediagen") + " " +
                           Quoted(Out.Path.string()))
                .Status,
            0);
  const TScene& Scene = BuiltInScene();
  for (const std::string& Name : SceneMeshes(Scene)) {
    SCOPED_TRACE(Name);
    ASSERT_TRUE(fs::is_regular_file(Out.Path / (Name + ".mesh")));
    TMesh Mesh;
    Mesh.LoadFromFile((Out.Path / (Name + ".mesh")).string());
    EXPECT_EQ(Mesh.Name, Name);
  }
  const std::vector<std::string> Textures = SceneTextures(Scene);
  // Land, floor, wheels, crates, loop and road, and the eight skins "car0"
  // to "car7".
  EXPECT_EQ(Textures.size(), 6u + 8u);
  for (const std::string& Name : Textures)
    EXPECT_TRUE(fs::is_regular_file(Out.Path / (Name + ".png"))) << Name;
}

}  // namespace
