// Things piled in one another at the start are refused as the world is
// built, the pile's things named; smaller piles build. A step that would
// need more memory than MaxStepBytes fails and says so, in a process that
// never grows near that size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "car/overlaps.h"
#include "car/scenefile.h"
#include "car/world.h"
#include "tests/support/ode_environment.h"
#include "xml/error.h"

namespace {

// The ground and the driven car at (0, 6, 0), then Things.
std::string Scene(const std::string& Things) {
  return "<scene version=\"1\"><ground texture=\"marmoblu\"/><car y=\"6\" driven=\"true\"/>" + Things +
         "</scene>";
}

std::string Copies(const std::string& Thing, int Count) {
  std::string Text;
  for (int I = 0; I < Count; ++I) Text += Thing;
  return Text;
}

// What building the world of Text says: empty when it builds.
std::string Refusal(const std::string& Text) {
  TFileMediaManager Media;
  try {
    const TWorld World(ParseScene(Text, "p.scene"), Media);
  } catch (const TError& Error) {
    return Error.what();
  }
  return "";
}

const std::string Box = "<box x=\"20\" y=\"2\" z=\"20\" size=\"4 4 4\" mass=\"0.05\" texture=\"cassa\"/>";
const std::string BoxOnCar = "<box y=\"6\" size=\"4 4 4\" mass=\"0.05\" texture=\"cassa\"/>";
const std::string Car = "<car x=\"20\" y=\"6\" z=\"20\" texture=\"car0\"/>";

TEST(Piles, EachMeasuredPileIsRefusedWithItsThings) {
  const struct {
    std::string Things, Said;
  } Cases[] = {
      // Boxes right on one another touch at four corners, and part with more.
      {Copies(Box, 10), "things 3 to 12 overlap at the start: a pile of 930 contacts"},
      {Copies(Box, 20), "things 3 to 22 overlap at the start: a pile of 3860 contacts"},
      {Copies(Box, 30), "things 3 to 32 overlap at the start: a pile of 8790 contacts"},
      {Copies(BoxOnCar, 50), "things 2 to 52 overlap at the start: a pile of 25500 contacts"},
      {Copies(Car, 20), "things 3 to 22 overlap at the start: a pile of 3800 contacts"},
      {Copies(Box, 80), "things 3 to 82 overlap at the start: a pile of 63440 contacts"},
      // Only the pile's own things are named, a static box among them not;
      // their contacts with it count.
      {Copies(Box, 6) + "<static-box x=\"20\" y=\"2\" z=\"20\" size=\"1 1 1\" texture=\"cassa\"/>" +
           Copies(Box, 14),
       "things 3 to 8 and 10 to 23 overlap at the start: a pile of 3940 contacts"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Said);
    EXPECT_EQ(Refusal(Scene(Case.Things)), Case.Said + ", more than the 250 a step solves in time");
  }
}

// Two crates in one another (a warning), four boxes at one spot, five cars
// at one spot, and a column of boxes resting on one another: each builds.
TEST(Piles, SmallerPilesAndThingsRestingOnOneAnotherBuild) {
  std::string Column;
  for (int I = 0; I < 40; ++I)
    Column += "<box x=\"-20\" y=\"" + std::to_string(2 + 4 * I) + "\" size=\"4 4 4\" mass=\"0.05\" texture=\"cassa\"/>";
  for (const std::string& Things : {Copies(Box, 2), Copies(Box, 4), Copies(Car, 5), Column}) {
    SCOPED_TRACE(Things.substr(0, 80));
    EXPECT_EQ(Refusal(Scene(Things)), "");
  }
}

TEST(Piles, RunsOfThingsAreToldByTheirEnds) {
  const struct {
    std::vector<size_t> Things;
    const char* Said;
  } Cases[] = {
      {{0}, "thing 1"},
      {{2, 3}, "things 3, 4"},
      {{2, 3, 4}, "things 3 to 5"},
      {{1, 3, 4, 5, 9}, "things 2, 4 to 6 and 10"},
      {{0, 2, 4, 6, 8, 10, 12, 13}, "things 1, 3, 5, 7, 9 and 3 more"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(ThingRuns(Case.Things), Case.Said);
}

// 2744 boxes of 1 touching in a lattice: none stands in another, so no pile,
// but the first step would solve them all at once in many GB. Run in a
// child process so that its peak memory is its own.
TEST(Piles, AStepPastTheMemoryFailsAndSaysSo) {
  std::string Lattice;
  for (int I = 0; I < 14; ++I)
    for (int J = 0; J < 14; ++J)
      for (int K = 0; K < 14; ++K)
        Lattice += "<box x=\"" + std::to_string(20 + I) + "\" y=\"" + std::to_string(J) + ".5\" z=\"" +
                   std::to_string(20 + K) + "\" size=\"1 1 1\" mass=\"0.05\" texture=\"cassa\"/>";
  const TScene Built = ParseScene(Scene(Lattice), "lattice.scene");
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    close(Pipe[0]);
    std::string Said = "no failure";
    TFileMediaManager Media;
    TWorld World(Built, Media);
    try {
      World.Step();
    } catch (const TError& Error) {
      Said = std::string(Error.what()) + "; steps " + std::to_string(World.StepCount);
    }
    ssize_t Written = write(Pipe[1], Said.data(), Said.size());
    _exit(Written == ssize_t(Said.size()) ? 0 : 1);
  }
  close(Pipe[1]);
  std::string Said;
  char Chunk[256];
  for (ssize_t Read; (Read = read(Pipe[0], Chunk, sizeof Chunk)) > 0;) Said.append(Chunk, size_t(Read));
  close(Pipe[0]);
  int Status = 0;
  rusage Usage{};
  ASSERT_EQ(wait4(Child, &Status, 0, &Usage), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(Said, "step 1: the physics could not be solved in 1 GB of memory; steps 0");
  EXPECT_LT(Usage.ru_maxrss, long(MaxStepBytes / 1024));
}

}  // namespace
