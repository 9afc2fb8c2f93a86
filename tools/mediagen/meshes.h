// Procedural meshes of the scene. Their faces' corners A, B, C run
// clockwise seen from the front (the side the vertex normals point to).
#pragma once

#include "media/meshunit.h"

// The shape of the loop-the-loop, in mesh units. The entry lane starts at
// z = 0 and runs along +Z; the exit comes down beside it, shifted towards +X.
// The floor is flat in the middle and curves up towards the walls. The entry
// opens into a funnel whose walls close in to a throat and then widen
// again to the loop's width, so a car arriving a little off the centre line
// or a little askew goes round all the same.
struct LoopParams {
  double Radius = 7;             // of the circular part, at the floor
  double RampLength = 8;         // track over which the curvature grows to 1 / Radius
  double Shift = 12;             // sideways offset of the exit from the entry
  double HalfWidth = 5.5;        // of the floor, from the centre line to a wall
  double WallHeight = 1.5;       // above the floor's edge
  double Dish = 1;               // rise of the floor's edges up to the walls
  double DishStart = 0.35;       // share of the half width that is flat
  int FloorStrips = 2;           // across each curved edge
  double EntryX = 6;             // centre line of the entry lane
  double EntryLength = 18;       // straight before the curve starts
  double MouthHalfWidth = 5.75;  // of the floor where the funnel opens, at z = 0
  double FunnelLength = 10;      // over which the walls close in to the throat
  double ThroatHalfWidth = 5;
  double ThroatLength = 4;
  double WidenLength = 4;        // from the throat out to HalfWidth
  double ExitLength = 16;        // straight after the curve ends
  double Lift = 0.15;            // height of the straights above the ground
  double LiftLength = 2;         // wedge from the ground up to the straights
  double DesignSpeed = 6;        // speed at the entry the banking is worked out for
  double Gravity = 1;
  double CarHeight = 2;          // of the car's centre above the floor
  double BankScale = 0.75;       // share of the lateral force the bank supplies (tuned)
};

TMesh MakeChassis();
TMesh MakeWheel();
TMesh MakeObstacle();
TMesh MakeRoad();
TMesh MakeLoop(const LoopParams& Params = LoopParams());
