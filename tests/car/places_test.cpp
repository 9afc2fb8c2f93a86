// R and F1 to F4 on the real scene: the driven car put back as built or
// taken to the scene's places, at rest; through the program's frame code,
// recorded and replayed to the very same pose.
#include <gtest/gtest.h>

#include <cmath>

#include "car/clock.h"
#include "car/recording.h"
#include "car/scenefile.h"
#include "car/startup.h"
#include "tests/car/frame_drive.h"
#include "tests/error_of.h"
#include "tests/support/ode_environment.h"

namespace {

std::vector<dBodyID> BodiesOf(const TOdeCar& Car) {
  return {Car.ChassisBody, Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4};
}

dJointID HingeOf(dBodyID Wheel) { return dBodyGetJoint(Wheel, 0); }

void ExpectAtRest(const TOdeCar& Car) {
  for (dBodyID Body : BodiesOf(Car))
    for (int I = 0; I < 3; ++I) {
      EXPECT_EQ(dBodyGetLinearVel(Body)[I], 0);
      EXPECT_EQ(dBodyGetAngularVel(Body)[I], 0);
    }
}

// Up and Left for 300 steps with Tab's torque for 60 of them: the car far
// from its start, turned, rolling and spinning its wheels; Up and Left
// still held.
void DriveAway(TSimulator& Sim) {
  for (int I = 0; I < 300; ++I) {
    Sim.Hold(hkUp | hkLeft | (I >= 100 && I < 160 ? unsigned(hkTab) : 0u));
    Sim.Step();
  }
}

TEST(Places, RPutsTheCarBackAsTheSceneBuiltIt) {
  TSimulator Fresh, Sim;
  DriveAway(Sim);
  ASSERT_GT(std::hypot(dBodyGetPosition(Sim.Prog.World->Car->ChassisBody)[0],
                       dBodyGetPosition(Sim.Prog.World->Car->ChassisBody)[2]),
            5);
  std::vector<TControlChange> Seen;
  Sim.Prog.ControlsChanged = [&](const TControlChange& C) { Seen.push_back(C); };
  const TVector Camera = Sim.Prog.Camera.Position;
  Sim.Prog.HandleKeyDown(KeyEvent(SDLK_r, true));
  Sim.Prog.HandleKeyUp(KeyEvent(SDLK_r, false));

  // Chassis and wheels bit for bit as built, still; the joints straight.
  const std::vector<dBodyID> Now = BodiesOf(*Sim.Prog.World->Car),
                             Built = BodiesOf(*Fresh.Prog.World->Car);
  for (size_t I = 0; I < Now.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(PoseDifference(PoseOf(Now[I]), PoseOf(Built[I])), "");
  }
  ExpectAtRest(*Sim.Prog.World->Car);
  for (dBodyID Wheel : Now) {
    if (Wheel == Sim.Prog.World->Car->ChassisBody) continue;
    EXPECT_NEAR(dJointGetHinge2Angle1(HingeOf(Wheel)), 0, 1e-12);
  }
  // The held keys still set the motors and the steering; the camera glides.
  EXPECT_EQ(dJointGetHinge2Param(HingeOf(Sim.Prog.World->Car->Wheel3), dParamFMax2), 0.8);
  EXPECT_EQ(dJointGetHinge2Param(HingeOf(Sim.Prog.World->Car->Wheel1), dParamLoStop), -0.5);
  EXPECT_EQ(Sim.Prog.Camera.Position.X, Camera.X);
  EXPECT_EQ(Sim.Prog.Camera.Position.Y, Camera.Y);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0], (TControlChange{301, {}, ckReset}));

  // Left to settle, it stands where a fresh car settles, but for what the
  // rest of the scene did meanwhile.
  for (int I = 0; I < 400; ++I) {
    Sim.Hold(0);
    Sim.Step();
    Fresh.Step();
  }
  const dReal* P = dBodyGetPosition(Sim.Prog.World->Car->ChassisBody);
  const dReal* Q = dBodyGetPosition(Fresh.Prog.World->Car->ChassisBody);
  for (int I = 0; I < 3; ++I) EXPECT_NEAR(P[I], Q[I], 1e-3) << I;
}

TEST(Places, FKeysTakeTheCarToTheScenesPlacesAtRestTheCameraBehind) {
  const struct {
    SDLKey Key;
    dReal X, Z, Forward[2];  // forward axis, X and Z
  } Rows[] = {{SDLK_F1, 0, 0, {0, 1}},
              {SDLK_F2, -50, 30, {1, 0}},
              {SDLK_F3, -74, -40, {0, 1}},
              {SDLK_F4, 50, -40, {0, -1}}};
  TSimulator Fresh;
  int32_t Number = 0;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(++Number);
    TSimulator Sim;
    DriveAway(Sim);
    std::vector<TControlChange> Seen;
    Sim.Prog.ControlsChanged = [&](const TControlChange& C) { Seen.push_back(C); };
    Sim.Prog.HandleKeyDown(KeyEvent(Row.Key, true));
    const TOdeCar& Car = *Sim.Prog.World->Car;
    const dReal* P = dBodyGetPosition(Car.ChassisBody);
    const dReal* R = dBodyGetRotation(Car.ChassisBody);
    EXPECT_NEAR(P[0], Row.X, 1e-9);
    EXPECT_NEAR(P[1], 6, 1e-9);
    EXPECT_NEAR(P[2], Row.Z, 1e-9);
    EXPECT_NEAR(R[2], Row.Forward[0], 1e-9);
    EXPECT_NEAR(R[10], Row.Forward[1], 1e-9);
    EXPECT_NEAR(R[5], 1, 1e-9);
    // The wheels where they sit on a car built there.
    for (size_t I = 1; I < 5; ++I) {
      dVector3 Here, There;
      const dReal* W = dBodyGetPosition(BodiesOf(Car)[I]);
      const dReal* V = dBodyGetPosition(BodiesOf(*Fresh.Prog.World->Car)[I]);
      dBodyGetPosRelPoint(Car.ChassisBody, W[0], W[1], W[2], Here);
      dBodyGetPosRelPoint(Fresh.Prog.World->Car->ChassisBody, V[0], V[1], V[2], There);
      for (int J = 0; J < 3; ++J) EXPECT_NEAR(Here[J], There[J], 1e-9) << I;
    }
    ExpectAtRest(Car);
    // The camera at its goal at once: the first steps do not move it.
    const TVector Goal = CameraTarget(P, R);
    EXPECT_EQ(Sim.Prog.Camera.Position.X, Goal.X);
    EXPECT_EQ(Sim.Prog.Camera.Position.Y, Goal.Y);
    EXPECT_EQ(Sim.Prog.Camera.Position.Z, Goal.Z);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0], (TControlChange{301, {}, ckPlace, Number}));
    // It drops onto its wheels there, facing its way. (At the loop's lane
    // the front wheels stand on the channel's mouth: it rolls back a little.)
    Sim.Hold(0);
    for (int I = 0; I < 300; ++I) Sim.Step();
    EXPECT_NEAR(P[0], Row.X, 0.2);
    EXPECT_NEAR(P[2], Row.Z, 3);
    EXPECT_LT(P[1], 2.5);
    EXPECT_GT(R[5], 0.99);
    EXPECT_NEAR(R[2], Row.Forward[0], 0.02);
    EXPECT_LT(std::hypot(dBodyGetLinearVel(Car.ChassisBody)[0], dBodyGetLinearVel(Car.ChassisBody)[2]),
              0.3);
  }
}

// The circuit's file marks its own places: each F key takes the car to its
// place there, where it drops onto its wheels and stands, facing its way.
TEST(Places, OnTheCircuitTheFKeysGoToThePlacesItsFileMarks) {
  const TScene Circuit = ReadSceneFile(CAR_SOURCE_DIR "/courses/circuit.scene");
  const struct {
    SDLKey Key;
    const char* Name;
    dReal X, Z, Forward[2];
  } Rows[] = {{SDLK_F1, "start", -64, -96, {0, 1}},
              {SDLK_F2, "jump", -52, 150, {0, -1}},
              {SDLK_F3, "second loop", 64, 95, {0, -1}},
              {SDLK_F4, "slalom", 52, -15, {0, -1}}};
  ASSERT_EQ(Circuit.Places.size(), std::size(Rows));
  int32_t Number = 0;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    ++Number;
    EXPECT_EQ(Circuit.Places[size_t(Number - 1)].Name, Row.Name);
    TSimulator Sim(Circuit);
    DriveAway(Sim);
    std::vector<TControlChange> Seen;
    Sim.Prog.ControlsChanged = [&](const TControlChange& C) { Seen.push_back(C); };
    Sim.Prog.HandleKeyDown(KeyEvent(Row.Key, true));
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0], (TControlChange{301, {}, ckPlace, Number}));
    const dReal* P = dBodyGetPosition(Sim.Prog.World->Car->ChassisBody);
    const dReal* R = dBodyGetRotation(Sim.Prog.World->Car->ChassisBody);
    EXPECT_NEAR(P[0], Row.X, 1e-9);
    EXPECT_NEAR(P[1], 4, 1e-9);
    EXPECT_NEAR(P[2], Row.Z, 1e-9);
    ExpectAtRest(*Sim.Prog.World->Car);
    Sim.Hold(0);
    for (int I = 0; I < 300; ++I) Sim.Step();
    EXPECT_NEAR(P[0], Row.X, 0.2);
    // (At the start the road's swell rolls it back a little.)
    EXPECT_NEAR(P[2], Row.Z, 3);
    EXPECT_LT(P[1], 2.5);
    EXPECT_GT(R[5], 0.99);
    EXPECT_NEAR(R[2], Row.Forward[0], 0.02);
    EXPECT_NEAR(R[10], Row.Forward[1], 0.02);
    const dReal* V = dBodyGetLinearVel(Sim.Prog.World->Car->ChassisBody);
    EXPECT_LT(std::hypot(V[0], V[2]), 0.5);
  }
}

// Put back, taken to a place, or at a scene file's start, the car stands
// braked where it dropped, on the circuit's sloping start too, until a
// drive key is held; then it drives off.
TEST(Places, PlacesResetsAndACoursesStartHoldTheCarStillUntilDriven) {
  const TScene Circuit = ReadSceneFile(CAR_SOURCE_DIR "/courses/circuit.scene");
  const struct {
    const TScene* Scene;
    SDLKey Key;  // SDLK_UNKNOWN: the scene's own start
  } Rows[] = {{&BuiltInScene(), SDLK_r},  {&BuiltInScene(), SDLK_F1}, {&BuiltInScene(), SDLK_F2},
              {&BuiltInScene(), SDLK_F3}, {&BuiltInScene(), SDLK_F4}, {&Circuit, SDLK_UNKNOWN},
              {&Circuit, SDLK_r},         {&Circuit, SDLK_F1},        {&Circuit, SDLK_F2},
              {&Circuit, SDLK_F3},        {&Circuit, SDLK_F4}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(std::string(Row.Scene == &Circuit ? "circuit " : "built-in ") + SDL_GetKeyName(Row.Key));
    TSimulator Sim(*Row.Scene);
    if (Row.Key != SDLK_UNKNOWN) {
      DriveAway(Sim);
      Sim.Prog.HandleKeyDown(KeyEvent(Row.Key, true));
    }
    Sim.Hold(0);
    const dReal* P = dBodyGetPosition(Sim.Prog.World->Car->ChassisBody);
    for (int I = 0; I < 300; ++I) Sim.Step();  // onto its wheels
    const dReal Dropped[3] = {P[0], P[1], P[2]};
    // The tyres' slip lets it creep on a slope, far below the tenth of a
    // unit a second the head-up display shows.
    for (int I = 0; I < 1500; ++I) Sim.Step();
    EXPECT_LT(std::hypot(P[0] - Dropped[0], P[2] - Dropped[2]), 0.2);
    const dReal* V = dBodyGetLinearVel(Sim.Prog.World->Car->ChassisBody);
    EXPECT_LT(std::hypot(V[0], V[2]) * SimTimePerSecond, 0.02);
    // Steering alone does not let it go; Up does.
    Sim.Hold(hkLeft);
    for (int I = 0; I < 100; ++I) Sim.Step();
    EXPECT_LT(std::hypot(P[0] - Dropped[0], P[2] - Dropped[2]), 0.2);
    Sim.Hold(hkUp);
    for (int I = 0; I < 300; ++I) Sim.Step();
    EXPECT_GT(std::hypot(P[0] - Dropped[0], P[2] - Dropped[2]), 5);
  }
}

// A drive replays by the rule of its version: taken to the built-in loop's
// lane, whose channel's mouth rolls a car back, a drive of version 2 rolls
// as drives did then, one of version 4 stands.
TEST(Places, TheVersionOfADriveChoosesWhetherItsPlacesHold) {
  const TPlace& Lane = BuiltInScene().Places[2];
  for (const int Version : {1, 2, 3, 4}) {
    SCOPED_TRACE(Version);
    TRecording Drive;
    Drive.Version = Version;
    Drive.Changes = {{1, {0, 4}}};
    if (Version > 1) Drive.Changes.push_back({1, {}, ckPlace, 3});
    Drive.Steps = 2000;
    TSimulator Sim;
    if (Version == 1) Sim.Prog.TakeCarTo(2);  // a drive of version 1 cannot say it
    const TPose End = Replay(Sim, Drive);
    const double Moved = std::hypot(End.Position[0] - Lane.Position[0], End.Position[2] - Lane.Position[2]);
    if (HoldsAtRest(Version))
      EXPECT_LT(Moved, 1);
    else
      EXPECT_GT(Moved, 5);
  }
}

// Whether anything made of Scene but its driven car stands on the line
// from From to To, or within Radius of To.
bool Blocked(const TWorld& World, const dReal* From, const TVector& To, dReal Radius) {
  const dReal Line[3] = {To.X - From[0], To.Y - From[1], To.Z - From[2]};
  const dReal Length = std::sqrt(Line[0] * Line[0] + Line[1] * Line[1] + Line[2] * Line[2]);
  const dGeomID Ray = dCreateRay(nullptr, Length);
  dGeomRaySet(Ray, From[0], From[1], From[2], Line[0], Line[1], Line[2]);
  const dGeomID Ball = dCreateSphere(nullptr, Radius);
  dGeomSetPosition(Ball, To.X, To.Y, To.Z);
  bool Hit = false;
  for (const TMadeThing& Made : World.Made) {
    if (Made.Car == World.Car) continue;
    const dGeomID Geom = Made.Car ? dGeomID(Made.Car->Space) : Made.Geom;
    if (!Geom) continue;
    dContactGeom Contact[4];
    for (const dGeomID Probe : {Ray, Ball})
      if (dGeomIsSpace(Geom)) {
        for (int I = 0; I < dSpaceGetNumGeoms(dSpaceID(Geom)); ++I)
          Hit = Hit || dCollide(Probe, dSpaceGetGeom(dSpaceID(Geom), I), 4, Contact, sizeof Contact[0]) > 0;
      } else {
        Hit = Hit || dCollide(Probe, Geom, 4, Contact, sizeof Contact[0]) > 0;
      }
  }
  dGeomDestroy(Ray);
  dGeomDestroy(Ball);
  return Hit;
}

// A place's camera sees the car: behind it as ever where the way is clear;
// at the circuit's slalom, behind which stand the second loop's slats,
// pulled in along the same line to short of them.
TEST(Places, APlacesCameraStartsWhereItSeesTheCar) {
  const TScene Circuit = ReadSceneFile(CAR_SOURCE_DIR "/courses/circuit.scene");
  for (const TScene* Scene : {&BuiltInScene(), &Circuit})
    for (size_t Place = 0; Place < Scene->Places.size(); ++Place) {
      SCOPED_TRACE(Scene->Places[Place].Name);
      TSimulator Sim(*Scene);
      Sim.Prog.HandleKeyDown(KeyEvent(SDLKey(SDLK_F1 + Place), true));
      const dBodyID Chassis = Sim.Prog.World->Car->ChassisBody;
      const dReal* P = dBodyGetPosition(Chassis);
      const TVector Goal = CameraTarget(P, dBodyGetRotation(Chassis));
      const TVector& Eye = Sim.Prog.Camera.Position;
      const bool Pulled = Scene->Places[Place].Name == "slalom";
      const auto Away = [&](const TVector& V) {
        return std::sqrt((V.X - P[0]) * (V.X - P[0]) + (V.Y - P[1]) * (V.Y - P[1]) + (V.Z - P[2]) * (V.Z - P[2]));
      };
      EXPECT_EQ(Blocked(*Sim.Prog.World, P, Goal, 0), Pulled);
      EXPECT_FALSE(Blocked(*Sim.Prog.World, P, Eye, 0.5));
      if (Pulled) {
        EXPECT_LT(Away(Eye), Away(Goal) - 1);
        EXPECT_GT(Away(Eye), 2);
      } else {
        EXPECT_EQ(Away(Eye), Away(Goal));
      }
      // On the line from the car to the goal.
      const double Part = Away(Eye) / Away(Goal);
      EXPECT_NEAR(Eye.X, P[0] + (Goal.X - P[0]) * Part, 1e-4);
      EXPECT_NEAR(Eye.Y, P[1] + (Goal.Y - P[1]) * Part, 1e-4);
      EXPECT_NEAR(Eye.Z, P[2] + (Goal.Z - P[2]) * Part, 1e-4);
    }
}

// A scene with fewer places than the keys: the keys beyond them, like every
// other key without a use, change nothing and are not recorded.
TEST(Places, KeysBeyondTheScenesPlacesDoNothing) {
  TSimulator Sim;
  Sim.Prog.Scene.Places.resize(2);
  DriveAway(Sim);
  std::vector<TControlChange> Seen;
  Sim.Prog.ControlsChanged = [&](const TControlChange& C) { Seen.push_back(C); };
  const TPose Before = PoseOf(Sim.Prog.World->Car->ChassisBody);
  for (SDLKey Key : {SDLK_F3, SDLK_F4, SDLK_F5, SDLK_F12, SDLK_q}) {
    Sim.Prog.HandleKeyDown(KeyEvent(Key, true));
    Sim.Prog.HandleKeyUp(KeyEvent(Key, false));
  }
  EXPECT_TRUE(PoseOf(Sim.Prog.World->Car->ChassisBody) == Before);
  EXPECT_TRUE(Seen.empty());
  Sim.Prog.HandleKeyDown(KeyEvent(SDLK_F2, true));
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Place, 2);

  // A recording that goes to a place the scene lacks is refused before it
  // plays.
  TRecording Elsewhere;
  Elsewhere.Changes = {{5, {hkUp, 4}}, {90, {}, ckPlace, 2}, {120, {}, ckPlace, 3}};
  EXPECT_EQ(ErrorOf([&] { CheckRecordedPlaces(Elsewhere, Sim.Prog.Scene, "d.rec"); }),
            "d.rec: the drive goes to place 3 before step 120, and the scene has 2 places");
  EXPECT_EQ(ErrorOf([&] { CheckRecordedPlaces(Elsewhere, BuiltInScene(), "d.rec"); }), "");
}

// A drive with every kind of move through the frame code: mid-drive with
// keys held, while paused, twice before one step, in the frame of a key
// change, and after the last step. Recorded, written and read back, it
// replays to the very same pose, in the simulator and in the frame code.
TEST(Places, ADriveWithResetsAndPlaceJumpsReplaysExactly) {
  const std::vector<TKey> Script{
      {500, SDLK_UP, true},     {1500, SDLK_F2, true},   {1510, SDLK_F2, false},
      {2500, SDLK_LEFT, true},  {3000, SDLK_r, true},    {3005, SDLK_r, false},
      {3300, SDLK_LEFT, false}, {3400, SDLK_p, true},    {3500, SDLK_F3, true},
      {3600, SDLK_r, true},     {3700, SDLK_F4, true},   {3800, SDLK_p, true},
      {4500, SDLK_F1, true},    {4500, SDLK_F3, true},   {4500, SDLK_DOWN, true},
      {5500, SDLK_DOWN, false}, {5500, SDLK_r, true},    {6000, SDLK_F4, true},
      {6000, SDLK_RIGHT, true}, {7000, SDLK_RIGHT, false}, {7900, SDLK_F2, true},
  };
  TSimulator Sim;
  int64_t PausedFrames = 0;
  TRecording Recording = Drive(Sim, Script, PausedFrames, 7500);
  EXPECT_GT(PausedFrames, 10);
  size_t Resets = 0, Places = 0;
  for (size_t I = 0; I < Recording.Changes.size(); ++I) {
    const TControlChange& C = Recording.Changes[I];
    Resets += C.Kind == ckReset;
    Places += C.Kind == ckPlace;
    if (I > 0) {
      EXPECT_GE(C.Step, Recording.Changes[I - 1].Step) << I;
    }
  }
  EXPECT_EQ(Resets, 3u);
  EXPECT_EQ(Places, 7u);
  // The jump to the jump's run-up after the last frame acts on no step,
  // yet the final pose is there.
  EXPECT_EQ(Recording.Changes.back(), (TControlChange{Recording.Steps + 1, {}, ckPlace, 2}));
  EXPECT_NEAR(Recording.Final.Position[0], -50, 1e-9);

  const TRecording Read = ParseRecording(RecordingText(Recording), "d.rec");
  EXPECT_EQ(Read.Changes, Recording.Changes);
  TSimulator Again;
  EXPECT_EQ(PoseDifference(Replay(Again, Read), Recording.Final), "");
  EXPECT_EQ(Again.Prog.World->StepCount, Recording.Steps);

  // Played back by the frame code at another pace, as the program does.
  TSimulator Shown;
  Shown.Prog.Playback = &Read;
  for (uint32_t Now = 5; !Shown.Prog.PlaybackDone() && Now < 20000; Now += 17)
    Shown.Prog.AdvanceClock(Now);
  EXPECT_EQ(Shown.Prog.World->StepCount, Recording.Steps);
  EXPECT_EQ(PoseDifference(PoseOf(Shown.Prog.World->Car->ChassisBody), Recording.Final), "");
}

}  // namespace
