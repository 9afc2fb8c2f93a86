// The application object ended as the program ends it: what it made in
// OpenGL goes with it, while the window is still open.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "car/car.h"
#include "drawing/drawworldunit.h"
#include "tests/support/gltest.h"

namespace {

// The window, light and quadric as the program's entry sets them up, and
// ended in its order: the application object, the quadric, ODE, the window.
class Teardown : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    dInitODE2(0);
    SetUpLight();
    InitQuadric();
  }
  void TearDown() override {
    FreeQuadric();
    dCloseODE();
    GlTest::TearDown();
  }
};

TEST_F(Teardown, EndingTheProgramFreesItsDisplayListsAndTextures) {
  auto Prog = std::make_unique<TProg>();
  Prog->Prepare();
  Prog->Renderer = std::make_unique<TRenderer>(*Prog->World, *Prog->MediaManager);
  Prog->Render();  // loads every texture a frame draws with
  std::vector<GLuint> Lists, Textures;
  // The cars', the obstacle's, the road's and the loop's.
  ASSERT_EQ(Prog->World->DrawnMeshes().size(), 5u);
  for (TMesh* Mesh : Prog->World->DrawnMeshes()) {
    ASSERT_TRUE(glIsList(Mesh->DisplayList)) << Mesh->Name;
    Lists.push_back(Mesh->DisplayList);
  }
  const auto& Cache = dynamic_cast<const TCachedMediaManager&>(*Prog->MediaManager);
  for (int I = 0; I < Cache.TextureList.Count(); ++I) {
    const TTexture& Texture = *Cache.TextureList.Items(I);
    ASSERT_TRUE(glIsTexture(Texture.TexId)) << Texture.Name;
    Textures.push_back(Texture.TexId);
  }
  // grass, car4 and car0 to car3, ruota, cassa, marmoblu, text, road.
  EXPECT_EQ(Textures.size(), 11u);

  Prog.reset();
  for (GLuint List : Lists) EXPECT_FALSE(glIsList(List)) << List;
  for (GLuint Texture : Textures) EXPECT_FALSE(glIsTexture(Texture)) << Texture;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
