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

// Without a display, or with a driver SDL does not have, Init fails instead
// of falling back to a console driver that takes over the terminal.
TEST(ScreenStartupTest, InitFailsWithoutAUsableVideoDriver) {
  struct {
    const char* Why;
    bool UnsetDisplay;
    const char* Driver;  // null: unset
  } const Rows[] = {
      {"no display", true, nullptr},
      {"unknown driver", false, "nosuchdriver"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Why);
    TEnvGuard Display("DISPLAY"), Driver("SDL_VIDEODRIVER");
    if (Row.UnsetDisplay) unsetenv("DISPLAY");
    if (Row.Driver)
      setenv("SDL_VIDEODRIVER", Row.Driver, 1);
    else
      unsetenv("SDL_VIDEODRIVER");
    TScreen Screen("car test", 800, 600, 16, false);
    EXPECT_FALSE(Screen.Init());
    EXPECT_EQ(Screen.Surface, nullptr);
    SDL_Quit();
  }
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
