/*
 * Drives the real-time and static main loops with hand-made SDL events and checks which handlers
 * run, how often the scene is drawn and what stays queued. The events go into SDL's process-wide
 * queue before Run, which takes them on the same thread, so Run returns only if a quit is queued
 * or Terminate takes effect. The draw callbacks count into the fixture's shared counter.
 */
#include <GL/gl.h>

#include <memory>
#include <vector>

#include "framework/openglmainloop.h"
#include "tests/support/gltest.h"

namespace {

class MainLoopTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // The X server's own events (exposure on mapping, pointer entry) would
    // mix with the ones pushed here; ignoring a type also flushes it, and
    // pushed events still get through.
    for (Uint8 Type : {SDL_ACTIVEEVENT, SDL_VIDEOEXPOSE, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN,
                       SDL_MOUSEBUTTONUP, SDL_KEYDOWN, SDL_KEYUP, SDL_VIDEORESIZE})
      SDL_EventState(Type, SDL_IGNORE);
  }

  static void Push(Uint8 Type) {
    SDL_Event Event{};
    Event.type = Type;
    ASSERT_EQ(SDL_PushEvent(&Event), 0);
  }
  // The members of the SDL_Event union share the type as their first byte; the state is derived
  // from it so that the two agree.
  static void PushKey(Uint8 Type, SDLKey Sym) {
    SDL_Event Event{};
    Event.type = Type;
    Event.key.type = Type;
    Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    Event.key.keysym.sym = Sym;
    ASSERT_EQ(SDL_PushEvent(&Event), 0);
  }
  static void PushResize(int W, int H) {
    SDL_Event Event{};
    Event.type = SDL_VIDEORESIZE;
    Event.resize.w = W;
    Event.resize.h = H;
    ASSERT_EQ(SDL_PushEvent(&Event), 0);
  }
  // Removes up to 16 events a call until none comes back; 20 queued events take calls returning
  // 16, 4 and 0.
  static void Flush() {
    SDL_Event Events[16];
    while (SDL_PeepEvents(Events, 16, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {
    }
  }
  // Peeking leaves the events in place; the count stops at 16, the size of the buffer.
  static int Queued() {
    SDL_Event Events[16];
    return SDL_PeepEvents(Events, 16, SDL_PEEKEVENT, SDL_ALLEVENTS);
  }

  int Draws = 0;
  TDrawEvent CountDraws = [this] { ++Draws; };
};

TEST_F(MainLoopTest, KeyHandlersGetTheKeysymAndQuitStillDrawsThatFrame) {
  TOpenGlRealTimeLoop Loop(CountDraws);
  std::vector<SDLKey> Down, Up;
  Loop.SetKeyDownHandler([&](SDL_KeyboardEvent E) {
    EXPECT_EQ(E.type, SDL_KEYDOWN);
    Down.push_back(E.keysym.sym);
  });
  Loop.SetKeyUpHandler([&](SDL_KeyboardEvent E) {
    EXPECT_EQ(E.type, SDL_KEYUP);
    Up.push_back(E.keysym.sym);
  });
  PushKey(SDL_KEYDOWN, SDLK_UP);
  PushKey(SDL_KEYDOWN, SDLK_TAB);
  PushKey(SDL_KEYUP, SDLK_UP);
  // The quit comes last, and the draw count of 1 shows that one iteration took all four events
  // before its frame.
  Push(SDL_QUIT);
  Loop.Run();
  EXPECT_EQ(Down, (std::vector<SDLKey>{SDLK_UP, SDLK_TAB}));
  EXPECT_EQ(Up, (std::vector<SDLKey>{SDLK_UP}));
  EXPECT_EQ(Draws, 1);
  EXPECT_TRUE(Loop.Terminated);
}

// What one run of each loop makes of a queue: the draws, the key-downs that
// reach the handler (Escape calls Terminate from it), and the events it
// leaves queued. No event changes the viewport or the window's size.
TEST_F(MainLoopTest, EachLoopDispatchesItsQueue) {
  struct TEntry {
    Uint8 Type;  // kTerminate: Terminate is called at this point of the queue
    SDLKey Sym = SDLK_a;
  };
  const Uint8 kTerminate = SDL_NOEVENT;
  // Draws, Keys and Left are the expected totals. In the first static row the expose draws once,
  // one key-down is counted, the motion and resize are used up, and Terminate ends the run with
  // the last key-down still queued: 1, 1, 1.
  struct {
    const char* What;
    bool Static;
    std::vector<TEntry> Queue;
    int Draws, Keys, Left;
  } const Rows[] = {
      {"an expose draws during dispatch, then the frame", false,
       {{SDL_VIDEOEXPOSE}, {SDL_QUIT}}, 2, 0, 0},
      {"a resize is ignored", false, {{SDL_VIDEORESIZE}, {SDL_QUIT}}, 1, 0, 0},
      {"what follows the quit is still dispatched", false, {{SDL_QUIT}, {SDL_KEYDOWN}}, 1, 1, 0},
      {"Terminate from a handler ends after that iteration", false,
       {{SDL_KEYDOWN, SDLK_ESCAPE}, {SDL_KEYDOWN}}, 1, 2, 0},
      {"static: draws only on expose, takes one event per iteration", true,
       {{SDL_VIDEOEXPOSE}, {SDL_KEYDOWN}, {SDL_MOUSEMOTION}, {SDL_VIDEORESIZE}, {kTerminate},
        {SDL_KEYDOWN}},
       1, 1, 1},
      {"static: Terminate before Run ends the run at its first event", true,
       {{kTerminate}, {SDL_VIDEOEXPOSE}}, 0, 0, 1},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.What);
    std::unique_ptr<TOpenGlGenericLoop> Loop;
    if (Row.Static)
      Loop = std::make_unique<TOpenGlStaticLoop>(CountDraws);
    else
      Loop = std::make_unique<TOpenGlRealTimeLoop>(CountDraws);
    int Keys = 0;
    Loop->SetKeyDownHandler([&](SDL_KeyboardEvent E) {
      ++Keys;
      if (E.keysym.sym == SDLK_ESCAPE) Loop->Terminate();
    });
    Draws = 0;
    // Terminate is called between the pushes, before Run, so its place among the events counts for
    // the static loop.
    for (const TEntry& Entry : Row.Queue) {
      if (Entry.Type == kTerminate)
        Loop->Terminate();
      else if (Entry.Type == SDL_KEYDOWN)
        PushKey(SDL_KEYDOWN, Entry.Sym);
      else if (Entry.Type == SDL_VIDEORESIZE)
        PushResize(100, 50);
      else
        Push(Entry.Type);
    }
    Loop->Run();
    EXPECT_EQ(Draws, Row.Draws);
    EXPECT_EQ(Keys, Row.Keys);
    EXPECT_EQ(Queued(), Row.Left);
    // Had the 100 by 50 resize been acted on, the viewport or the surface would no longer match
    // the window.
    GLint Viewport[4];
    glGetIntegerv(GL_VIEWPORT, Viewport);
    EXPECT_EQ(Viewport[2], kWidth);
    EXPECT_EQ(Viewport[3], kHeight);
    EXPECT_EQ(Screen->Surface->w, kWidth);
    // The static rows leave an event behind, which would otherwise head the next row's queue.
    Flush();
  }
}

// Had the early Terminate counted, the run would have ended before the third draw; the 3 shows
// that only the call from the draw callback took effect.
TEST_F(MainLoopTest, RealTimeTerminateBeforeRunIsLost) {
  TOpenGlRealTimeLoop* Self = nullptr;
  TOpenGlRealTimeLoop Loop([&] {
    if (++Draws == 3) Self->Terminate();
  });
  // Set after construction, since the callback is made before Loop, and before Run, which calls
  // it.
  Self = &Loop;
  Loop.Terminate();
  Loop.Run();
  EXPECT_EQ(Draws, 3);
}

TEST_F(MainLoopTest, EndedLoopsRunAgain) {
  TOpenGlRealTimeLoop RealTime(CountDraws);
  Push(SDL_QUIT);
  RealTime.Run();
  Push(SDL_QUIT);
  RealTime.Run();
  EXPECT_EQ(Draws, 2);

  // The first static run holds only a quit and draws nothing; the expose in the second raises the
  // count from 2 to 3.
  TOpenGlStaticLoop Static(CountDraws);
  Push(SDL_QUIT);
  Static.Run();
  Push(SDL_VIDEOEXPOSE);
  Push(SDL_QUIT);
  Static.Run();
  EXPECT_EQ(Draws, 3);
}

TEST_F(MainLoopTest, MouseEventsAreConsumedWithOrWithoutHandlers) {
  const Uint8 Types[] = {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP};
  {
    TOpenGlRealTimeLoop Loop(CountDraws);
    for (Uint8 T : Types) Push(T);
    Push(SDL_QUIT);
    Loop.Run();
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(Draws, 1);
  }
  TOpenGlRealTimeLoop Loop(CountDraws);
  std::vector<Uint8> Seen;
  Loop.SetMouseMoveHandler([&](SDL_MouseMotionEvent E) { Seen.push_back(E.type); });
  Loop.SetMouseButtonDownHandler([&](SDL_MouseButtonEvent E) { Seen.push_back(E.type); });
  Loop.SetMouseButtonUpHandler([&](SDL_MouseButtonEvent E) { Seen.push_back(E.type); });
  for (Uint8 T : Types) Push(T);
  Push(SDL_QUIT);
  Loop.Run();
  EXPECT_EQ(Seen, std::vector<Uint8>(std::begin(Types), std::end(Types)));
  // An emptied handler turns its dispatch off again.
  Loop.SetMouseMoveHandler(nullptr);
  Seen.clear();
  Push(SDL_MOUSEMOTION);
  Push(SDL_QUIT);
  Loop.Run();
  EXPECT_TRUE(Seen.empty());
  EXPECT_EQ(Queued(), 0);
}

// No quit is queued: once the expose is taken, Run can return only because Terminate ends the
// wait, and nothing may remain queued.
TEST_F(MainLoopTest, StaticTerminateFromAHandlerWakesTheLoop) {
  TOpenGlStaticLoop* Self = nullptr;
  TOpenGlStaticLoop Loop([&] {
    ++Draws;
    Self->Terminate();
  });
  Self = &Loop;
  Push(SDL_VIDEOEXPOSE);
  Loop.Run();
  EXPECT_EQ(Draws, 1);
  EXPECT_EQ(Queued(), 0);
}

TEST_F(MainLoopTest, NeitherKeyRepeatNorUnicodeIsTurnedOn) {
  TOpenGlRealTimeLoop Loop(CountDraws);
  Push(SDL_QUIT);
  Loop.Run();
  int Delay = -1, Interval = -1;
  SDL_GetKeyRepeat(&Delay, &Interval);
  EXPECT_EQ(Delay, 0);
  // An argument of -1 asks for the current setting without changing it.
  EXPECT_EQ(SDL_EnableUNICODE(-1), 0);
}

}  // namespace
