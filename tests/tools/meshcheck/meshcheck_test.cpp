#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "tests/media/media_test_util.h"
#include "tests/support/run.h"

namespace {


// Runs meshcheck in the current directory with Args.
TRun MeshCheck(const std::string& Args) {
  return RunIn(".", Quoted(CAR_BINARY_DIR "/tools/meshcheck/meshcheck") + " " + Args);
}

using MeshCheckTool = TTempDirTest;

// One triangle whose numbers cover a sign, a fraction and an exponent. The -3e2 of point 1 is the
// Z of -300 that the bounds and the surface limit below are worked out from.
const char* Good =
    "<MESH><NAME>Car body</NAME><FACECOUNT>1</FACECOUNT><POINTCOUNT>3</POINTCOUNT><POINTS>"
    "<VERTEX id=\"0\"><X>-1.5</X><Y>0</Y><Z>2</Z></VERTEX>"
    "<VERTEX id=\"1\"><X>1</X><Y>0.25</Y><Z>-3e2</Z></VERTEX>"
    "<VERTEX id=\"2\"><X>0</X><Y>1</Y><Z>0</Z></VERTEX>"
    "</POINTS><FACES><FACE id=\"0\"><A>0</A><B>1</B><C>2</C></FACE></FACES></MESH>";

}  // namespace

TEST_F(MeshCheckTool, PrintsNameCountsAndBounds) {
  WriteFile("good.mesh", Good);
  // Without points there are no bounds, so the expected line for this mesh ends after the counts.
  WriteFile("empty.mesh",
            "<M><NAME>e</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><POINTS/><FACES/></M>");
  const TRun Run = MeshCheck("good.mesh empty.mesh");
  EXPECT_EQ(Run.Status, 0);
  // Each axis shows its smallest and largest value over the points: Z has 2, -300 and 0, which
  // gives "-300 2".
  EXPECT_EQ(Run.Out,
            "good.mesh: \"Car body\" 3 points 1 faces, x -1.5 1, y 0 1, z -300 2\n"
            "empty.mesh: \"e\" 0 points 0 faces\n");
  EXPECT_EQ(Run.Err, "");
}

TEST_F(MeshCheckTool, ReportsEachFailureWithTheLoadersMessage) {
  WriteFile("good.mesh", Good);
  // The count is held against the length of the file in bytes, which is why the expected message
  // ends with Huge.size().
  const std::string Huge = "<M><NAME>h</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>2000000000</POINTCOUNT></M>";
  WriteFile("huge.mesh", Huge);
  WriteFile("comma.mesh",
            "<M><NAME>c</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>1</POINTCOUNT><POINTS>"
            "<VERTEX id=\"0\"><X>1,5</X><Y>0</Y><Z>0</Z></VERTEX></POINTS><FACES/></M>");
  // The good file stands between failing ones, which shows that the run goes on after an error and
  // that errors keep the order of the arguments.
  const TRun Run = MeshCheck("missing.mesh huge.mesh good.mesh comma.mesh");
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Out, "good.mesh: \"Car body\" 3 points 1 faces, x -1.5 1, y 0 1, z -300 2\n");
  EXPECT_EQ(Run.Err,
            "missing.mesh: error: Unable to open file \"missing.mesh\"\n"
            "huge.mesh: error: Point count 2000000000 is out of range (0 ... " +
                std::to_string(Huge.size()) + ")\n"
            "comma.mesh: error: \"1,5\" is an invalid float\n");
}

// Each file with the byte offset where the XML reader stopped, and its line
// and column: the end of a file cut short, the "<" of a tag out of place.
TEST_F(MeshCheckTool, ReaderErrorsSayTheByteWhereTheyStopped) {
  const std::string Whole = Good;
  WriteFile("good.mesh", Whole);
  const size_t Cut = Whole.find("-3e2") + 2;  // inside a number
  WriteFile("cut.mesh", Whole.substr(0, Cut));
  std::string Swapped = Whole;
  const size_t ClosePoints = Swapped.find("</POINTS>");
  Swapped.replace(ClosePoints, 9, "</FACES>");
  WriteFile("swapped.mesh", Swapped);
  const TRun Run = MeshCheck("cut.mesh good.mesh swapped.mesh");
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Out, "good.mesh: \"Car body\" 3 points 1 faces, x -1.5 1, y 0 1, z -300 2\n");
  // All on one line.
  EXPECT_EQ(Run.Err, "cut.mesh:" + std::to_string(Cut) + " (line 1, column " + std::to_string(Cut + 1) +
                         "): error: Fine stream!\n"
                         "swapped.mesh:" + std::to_string(ClosePoints) + " (line 1, column " +
                         std::to_string(ClosePoints + 1) + "): error: Close tag different from open!\n");
}

TEST_F(MeshCheckTool, WithoutFilesPrintsUsage) {
  const TRun Run = MeshCheck("");
  EXPECT_EQ(Run.Status, 2);
  EXPECT_EQ(Run.Out, "");
  EXPECT_EQ(Run.Err, "usage: meshcheck [--surface[=SCALE]] FILE...\n");
  // A missing file, a scale that is no number, a misspelt option and an empty file name all count
  // as usage errors, even next to a readable file.
  for (const char* Bad : {"--surface", "--surface=ten good.mesh", "--surfaces good.mesh", "''",
                          "good.mesh ''"}) {
    SCOPED_TRACE(Bad);
    EXPECT_EQ(MeshCheck(Bad).Status, 2);
  }
}

// The checks the program makes of its obstacle, road and loop.
TEST_F(MeshCheckTool, SurfaceChecksFacesAndTheBoundAfterScaling) {
  WriteFile("good.mesh", Good);
  WriteFile("empty.mesh",
            "<M><NAME>e</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><POINTS/><FACES/></M>");
  // Scaling comes before the bound check: 333 times -300 is -99900 and passes, while 334 times
  // -300 is -100200 and lies beyond 100000. A mesh without faces is refused only when --surface is
  // given.
  const struct {
    const char* Args;
    int Status;
    std::string Err;
  } Cases[] = {
      {"empty.mesh", 0, ""},
      {"--surface good.mesh", 0, ""},
      {"--surface=333 good.mesh", 0, ""},
      {"--surface empty.mesh good.mesh", 1,
       "empty.mesh: error: a collision surface needs at least one face, and it has none\n"},
      {"--surface=334 good.mesh", 1,
       "good.mesh: error: point 1 has Z = -100200, beyond \u00b1100000, the bound of a collision surface on "
       "every axis\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Args);
    const TRun Run = MeshCheck(Case.Args);
    EXPECT_EQ(Run.Status, Case.Status);
    EXPECT_EQ(Run.Err, Case.Err);
  }
}

TEST_F(MeshCheckTool, AnswersVersionAndHelpAndRejectsUnknownOptions) {
  const TRun Version = MeshCheck("--version");
  EXPECT_EQ(Version.Status, 0);
  EXPECT_EQ(Version.Out, "meshcheck " CAR_VERSION "\n");
  const TRun Help = MeshCheck("--help");
  EXPECT_EQ(Help.Status, 0);
  for (const char* Text : {"meshcheck [OPTIONS] FILE", "--version", "--help"})
    EXPECT_NE(Help.Out.find(Text), std::string::npos) << Help.Out;
  WriteFile("good.mesh", Good);
  const TRun Unknown = MeshCheck("--frobnicate good.mesh");
  EXPECT_EQ(Unknown.Status, 2);
  EXPECT_EQ(Unknown.Out, "");
  // Searching backwards from offset 0 can match only at the very start, so this tests for a
  // prefix. The rest of the wording is left open, except that it must name the option.
  EXPECT_EQ(Unknown.Err.rfind("meshcheck: ", 0), 0u) << Unknown.Err;
  EXPECT_NE(Unknown.Err.find("--frobnicate"), std::string::npos) << Unknown.Err;
}
