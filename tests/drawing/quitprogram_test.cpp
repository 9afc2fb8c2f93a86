/*
 * Runs QuitProgram in a child process and checks for status zero and for the line printed by a
 * registered exit handler.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "drawing/openglunit.h"

namespace {

void SayGoodbye() { std::fputs("exit routines ran\n", stderr); }

TEST(QuitProgramDeathTest, EndsWithStatusZeroThroughTheExitRoutines) {
  EXPECT_EXIT(
      {
        std::atexit(SayGoodbye);
        QuitProgram();
      },
      ::testing::ExitedWithCode(0), "exit routines ran");
}

}  // namespace
