// A long run of the real scene with keys pressed at random (fixed seed).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/ode_environment.h"
#include "car/sim.h"

namespace {

bool Finite(const dReal* V) {
  return std::isfinite(V[0]) && std::isfinite(V[1]) && std::isfinite(V[2]);
}

TEST(Soak, AHundredThousandStepsOfRandomKeysStayFinite) {
  TSimulator Sim;
  std::vector<dBodyID> Bodies;
  const TProg& Prog = Sim.Prog;
  const TWorld& World = *Prog.World;
  for (const TOdeCar* Car : {World.Car, World.OtherCars[0], World.OtherCars[1], World.OtherCars[2],
                             World.OtherCars[3]})
    for (dBodyID Body : {Car->ChassisBody, Car->Wheel1, Car->Wheel2, Car->Wheel3, Car->Wheel4})
      Bodies.push_back(Body);
  for (const auto& Object : Prog.World->Objects) Bodies.push_back(Object->Body);
  ASSERT_EQ(Bodies.size(), 36u);

  std::mt19937 Random(20261221);
  std::uniform_int_distribution<unsigned> AnyKeys(0, 31);
  std::uniform_int_distribution<int> HoldFor(1, 300);
  unsigned Keys = 0;
  int Left = 0;
  for (int Step = 1; Step <= 100000; ++Step) {
    if (--Left <= 0) {
      Keys = AnyKeys(Random);
      // Tab, held long, spins the car ever faster: keep it to short taps.
      Left = Keys & hkTab ? 5 : HoldFor(Random);
    }
    Sim.Hold(Keys);
    Sim.Step();
    for (dBodyID Body : Bodies) {
      if (!Finite(dBodyGetPosition(Body)) || !Finite(dBodyGetLinearVel(Body)) ||
          !Finite(dBodyGetAngularVel(Body))) {
        FAIL() << "a body left the finite world at step " << Step;
      }
    }
  }
  EXPECT_TRUE(std::isfinite(Prog.Camera.Position.X) && std::isfinite(Prog.Camera.Position.Y) &&
              std::isfinite(Prog.Camera.Position.Z));
  // Between steps no contact joint is left over.
  EXPECT_EQ(dBodyGetNumJoints(Prog.World->Car->Wheel1), 1);
}

}  // namespace
