// A test fixture with a real window and OpenGL context, opened per test.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "framework/screenunit.h"

// Holds one X connection for its lifetime. An X server without -noreset
// resets whenever its last client leaves, and refuses connections while it
// does: between two test processes, or between SDL_Quit and the next
// SDL_Init. Waits (up to 5 s) for the server to accept, then keeps it from
// resetting until the test is over.
class TDisplayKeeper {
 public:
  TDisplayKeeper();
  ~TDisplayKeeper();
  TDisplayKeeper(const TDisplayKeeper&) = delete;
  TDisplayKeeper& operator=(const TDisplayKeeper&) = delete;

  bool Open() const { return Display != nullptr; }

 private:
  void* Display = nullptr;  // an X Display; Xlib's macros stay out of tests
};

// Asks the X server to keep the contents of the SDL window while other
// windows cover it, so that the test's window gets no expose events when the
// windows of tests running beside it come and go (SDL drops every queued
// expose event when it sees one), and waits until the server has sent what
// mapping the window caused. False when SDL has no X window to give.
bool KeepWindowContents();

// A window of Width x Height with its OpenGL context, opened once the X
// server accepts (one that resets when its last client leaves refuses
// connections for a moment); null when it never does within two seconds.
std::unique_ptr<TScreen> OpenTestScreen(int Width, int Height);

class GlTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  void SetUp() override {
    ASSERT_TRUE(Keeper.Open()) << "no X display";
    Screen = std::make_unique<TScreen>("car test", kWidth, kHeight, 16, false);
    ASSERT_TRUE(Screen->Init()) << SDL_GetError();
    ASSERT_TRUE(KeepWindowContents());
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    Saved = true;
  }
  void TearDown() override {
    if (Saved) glPopAttrib();
    Screen.reset();
  }

  // SDL stays up between the tests of one process (the screen never quits
  // it), and a new video mode keeps the OpenGL context: the state that Init
  // leaves is saved and put back after each test.
  TDisplayKeeper Keeper;  // declared first: outlives the screen
  std::unique_ptr<TScreen> Screen;
  bool Saved = false;
};
