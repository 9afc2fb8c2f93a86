// Procedural meshes of the scene. Their faces' corners A, B, C run
// clockwise seen from the front (the side the vertex normals point to).
#pragma once

#include "media/meshunit.h"

// The shape of the loop-the-loop, in mesh units. The entry lane runs along
// +Z on x = EntryX from z = MouthZ; the exit comes down beside it, shifted
// towards +X. The entry is a channel: a flat bottom between banks that rise
// from the floor, with no wall a car could meet head on; the flat narrows
// towards the throat, so a car arriving off the centre line or askew climbs
// a bank, is turned in and reaches the loop on the lane. The loop's floor
// is flat in the middle and curves up towards the walls; round the curve it
// is made of narrow slats along the track, with walls of a single face, so
// that the chase camera sees the car through it from outside.
struct LoopParams {
  double Radius = 7;             // of the circular part, at the floor
  double RampLength = 8;         // track over which the curvature grows to 1 / Radius
  double Shift = 12;             // sideways offset of the exit from the entry
  double HalfWidth = 5.5;        // of the floor, from the centre line to a wall
  double WallHeight = 1.5;       // above the floor's edge
  double Dish = 1;               // rise of the floor's edges up to the walls
  double DishStart = 0.35;       // share of the half width that is flat
  int FloorStrips = 2;           // across each curved edge
  // Across the floor round the curve; ten put the wheels of a car on the
  // centre line (1.6 either side of it) on slats, not over gaps.
  int Slats = 10;
  double SlatGap = 0.6;          // between slats: a wheel of radius 1 sinks 0.05 into it
  // Where the loop comes down in front of the chase camera, which lags
  // close behind that part of the floor, the slats are narrower, so that
  // no one of them hides the whole car beyond it.
  int NearSlats = 13;
  double NearFrom = 28, NearTo = 41;  // along the curve
  // Over the top the camera looks at the car from outside the -X wall, over
  // it: there the wall is lower, easing down and up again over LowEase.
  double LowWallMinus = 0.4;
  double LowFrom = 14, LowTo = 32, LowEase = 3;
  double EntryX = 6;             // centre line of the entry lane
  double MouthZ = -58;           // where the entry's floor begins
  double EntryLength = 76;       // straight before the curve starts
  double EntryStep = 3;          // between cross-sections of the entry
  // At the entry's mouth, from the centre line out to each side, -X and
  // +X: to the foot of the bank, to its top, and to the outer foot of the
  // slope behind it; the height of its top. As the scene places the loop,
  // the -X side reaches out beyond the drawn floor's edge onto the plain
  // ground, and its slope behind the bank is gentler than the +X one's.
  double MouthFlatMinus = 3.97, MouthFlatPlus = 3.6;
  double TopMinus = 6.35, TopPlus = 7;
  double OutMinus = 17.2, OutPlus = 13;
  double BankHeightMinus = 2.35, BankHeightPlus = 2.5;
  // Over which each bank rises from the ground at the mouth.
  double BankStartMinus = 19.27, BankStartPlus = 16;
  // Over which each side's flat narrows to the loop's: the -X one closes
  // in less steeply on a car from far out.
  double FunnelLengthMinus = 54.67, FunnelLengthPlus = 50;
  // How much further out each side's flat edge, bank top and outer foot
  // stand right at the mouth; the flare closes in over FlareLength.
  double FlareFlatMinus = 5.8, FlareTopMinus = 5.74, FlareOutMinus = 5.91;
  double FlareFlatPlus = 4.8, FlareTopPlus = 5.41, FlareOutPlus = 5.7;
  double FlareLengthMinus = 37.73, FlareLengthPlus = 28.42;
  // An entry reaching beyond x 0 on its -X side, past the drawn floor's
  // edge as the scene places the loop, has a verge of its own there: from
  // x 0 out to VergeMinus from the centre line (0: none), VergeLift above
  // the ground. Its -X floor strips may be split along the diagonals that
  // mirror the +X ones', so that a wheel on either bank meets alike
  // triangles.
  double VergeMinus = 22, VergeLift = 0.05;
  bool MirrorMinusStrips = true;
  double WallLength = 10;        // before the curve, over which the walls rise
  double ExitLength = 16;        // straight after the curve ends
  double ExitEase = 10;          // over which the exit's dish flattens out at its end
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
