// The manual pages: rendered by man without a warning, and naming every
// option each program's --help lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

const fs::path Source = CAR_SOURCE_DIR;

// The long options of a --help: "--scene" from "  --scene FILE   play ...".
std::vector<std::string> HelpOptions(const std::string& Help) {
  std::vector<std::string> Options;
  std::istringstream Lines(Help);
  for (std::string Line; std::getline(Lines, Line);) {
    const size_t At = Line.find("--");
    if (At == std::string::npos || Line.find_first_not_of(" -h,") < At) continue;
    Options.push_back(Line.substr(At, Line.find_first_of(" =[{", At) - At));
  }
  return Options;
}

TEST(ManualPages, RenderWithoutWarningsAndNameEveryOptionOfTheirProgram) {
  const struct {
    const char* Page;
    std::string Program;
  } Cases[] = {
      {"car.6", CAR_BINARY_DIR "/car/car"},
      {"carsim.1", CAR_BINARY_DIR "/tools/carsim/carsim"},
      {"meshcheck.1", CAR_BINARY_DIR "/tools/meshcheck/meshcheck"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Page);
    const TRun Man = RunIn(Source, "MANWIDTH=80 man --warnings -l " +
                                       Quoted(Source / "docs/man" / Case.Page));
    EXPECT_EQ(Man.Status, 0);
    EXPECT_EQ(Man.Err, "");
    const TRun Help = RunIn(Source, Quoted(Case.Program) + " --help");
    const std::vector<std::string> Options = HelpOptions(Help.Out);
    EXPECT_GE(Options.size(), 3u) << Help.Out;
    for (const std::string& Option : Options)
      EXPECT_NE(Man.Out.find(Option), std::string::npos) << Option << " is not in the page";
  }
}

}  // namespace
