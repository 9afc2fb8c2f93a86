// The shipped courses driven as a person at the keyboard drives them: the
// tapping driver, seeing a quarter second late and tapping the arrows for
// 40 to 100 ms, finishes most of its runs of each course's race, on the
// real scene headless; and the keys it pressed are a person's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "car/race.h"
#include "car/scenefile.h"
#include "tests/car/tapping_driver.h"
#include "tests/support/files.h"
#include "tests/support/ode_environment.h"

namespace {

// A race driven by the tapping driver to its finish, or to the step limit.
struct TLap {
  std::string Result;
  int Passed = 0, Gates = 0;
  int64_t Steps = 0;
  std::vector<unsigned> Keys;  // held in each step
};

TLap LapOf(const std::string& Course, uint32_t Seed, int MostSteps) {
  TSimulator Sim(ParseScene(ReadFile(CAR_SOURCE_DIR "/courses/" + Course), Course));
  TTappingDriver Driver(Sim.Prog.Scene, Seed);
  TLap L;
  for (int Step = 0; Step < MostSteps && !Sim.Prog.Race->Finished(); ++Step) {
    L.Keys.push_back(Driver.Keys(Sim.Prog));
    Sim.Hold(L.Keys.back());
    Sim.Step();
  }
  L.Result = Sim.Prog.Race->Result();
  L.Passed = Sim.Prog.Race->Passed();
  L.Gates = Sim.Prog.Race->GateCount();
  L.Steps = Sim.Prog.Race->Steps(Sim.Prog.World->StepCount);
  return L;
}

// The lengths of the runs of steps in which Bit was held (Held) or not,
// leaving out the first and last runs, which the drive's ends cut.
std::vector<int> Runs(const std::vector<unsigned>& Keys, unsigned Bit, bool Held) {
  std::vector<int> Lengths;
  int Length = 0;
  bool First = true;
  for (size_t I = 0; I < Keys.size(); ++I) {
    ++Length;
    const bool Now = Keys[I] & Bit, Next = I + 1 < Keys.size() && (Keys[I + 1] & Bit);
    if (I + 1 == Keys.size() || Now != Next) {
      if (!First && Now == Held && I + 1 < Keys.size()) Lengths.push_back(Length);
      First = false;
      Length = 0;
    }
  }
  return Lengths;
}

// Every tap of an arrow 6 to 13 steps; Up held and let go for 6 steps at
// the least; nothing pressed before the first reaction.
void ExpectAPersonsKeys(const std::vector<unsigned>& Keys) {
  for (size_t I = 0; I < size_t(TTappingDriver::Reaction); ++I) EXPECT_EQ(Keys[I], 0u) << I;
  for (const unsigned Arrow : {unsigned(hkLeft), unsigned(hkRight)})
    for (const int Tap : Runs(Keys, Arrow, true)) {
      EXPECT_GE(Tap, TTappingDriver::ShortestTap);
      EXPECT_LE(Tap, TTappingDriver::LongestTap);
    }
  for (const bool Held : {true, false})
    for (const int Run : Runs(Keys, hkUp, Held)) EXPECT_GE(Run, TTappingDriver::ShortestTap) << Held;
  EXPECT_GT(Runs(Keys, hkLeft, true).size(), 20u);  // it did steer by taps
}

struct TCase {
  const char* Course;
  int Finishing;  // of the seeds 1 to Seeds, at the least
};

// A player's runs differ in their taps, and some end in a roll: the course
// is fair to the keyboard when most of them finish. A run still going after
// two and a half minutes has gone wrong.
class TappingLap : public ::testing::TestWithParam<TCase> {
 protected:
  static constexpr uint32_t Seeds = 20;
  static constexpr int MostSteps = 20000;
};

TEST_P(TappingLap, MostRunsOfAPersonsKeysFinishTheRace) {
  const TCase C = GetParam();
  int Finished = 0;
  for (uint32_t Seed = 1; Seed <= Seeds; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    const TLap L = LapOf(C.Course, Seed, MostSteps);
    std::printf("%-14s seed %2u: %s\n", C.Course, Seed, L.Result.c_str());
    ExpectAPersonsKeys(L.Keys);
    if (L.Result.rfind("finished in ", 0) == 0) {
      EXPECT_EQ(L.Passed, L.Gates);
      ++Finished;
    }
  }
  EXPECT_GE(Finished, C.Finishing);
}

// Of the seeds 1 to 20, 14 finish the circuit and 17 the sprint (of 80,
// 62 and 73); the rest roll in a corner, on a ramp's edge or a road's
// bank. Some of the sprint's finish late, having driven back to a gate of
// its slalom they missed.
INSTANTIATE_TEST_SUITE_P(Courses, TappingLap,
                         ::testing::Values(TCase{"circuit.scene", 11}, TCase{"sprint.scene", 13}),
                         [](const ::testing::TestParamInfo<TCase>& I) {
                           const std::string Course = I.param.Course;
                           return Course.substr(0, Course.find('.'));
                         });

}  // namespace
