// Each race course that ships has its author drive beside it,
// courses/NAME.author.rec: the gate driver's drive of it from the start to
// the finish, whose time is the course's author time. Driven again, the
// course must give that very file, byte for byte, and carsim must prove it.
//
// After a change to a course or to the physics, a plain run fails with the
// drive's new time: put it into the course's race element first, as the
// drive keeps the checksum of the course's bytes (gates and times do not
// touch the physics, so the drive stays the same), then write the drives
// anew from the project root with
//   CAR_WRITE_AUTHOR_DRIVES=1 build/tests/car/author_drive_test
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "car/race.h"
#include "car/scenefile.h"
#include "tests/car/gate_driver.h"
#include "tests/support/files.h"
#include "tests/support/ode_environment.h"
#include "tests/support/run.h"

namespace {

// The driver's drive of a course, recorded as the program records one; how
// its race went, its time, and the author time the course gives.
struct TAuthorDrive {
  TRecording Drive;
  std::string Result, Time, Author;
};

TAuthorDrive DriveOf(const std::string& Course) {
  const std::string Bytes = ReadFile(CAR_SOURCE_DIR "/courses/" + Course);
  TSimulator Sim(ParseScene(Bytes, Course));
  TAuthorDrive A;
  // By its name only: the drive is found beside its course.
  A.Drive.SceneFile = Course;
  A.Drive.SceneSum = SceneChecksum(Bytes);
  Sim.Prog.ControlsChanged = [&](const TControlChange& C) { A.Drive.Changes.push_back(C); };
  A.Drive.Race = true;
  Sim.Prog.RaceChanged = [&](const TRaceEvent& E) { A.Drive.RaceEvents.push_back(E); };
  const TGateDriver Driver(Sim.Prog.Scene);
  for (int Step = 0; Step < 20000 && !Sim.Prog.Race->Finished(); ++Step) {
    Sim.Hold(Driver.Keys(Sim.Prog));
    Sim.Step();
  }
  A.Drive.Steps = Sim.Prog.World->StepCount;
  A.Drive.Final = PoseOf(Sim.Prog.World->Car->ChassisBody);
  A.Result = Sim.Prog.Race->Result();
  A.Time = RaceTimeText(Sim.Prog.Race->Steps(A.Drive.Steps));
  A.Author = RaceMsText(Sim.Prog.Scene.Race->AuthorMs);
  return A;
}

TEST(AuthorDrive, EachCourseIsDrivenAsItsFileSaysAndCarsimProvesIt) {
  const char* Write = std::getenv("CAR_WRITE_AUTHOR_DRIVES");
  for (const std::string Name : {"circuit", "sprint"}) {
    SCOPED_TRACE(Name);
    const TAuthorDrive A = DriveOf(Name + ".scene");
    ASSERT_EQ(A.Result.rfind("finished in ", 0), 0u) << A.Result;
    EXPECT_EQ(A.Author, A.Time);
    const std::string File = "courses/" + Name + ".author.rec";
    if (Write && std::string(Write) == "1") WriteFile(CAR_SOURCE_DIR "/" + File, RecordingText(A.Drive));
    EXPECT_EQ(ReadFile(CAR_SOURCE_DIR "/" + File), RecordingText(A.Drive));
    const TRun Verified = RunCarsim("--verify " + File, CAR_SOURCE_DIR);
    EXPECT_EQ(Verified.Status, 0) << Verified.Err;
    EXPECT_EQ(Verified.Out, A.Result + "; end pose matches\n");
    EXPECT_EQ(A.Result.substr(A.Result.size() - 6), ", gold");
  }
}

}  // namespace
