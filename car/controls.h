// The driving controls: each held control with its key, its name in a
// recording, its bit and its effect on the driven car, in one table that
// the key handlers, the recorder, the player of recordings and carsim read.
#pragma once

#include <SDL/SDL.h>
#include <ode/ode.h>

#include <cstdint>
#include <string>

#include "car/keycounts.h"
#include "car/scene.h"

class TOdeCar;

// The held controls as bits, in the table's order.
enum THeldKey : unsigned {
  hkUp = 1,
  hkDown = 2,
  hkLeft = 4,
  hkRight = 8,
  hkTab = 16,
  hkShift = 32
};

// What the held controls ask of the driven car this frame.
struct TDrive {
  dReal Speed = 0;     // of the rear wheels' motors; 0 lets them roll
  dReal Steer = 0;     // both stops of the front wheels
  bool Torque = false; // Tab's torque on every step
  bool Brake = false;  // the rear wheels held when not driven: a car waiting to race
};

struct TControl {
  const char* Name;  // in recordings and carsim's --hold: "up"
  unsigned Bit;
  SDLKey Key;
  SDLKey OtherKey;   // a second key for the same control, or SDLK_UNKNOWN
  // Applied in the table's order, so that a later control wins: Down over
  // Up, Right over Left.
  void (*Effect)(TDrive& Drive);
};

// Every held control, in the order of their bits.
extern const TControl ControlTable[6];

// The control Key holds, or null.
const TControl* ControlOfKey(SDLKey Key);

// What the held Keys ask of the car.
TDrive DriveOf(unsigned Keys);
// Sets the driven car's motors and steering stops from Drive. Call between
// physics steps, when each wheel's joint 0 is its hinge.
void ApplyDrive(TOdeCar& Car, const TDrive& Drive);

// Held: every wheel braked, a car standing still until it is driven; else
// the front wheels' brake let go (the rear ones are the drive's).
void HoldStill(TOdeCar& Car, bool Held);
// Before a step of Drive, what Handling chooses: the front wheels' stops
// turned from Steer (where they stand, kept here) towards Drive's at the
// steer rate; Down braking every wheel while the car rolls forward;
// drag slowing a car no drive key drives. Nothing that it leaves out.
void HandleStep(TOdeCar& Car, const TDrive& Drive, const THandling& Handling, dReal& Steer);

// The torque Tab adds about the world's X axis on every step while held.
extern const dReal TabTorque;

// The controls' names in the table's order, "up, down, left, right, tab,
// shift", for help texts and messages.
std::string ControlNames();

// "up+left" for hkUp | hkLeft, "none" for no key.
std::string KeysText(unsigned Keys);
// The keys of a "up+left" list as bits; false for an empty or unknown name
// ("none" is not a name here).
bool ParseKeys(const std::string& Text, unsigned& Keys);

// What a drive changes: the held controls and the driven car's skin.
struct TControls {
  unsigned Keys = 0;
  int32_t Skin = 0;
  bool operator==(const TControls& O) const { return Keys == O.Keys && Skin == O.Skin; }
  bool operator!=(const TControls& O) const { return !(*this == O); }
};
