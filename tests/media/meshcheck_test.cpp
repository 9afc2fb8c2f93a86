/*
 * Runs the built meshcheck program through the shell and compares its exit status and both output
 * streams with expected text. A test writes its mesh files into the current directory, then passes
 * their relative names to MeshCheck, which redirects the two streams to files there and reads them
 * back into a TRun. The tests pin three exit codes: 0 for success, 1 when a file cannot be loaded,
 * 2 for wrong usage.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "tests/media/media_test_util.h"

namespace {

struct TRun {
  int Status;
  std::string Out, Err;
};

std::string ReadAll(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary);
  std::ostringstream Bytes;
  Bytes << File.rdbuf();
  return Bytes.str();
}

// Runs meshcheck in the current directory with Args.
TRun MeshCheck(const std::string& Args) {
  // Args is pasted in unquoted so that the shell splits it into separate arguments; a file name
  // with a space would need its own quotes.
  const std::string Command =
      std::string("'" CAR_BINARY_DIR "/tools/meshcheck/meshcheck' ") + Args + " >out.txt 2>err.txt";
  const int Raw = std::system(Command.c_str());
  // The status is -1 if the shell did not exit normally. The streams are read at once because the
  // next run overwrites out.txt and err.txt.
  TRun Run{WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1, ReadAll("out.txt"), ReadAll("err.txt")};
  return Run;
}

using MeshCheckTool = TTempDirTest;

// The bounds follow from the three vertices: x takes -1.5, 1 and 0, giving "-1.5 1", and z takes
// 2, -3e2 and 0, giving "-300 2".
const char* Good =
    "<MESH><NAME>Car body</NAME><FACECOUNT>1</FACECOUNT><POINTCOUNT>3</POINTCOUNT><POINTS>"
    "<VERTEX id=\"0\"><X>-1.5</X><Y>0</Y><Z>2</Z></VERTEX>"
    "<VERTEX id=\"1\"><X>1</X><Y>0.25</Y><Z>-3e2</Z></VERTEX>"
    "<VERTEX id=\"2\"><X>0</X><Y>1</Y><Z>0</Z></VERTEX>"
    "</POINTS><FACES><FACE id=\"0\"><A>0</A><B>1</B><C>2</C></FACE></FACES></MESH>";

}  // namespace

TEST_F(MeshCheckTool, PrintsNameCountsAndBounds) {
  WriteFile("good.mesh", Good);
  // With no points there are no bounds, so the expected line ends after the counts.
  WriteFile("empty.mesh",
            "<M><NAME>e</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>0</POINTCOUNT><POINTS/><FACES/></M>");
  const TRun Run = MeshCheck("good.mesh empty.mesh");
  EXPECT_EQ(Run.Status, 0);
  EXPECT_EQ(Run.Out,
            "good.mesh: \"Car body\" 3 points 1 faces, x -1.5 1, y 0 1, z -300 2\n"
            "empty.mesh: \"e\" 0 points 0 faces\n");
  EXPECT_EQ(Run.Err, "");
}

TEST_F(MeshCheckTool, ReportsEachFailureWithTheLoadersMessage) {
  WriteFile("good.mesh", Good);
  WriteFile("huge.mesh",
            "<M><NAME>h</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>2000000000</POINTCOUNT></M>");
  WriteFile("comma.mesh",
            "<M><NAME>c</NAME><FACECOUNT>0</FACECOUNT><POINTCOUNT>1</POINTCOUNT><POINTS>"
            "<VERTEX id=\"0\"><X>1,5</X><Y>0</Y><Z>0</Z></VERTEX></POINTS><FACES/></M>");
  // The good file stands between bad ones, so a failure must not stop the files after it, and one
  // failure is enough for status 1.
  const TRun Run = MeshCheck("missing.mesh huge.mesh good.mesh comma.mesh");
  EXPECT_EQ(Run.Status, 1);
  EXPECT_EQ(Run.Out, "good.mesh: \"Car body\" 3 points 1 faces, x -1.5 1, y 0 1, z -300 2\n");
  EXPECT_EQ(Run.Err,
            "missing.mesh: error: Unable to open file \"missing.mesh\"\n"
            "huge.mesh: error: Point count 2000000000 is out of range (0 ... 4194304)\n"
            "comma.mesh: error: \"1,5\" is an invalid float\n");
}

TEST_F(MeshCheckTool, WithoutFilesPrintsUsage) {
  const TRun Run = MeshCheck("");
  EXPECT_EQ(Run.Status, 2);
  EXPECT_EQ(Run.Out, "");
  EXPECT_EQ(Run.Err, "usage: meshcheck FILE...\n");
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
  // The valid file beside the unknown option must not be checked: standard output stays empty.
  const TRun Unknown = MeshCheck("--frobnicate good.mesh");
  EXPECT_EQ(Unknown.Status, 2);
  EXPECT_EQ(Unknown.Out, "");
  EXPECT_EQ(Unknown.Err.rfind("meshcheck: ", 0), 0u) << Unknown.Err;
  EXPECT_NE(Unknown.Err.find("--frobnicate"), std::string::npos) << Unknown.Err;
}
