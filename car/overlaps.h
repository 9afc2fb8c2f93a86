// Things standing in one another, as ODE's own collision test of a built
// world finds them. The warnings say the pairs; a pile too dense for a step
// to solve is refused when the world is built.
#pragma once

#include <ode/ode.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TWorld;

// Overlaps deeper than this are a thing standing in another, not one
// resting on it.
constexpr double OverlapDepth = 0.05;

// The most contacts a pile may hold at the start. A step solves each group
// of touching bodies as one dense system, its time and memory growing
// faster than the square of its contacts: 10 boxes at one spot (210
// contacts as they first touch) or 6 cars (240) take a fifth of a step's
// 0.05 s, 15 boxes (465) or 8 cars (448) all of it, 30 boxes (1830) never
// finish; boxes right on one another take more once they part, so a pair
// standing in one another counts as the most contacts one pair makes.
constexpr int MaxPileContacts = 250;

// The thing each geom of World was made for; a car's wheels are its car's.
std::map<dGeomID, size_t> ThingsOfGeoms(const TWorld& World);

// What two things touch with at the start: the contacts a step would make
// of them and the deepest.
struct TTouch {
  int Contacts = 0;
  double Depth = 0;
};

// Every pair of things (the lower number first) that touch at the start;
// pairs of things that never move are left out.
std::map<std::pair<size_t, size_t>, TTouch> TouchesOf(const TWorld& World,
                                                     const std::map<dGeomID, size_t>& Things);

// The deepest overlap of each pair that overlaps deeper than OverlapDepth.
std::map<std::pair<size_t, size_t>, double> OverlapsOf(const TWorld& World,
                                                      const std::map<dGeomID, size_t>& Things);

// Moving things standing in one another, each deeper than OverlapDepth in
// another of the pile, in order; and the contacts on them, with each other
// (a pair standing in one another at least MaxContacts) and with anything
// else.
struct TPile {
  std::vector<size_t> Things;
  int Contacts = 0;
};
std::vector<TPile> PilesOf(const TWorld& World);

// "things 3 to 12, 15 and 20 to 24": the numbers of Things (in order,
// counted from 0), runs told by their ends, after five runs how many more.
std::string ThingRuns(const std::vector<size_t>& Things);

// Throws TError for the first pile of World with more than MaxPileContacts:
// "things 3 to 32 overlap at the start: ...".
void RefusePiles(const TWorld& World);
