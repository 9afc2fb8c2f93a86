// Start-up failures, which need no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/screenunit.h"

namespace {

// Restores an environment variable when the test ends.
class TEnvGuard {
 public:
  explicit TEnvGuard(const char* Name) : Name(Name) {
    const char* Value = std::getenv(Name);
    Had = Value != nullptr;
    if (Had) Saved = Value;
  }
  ~TEnvGuard() {
    if (Had)
      setenv(Name, Saved.c_str(), 1);
    else
      unsetenv(Name);
  }

 private:
  const char* Name;
  bool Had;
  std::string Saved;
};

TEST(ScreenStartupTest, ConstructorStoresValuesAndTouchesNothing) {
  TScreen Screen("title", 800, 600, 16, true);
  EXPECT_EQ(Screen.Caption, "title");
  EXPECT_EQ(Screen.Width, 800);
  EXPECT_EQ(Screen.Height, 600);
  EXPECT_EQ(Screen.Bpp, 16);
  EXPECT_TRUE(Screen.FullScreen);
  EXPECT_EQ(Screen.Surface, nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(ScreenStartupTest, NoDisplayFailsInsteadOfTakingOverTheTerminal) {
  TEnvGuard Display("DISPLAY"), Driver("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  TScreen Screen("car test", 800, 600, 16, false);
  EXPECT_FALSE(Screen.Init());
  EXPECT_EQ(Screen.Surface, nullptr);
  SDL_Quit();
}

TEST(ScreenStartupTest, UnknownDriverFails) {
  TEnvGuard Driver("SDL_VIDEODRIVER");
  setenv("SDL_VIDEODRIVER", "nosuchdriver", 1);
  TScreen Screen("car test", 800, 600, 16, false);
  EXPECT_FALSE(Screen.Init());
  EXPECT_EQ(Screen.Surface, nullptr);
  SDL_Quit();
}

TEST(ScreenStartupTest, ChosenDriverIsKeptAndNoOpenGlModeFails) {
  TEnvGuard Driver("SDL_VIDEODRIVER");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  {
    TScreen Screen("car test", 800, 600, 16, false);
    // The dummy driver starts but has no OpenGL: the video mode fails.
    EXPECT_FALSE(Screen.Init());
    EXPECT_EQ(Screen.Surface, nullptr);
    char Name[32];
    ASSERT_NE(SDL_VideoDriverName(Name, sizeof Name), nullptr);
    EXPECT_EQ(std::string(Name), "dummy");
  }
  // Shutting SDL down is left to the program.
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  SDL_Quit();
}

}  // namespace
