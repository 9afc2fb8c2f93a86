// carsim run as a program, from the project root unless said otherwise.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Status stays -1 when the program could not be started or did not exit by itself, so it matches
// none of the expected codes.
struct TResult {
  int Status = -1;
  std::string Out, Err;
};

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Runs carsim through the shell. Args go in unquoted so that the shell splits them; Dir and the
// error file stand in single quotes and must not contain one. A pipe from popen carries standard
// output only, so standard error takes the way through a file.
TResult RunCarsim(const std::string& Args, const std::string& Dir = ".") {
  // Test cases may run side by side, each in its own process.
  const std::string Err =
      ::testing::TempDir() + "carsim_err_" + std::to_string(getpid()) + ".txt";
  const std::string Command = "cd '" + Dir + "' && '" CAR_BINARY_DIR "/tools/carsim/carsim' " +
                              Args + " 2>'" + Err + "'";
  TResult Result;
  FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) return Result;
  char Buffer[4096];
  size_t N;
  while ((N = fread(Buffer, 1, sizeof Buffer, Pipe)) > 0) Result.Out.append(Buffer, N);
  // pclose waits for the child to end, so the error file is complete before it is read.
  const int Raw = pclose(Pipe);
  Result.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
  Result.Err = ReadFile(Err);
  std::remove(Err.c_str());
  return Result;
}

// Turns the CSV into numbers, leaving out the first line unchecked. Empty output gives an empty
// table, so callers check the size before they index; a cell that is no number makes stod throw
// and fails the test.
std::vector<std::vector<double>> Rows(const std::string& Out) {
  std::vector<std::vector<double>> Table;
  std::istringstream Lines(Out);
  std::string Line;
  std::getline(Lines, Line);  // header
  while (std::getline(Lines, Line)) {
    std::vector<double> Row;
    std::istringstream Cells(Line);
    std::string Cell;
    while (std::getline(Cells, Cell, ',')) Row.push_back(std::stod(Cell));
    Table.push_back(Row);
  }
  return Table;
}

// The tests index the columns by this order: 0 is the step, 1 to 3 the position, 4 to 6 the
// velocity, 7 to 9 the forward direction and 10 to 12 the up direction.
const char* const Header = "step,x,y,z,vx,vy,vz,fx,fy,fz,ux,uy,uz\n";

TEST(Carsim, PrintsAHeaderAndOneRowPerStep) {
  const TResult R = RunCarsim("--steps 5");
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(R.Out.substr(0, std::string(Header).size()), Header);
  const auto Table = Rows(R.Out);
  ASSERT_EQ(Table.size(), 5u);
  for (size_t I = 0; I < 5; ++I) {
    ASSERT_EQ(Table[I].size(), 13u);
    EXPECT_EQ(Table[I][0], I + 1);
  }
  // The driven car falls from its start at (0, 6, 0), facing +Z, upright.
  EXPECT_NEAR(Table[0][1], 0, 1e-6);
  EXPECT_LT(Table[4][2], 6);
  EXPECT_LT(Table[4][5], 0);
  EXPECT_NEAR(Table[0][9], 1, 1e-6);
  EXPECT_NEAR(Table[0][11], 1, 1e-6);
}

TEST(Carsim, DefaultsToAThousandSteps) {
  const TResult R = RunCarsim("");
  ASSERT_EQ(R.Status, 0) << R.Err;
  const auto Table = Rows(R.Out);
  ASSERT_EQ(Table.size(), 1000u);
  EXPECT_EQ(Table.back()[0], 1000);
}

// With 10 steps and every 4th printed, the rows are 4, 8 and then 10, which is no multiple of 4
// but the last step.
TEST(Carsim, EveryKthStepAndAlwaysTheLast) {
  const TResult R = RunCarsim("--steps 10 --every 4");
  ASSERT_EQ(R.Status, 0) << R.Err;
  const auto Table = Rows(R.Out);
  ASSERT_EQ(Table.size(), 3u);
  EXPECT_EQ(Table[0][0], 4);
  EXPECT_EQ(Table[1][0], 8);
  EXPECT_EQ(Table[2][0], 10);
  // The rows are those of an unthinned run.
  const auto All = Rows(RunCarsim("--steps 10").Out);
  // Steps count from 1 and rows from 0, so step 8 is row 7 of the full run.
  EXPECT_EQ(Table[1], All[7]);
}

TEST(Carsim, WatchesTheChosenCar) {
  const auto Table = Rows(RunCarsim("--steps 1 --car 2").Out);
  ASSERT_EQ(Table.size(), 1u);
  EXPECT_NEAR(Table[0][1], 40, 1e-3);
  EXPECT_NEAR(Table[0][3], -15, 1e-3);
  // One step of falling has already lowered the car a little, hence the wider tolerance on the
  // height.
  EXPECT_NEAR(Table[0][2], 5, 0.01);
}

// The values of --place are X, Z and an angle in degrees; the height stays that of the start, 6. A
// turn of 90 swings forward from +Z to +X.
TEST(Carsim, PlacesTheDrivenCarTurnedTowardsPlusX) {
  const auto Table = Rows(RunCarsim("--steps 1 --place 10,-20,90").Out);
  ASSERT_EQ(Table.size(), 1u);
  EXPECT_NEAR(Table[0][1], 10, 1e-3);
  EXPECT_NEAR(Table[0][2], 6, 0.01);
  EXPECT_NEAR(Table[0][3], -20, 1e-3);
  EXPECT_NEAR(Table[0][7], 1, 1e-6);  // forward is +X
  EXPECT_NEAR(Table[0][9], 0, 1e-6);
  EXPECT_NEAR(Table[0][11], 1, 1e-6);
  // The wheels came along: the car settles level, as it would unmoved.
  const auto Settled = Rows(RunCarsim("--steps 300 --every 300 --place 10,-20,90").Out);
  EXPECT_NEAR(Settled[0][2], 1.87, 0.05);
  EXPECT_NEAR(Settled[0][11], 1, 1e-3);
}

TEST(Carsim, HeldKeysDriveTheCar) {
  // A hold runs from its first step up to, but not including, its last number: 1:601 covers steps
  // 1 to 600.
  const auto Table = Rows(RunCarsim("--steps 600 --every 600 --hold up:1:601").Out);
  ASSERT_EQ(Table.size(), 1u);
  EXPECT_GT(Table[0][3], 50);
  EXPECT_GT(Table[0][6], 5);
  // Overlapping holds add up: Up, then Up with Down (which wins).
  const TResult A = RunCarsim("--steps 300 --every 50 --hold up:1:300 --hold down:150:300");
  const TResult B = RunCarsim("--steps 300 --every 50 --hold up:1:150 --hold up+down:150:300");
  ASSERT_EQ(A.Status, 0) << A.Err;
  EXPECT_EQ(A.Out, B.Out);
  EXPECT_LT(Rows(A.Out).back()[6], 0);
  // A hold from FROM up to FROM holds nothing.
  EXPECT_EQ(RunCarsim("--steps 50 --hold up:10:10").Out, RunCarsim("--steps 50").Out);
}

// Besides malformed numbers the list holds limits: a hold may not start at step 0, since steps
// count from 1, nor end before it starts, and car 5 does not exist. Nothing may reach standard
// output, not even the header.
TEST(Carsim, BadArgumentsGiveTheUsageAndStatusTwo) {
  for (const char* Args :
       {"--steps 0", "--steps x", "--steps", "--steps 5x", "--steps -3", "--every 0", "--car 5",
        "--car -1", "--car one", "--place 1,2", "--place a,b,c", "--place 1,2,3,4",
        "--place 1,,3", "--hold up:5", "--hold fly:1:2", "--hold up:0:5", "--hold up:5:3",
        "--hold up++down:1:2", "--hold :1:2", "--frob", "extra", "--steps 3 --car"}) {
    SCOPED_TRACE(Args);
    const TResult R = RunCarsim(Args);
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_NE(R.Err.find("usage: carsim"), std::string::npos);
  }
}

// Gives each test a folder with an empty obj in it to run carsim from, so that the relative mesh
// paths lead there and not to the project's own meshes. The process id keeps parallel tests apart,
// and clearing the folder first removes what an aborted run left.
class CarsimMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = ::testing::TempDir() + "carsim_media_" + std::to_string(getpid());
    std::system(("rm -rf '" + Dir + "' && mkdir -p '" + Dir + "/obj'").c_str());
  }
  void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }
  std::string Dir;
};

TEST_F(CarsimMedia, MissingMeshIsReportedWithStatusOne) {
  const TResult R = RunCarsim("--steps 3", Dir);
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "");
  EXPECT_NE(R.Err.find("obj/chassis.mesh"), std::string::npos) << R.Err;
}

TEST_F(CarsimMedia, BadMeshIsReportedWithStatusOne) {
  for (const char* Name : {"chassis", "ruota", "test", "road", "loop"}) {
    const std::string Copy = "cp '" CAR_SOURCE_DIR "/obj/" + std::string(Name) + ".mesh' '" +
                             Dir + "/obj/'";
    // A failed copy has to stop the test here: the missing mesh would also end carsim with status
    // 1, and the bad one would go untested.
    ASSERT_EQ(std::system(Copy.c_str()), 0);
  }
  // The temporary stream closes at the end of this statement, so the broken mesh, which announces
  // a face and then ends, is on disk before carsim starts.
  std::ofstream(Dir + "/obj/loop.mesh") << "<MESH><NAME>loop</NAME><FACECOUNT>1</FACECOUNT>";
  const TResult R = RunCarsim("--steps 3", Dir);
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "");
  EXPECT_NE(R.Err, "");
  EXPECT_EQ(R.Err.find("usage"), std::string::npos);
}

}  // namespace
