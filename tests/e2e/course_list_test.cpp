// `car --courses`: the shipped courses with their races and the best runs
// kept in the records folder, then those of the current folder, with no
// display.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "car/records.h"
#include "car/scenefile.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

const fs::path Source = CAR_SOURCE_DIR;

// The lines of Text, each with its runs of blanks between columns as " | ".
std::vector<std::string> Cells(const std::string& Text) {
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) {
    std::string Cut;
    for (size_t I = 0; I < Line.size(); ++I) {
      if (Line.compare(I, 2, "  ") != 0) {
        Cut += Line[I];
        continue;
      }
      while (I + 1 < Line.size() && Line[I + 1] == ' ') ++I;
      Cut += " | ";
    }
    Lines.push_back(Cut);
  }
  return Lines;
}

// car --courses in Dir with no display and Env (shell assignments) set.
TRun ListCourses(const fs::path& Dir, const std::string& Env) {
  return RunIn(Dir, "env -u DISPLAY -u XDG_DATA_HOME " + Env + " " +
                        Quoted(CAR_BINARY_DIR "/car/car") + " --courses");
}

// The file column starts at one place on every line.
void ExpectAligned(const std::string& Text) {
  std::istringstream In(Text);
  size_t At = std::string::npos;
  for (std::string Line; std::getline(In, Line);) {
    const size_t File = Line.find_first_not_of(' ', Line.find(' '));
    if (At == std::string::npos) At = File;
    EXPECT_EQ(File, At) << Text;
  }
}

TEST(CourseList, NamesTheShippedCoursesTheirRacesAndTheBestRunKept) {
  const TScratch Home;
  ASSERT_FALSE(Home.Path.empty());
  const std::string Data = (Home.Path / "data").string(), User = (Home.Path / "home").string();
  uint64_t Sum = 0;
  ReadSceneFile((Source / "courses/circuit.scene").string(), &Sum);
  const std::string Circuit =
      "circuit | courses/circuit.scene | 27 things | race: 1 lap, 11 gates, author 0:26.468 | ";
  const std::string Sprint =
      "sprint | courses/sprint.scene | 13 things | race: 1 lap, 7 gates, author 0:13.980 | ";
  const struct {
    const char* What;
    std::string Env;
    std::string KeptIn;  // the records folder given the author drive; empty: none
    std::string CircuitBest;
  } Cases[] = {
      {"no records", "XDG_DATA_HOME=" + Data + " HOME=" + User, "", "no best yet"},
      {"kept in XDG_DATA_HOME", "XDG_DATA_HOME=" + Data + " HOME=" + User, Data + "/car/records/",
       "best: 0:26.468"},
      {"kept in HOME", "HOME=" + User, User + "/.local/share/car/records/", "best: 0:26.468"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    fs::remove_all(Data);
    fs::remove_all(User);
    if (!Case.KeptIn.empty()) {
      fs::create_directories(Case.KeptIn);
      fs::copy_file(Source / "courses/circuit.author.rec", RecordFileOf(Case.KeptIn, Sum));
    }
    const TRun Run = ListCourses(Source, Case.Env);
    EXPECT_EQ(Run.Status, 0);
    EXPECT_EQ(Run.Err, "");
    EXPECT_EQ(Cells(Run.Out), (std::vector<std::string>{Circuit + Case.CircuitBest,
                                                        Sprint + "no best yet"}));
    ExpectAligned(Run.Out);
  }
}

TEST(CourseList, ListsTheCurrentFoldersCoursesAfterTheInstalledOnesAndABrokenOneWithItsError) {
  const TScratch Dir;
  ASSERT_FALSE(Dir.Path.empty());
  // Media here: the courses folder is the one beside them.
  fs::create_directories(Dir.Path / "obj");
  WriteFile(Dir.Path / "obj/chassis.mesh", "");
  fs::create_directories(Dir.Path / "courses");
  fs::copy_file(Source / "courses/sprint.scene", Dir.Path / "courses/sprint.scene");
  fs::copy_file(Source / "courses/circuit.scene", Dir.Path / "mine.scene");
  WriteFile(Dir.Path / "broken.scene", "<scene version=\"1\">");
  WriteFile(Dir.Path / "plain.scene",
            "<scene version=\"1\"><ground name=\"ground\" y=\"0\" texture=\"marmoblu\"/>"
            "<car name=\"car\" x=\"0\" y=\"6\" z=\"0\" driven=\"true\"/></scene>");
  fs::create_directories(Dir.Path / "folder.scene");
  const TRun Run = ListCourses(Dir.Path, "HOME=" + (Dir.Path / "home").string());
  EXPECT_EQ(Run.Status, 0);
  EXPECT_EQ(Run.Err, "");
  const std::vector<std::string> Lines = Cells(Run.Out);
  ASSERT_EQ(Lines.size(), 4u) << Run.Out;
  EXPECT_EQ(Lines[0], "sprint | courses/sprint.scene | 13 things | race: 1 lap, 7 gates, author "
                      "0:13.980 | no best yet");
  EXPECT_EQ(Lines[1].rfind("broken | broken.scene | broken.scene:", 0), 0u) << Lines[1];
  EXPECT_EQ(Lines[2], "mine | mine.scene | 27 things | race: 1 lap, 11 gates, author 0:26.468 | "
                      "no best yet");
  EXPECT_EQ(Lines[3], "plain | plain.scene | 2 things | no race");
  ExpectAligned(Run.Out);
}

}  // namespace
