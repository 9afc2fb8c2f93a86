#include "car/controls.h"

#include <algorithm>
#include <cmath>

#include "car/clock.h"
#include "car/world.h"
#include "physics/odeclasses.h"

namespace {

const dReal ForwardSpeed = 6.0;
const dReal ReverseSpeed = -2.0;
const dReal DriveForce = 0.8;
const dReal SteerLeft = -0.5;
const dReal SteerRight = 0.5;
// Holds a waiting car on the slopes of a course's starts.
const dReal BrakeForce = 2.0;


dJointID HingeOf(dBodyID Wheel) { return dBodyGetJoint(Wheel, 0); }

}  // namespace

// At the loop's top rate of 100 frames a second a frame pays for 4/3 steps,
// so 3/4 of the torque once given per frame (18) keeps the push per second
// it gave there.
const dReal TabTorque = 13.5;

const TControl ControlTable[6] = {
    {"up", hkUp, SDLK_UP, SDLK_UNKNOWN, [](TDrive& D) { D.Speed = ForwardSpeed; }},
    {"down", hkDown, SDLK_DOWN, SDLK_UNKNOWN, [](TDrive& D) { D.Speed = ReverseSpeed; }},
    {"left", hkLeft, SDLK_LEFT, SDLK_UNKNOWN, [](TDrive& D) { D.Steer = SteerLeft; }},
    {"right", hkRight, SDLK_RIGHT, SDLK_UNKNOWN, [](TDrive& D) { D.Steer = SteerRight; }},
    {"tab", hkTab, SDLK_TAB, SDLK_UNKNOWN, [](TDrive& D) { D.Torque = true; }},
    // Held and recorded, but it changes nothing: the speed is the same.
    {"shift", hkShift, SDLK_LSHIFT, SDLK_RSHIFT, [](TDrive&) {}},
};

const TControl* ControlOfKey(SDLKey Key) {
  if (Key == SDLK_UNKNOWN) return nullptr;
  for (const TControl& C : ControlTable)
    if (C.Key == Key || C.OtherKey == Key) return &C;
  return nullptr;
}

TDrive DriveOf(unsigned Keys) {
  TDrive Drive;
  for (const TControl& C : ControlTable)
    if (Keys & C.Bit) C.Effect(Drive);
  return Drive;
}

void ApplyDrive(TOdeCar& Car, const TDrive& Drive) {
  for (dBodyID Wheel : {Car.Wheel3, Car.Wheel4}) {
    dJointSetHinge2Param(HingeOf(Wheel), dParamVel2, -Drive.Speed);
    // A force limit of 0 switches the motor off: the wheels roll freely;
    // at speed 0 with a force, the motor holds them.
    dJointSetHinge2Param(HingeOf(Wheel), dParamFMax2,
                         Drive.Speed != 0 ? DriveForce : Drive.Brake ? BrakeForce : 0);
  }
  for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2}) {
    dJointSetHinge2Param(HingeOf(Wheel), dParamHiStop, Drive.Steer);
    dJointSetHinge2Param(HingeOf(Wheel), dParamLoStop, Drive.Steer);
  }
}

void HoldStill(TOdeCar& Car, bool Held) {
  // The front wheels have no motor but this brake.
  for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2}) {
    dJointSetHinge2Param(HingeOf(Wheel), dParamVel2, 0);
    dJointSetHinge2Param(HingeOf(Wheel), dParamFMax2, Held ? BrakeForce : 0);
  }
  if (!Held) return;
  for (dBodyID Wheel : {Car.Wheel3, Car.Wheel4}) {
    dJointSetHinge2Param(HingeOf(Wheel), dParamVel2, 0);
    dJointSetHinge2Param(HingeOf(Wheel), dParamFMax2, BrakeForce);
  }
}

namespace {

// A step's part of a second of play.
dReal StepSeconds() { return StepSize / SimTimePerSecond; }

// Below it, in units a second, a car rolls forward no more: Down reverses.
const dReal RollingForward = 0.1;

void SetSteer(TOdeCar& Car, dReal Steer) {
  for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2}) {
    dJointSetHinge2Param(HingeOf(Wheel), dParamHiStop, Steer);
    dJointSetHinge2Param(HingeOf(Wheel), dParamLoStop, Steer);
  }
}

}  // namespace

void HandleStep(TOdeCar& Car, const TDrive& Drive, const THandling& Handling, dReal& Steer) {
  if (Handling.SteerRate) {
    const dReal Most = *Handling.SteerRate * StepSeconds();
    Steer += std::clamp(Drive.Steer - Steer, -Most, Most);
    SetSteer(Car, Steer);
  }
  const dReal* R = dBodyGetRotation(Car.ChassisBody);
  const dReal* V = dBodyGetLinearVel(Car.ChassisBody);
  // Along the chassis's forward axis, in units a second.
  const dReal Forward[3] = {R[2], R[6], R[10]};
  const dReal Ahead = (V[0] * Forward[0] + V[1] * Forward[1] + V[2] * Forward[2]) * SimTimePerSecond;
  if (Handling.Brake) {
    // Every wheel braked, the front ones by a motor of their own.
    const bool Braking = Drive.Speed < 0 && Ahead > RollingForward;
    for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2}) {
      dJointSetHinge2Param(HingeOf(Wheel), dParamVel2, 0);
      dJointSetHinge2Param(HingeOf(Wheel), dParamFMax2, Braking ? *Handling.Brake : 0);
    }
    if (Drive.Speed < 0)
      for (dBodyID Wheel : {Car.Wheel3, Car.Wheel4}) {
        dJointSetHinge2Param(HingeOf(Wheel), dParamVel2, Braking ? 0 : -Drive.Speed);
        dJointSetHinge2Param(HingeOf(Wheel), dParamFMax2, Braking ? *Handling.Brake : DriveForce);
      }
  }
  if (Handling.Drag && Drive.Speed == 0 && Ahead != 0) {
    // Each body slowed alike along the forward axis, never past standing.
    const dReal Lost = std::min(*Handling.Drag * StepSeconds(), std::fabs(Ahead)) / SimTimePerSecond;
    const dReal Push = (Ahead > 0 ? -Lost : Lost) / StepSize;
    for (dBodyID Body : {Car.ChassisBody, Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4}) {
      dMass Mass;
      dBodyGetMass(Body, &Mass);
      dBodyAddForce(Body, Mass.mass * Push * Forward[0], Mass.mass * Push * Forward[1],
                    Mass.mass * Push * Forward[2]);
    }
  }
}

std::string ControlNames() {
  std::string Names;
  for (const TControl& C : ControlTable) Names += (Names.empty() ? "" : ", ") + std::string(C.Name);
  return Names;
}

std::string KeysText(unsigned Keys) {
  std::string Text;
  for (const TControl& C : ControlTable)
    if (Keys & C.Bit) Text += (Text.empty() ? "" : "+") + std::string(C.Name);
  return Text.empty() ? "none" : Text;
}

bool ParseKeys(const std::string& Text, unsigned& Keys) {
  Keys = 0;
  size_t Begin = 0;
  for (;;) {
    const size_t End = std::min(Text.find('+', Begin), Text.size());
    const std::string Name = Text.substr(Begin, End - Begin);
    unsigned Bit = 0;
    for (const TControl& C : ControlTable)
      if (Name == C.Name) Bit = C.Bit;
    if (Bit == 0) return false;
    Keys |= Bit;
    if (End == Text.size()) return true;
    Begin = End + 1;
  }
}
