#include "car/overlaps.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "car/world.h"
#include "xml/error.h"

std::map<dGeomID, size_t> ThingsOfGeoms(const TWorld& World) {
  std::map<dGeomID, size_t> Things;
  for (size_t I = 0; I < World.Made.size(); ++I) {
    const TMadeThing& Made = World.Made[I];
    if (Made.Car) {
      for (int G = 0; G < dSpaceGetNumGeoms(Made.Car->Space); ++G)
        Things[dSpaceGetGeom(Made.Car->Space, G)] = I;
    } else if (Made.Geom) {
      Things[Made.Geom] = I;
    }
  }
  return Things;
}

namespace {

// The near callback of one collision test of a world, the step's own
// contacts counted for each pair of things.
struct TTouches {
  const std::map<dGeomID, size_t>* Things;
  std::map<std::pair<size_t, size_t>, TTouch> Found;

  static void Near(void* Data, dGeomID O1, dGeomID O2) {
    if (dGeomIsSpace(O1) || dGeomIsSpace(O2)) {
      dSpaceCollide2(O1, O2, Data, &TTouches::Near);
      return;
    }
    static_cast<TTouches*>(Data)->Pair(O1, O2);
  }
  void Pair(dGeomID O1, dGeomID O2) {
    if (!dGeomGetBody(O1) && !dGeomGetBody(O2)) return;
    const auto A = Things->find(O1), B = Things->find(O2);
    if (A == Things->end() || B == Things->end() || A->second == B->second) return;
    dContact Contacts[MaxContacts];
    const int N = MakeContacts(O1, O2, Contacts);
    if (N == 0) return;
    TTouch& Touch = Found[std::minmax(A->second, B->second)];
    Touch.Contacts += N;
    for (int I = 0; I < N; ++I) Touch.Depth = std::max(Touch.Depth, double(Contacts[I].geom.depth));
  }
};

}  // namespace

std::map<std::pair<size_t, size_t>, TTouch> TouchesOf(const TWorld& World,
                                                     const std::map<dGeomID, size_t>& Things) {
  TTouches Touches{&Things, {}};
  dSpaceCollide(World.Space, &Touches, &TTouches::Near);
  return Touches.Found;
}

std::map<std::pair<size_t, size_t>, double> OverlapsOf(const TWorld& World,
                                                      const std::map<dGeomID, size_t>& Things) {
  std::map<std::pair<size_t, size_t>, double> Overlaps;
  for (const auto& [Pair, Touch] : TouchesOf(World, Things))
    if (Touch.Depth > OverlapDepth) Overlaps[Pair] = Touch.Depth;
  return Overlaps;
}

std::vector<TPile> PilesOf(const TWorld& World) {
  const size_t Count = World.Made.size();
  std::vector<bool> Moving(Count);
  for (size_t I = 0; I < Count; ++I)
    Moving[I] = World.Made[I].Car || (World.Made[I].Geom && dGeomGetBody(World.Made[I].Geom));
  // Static things join no pile: ODE solves the bodies on either side of one
  // apart.
  std::vector<size_t> Root(Count);
  std::iota(Root.begin(), Root.end(), size_t(0));
  const auto Find = [&Root](size_t I) {
    while (Root[I] != I) I = Root[I] = Root[Root[I]];
    return I;
  };
  const std::map<std::pair<size_t, size_t>, TTouch> Touches = TouchesOf(World, ThingsOfGeoms(World));
  for (const auto& [Pair, Touch] : Touches)
    if (Touch.Depth > OverlapDepth && Moving[Pair.first] && Moving[Pair.second])
      Root[Find(Pair.first)] = Find(Pair.second);
  std::map<size_t, TPile> Piles;
  for (size_t I = 0; I < Count; ++I)
    if (Moving[I]) Piles[Find(I)].Things.push_back(I);
  for (const auto& [Pair, Touch] : Touches) {
    const size_t A = Find(Pair.first), B = Find(Pair.second);
    // Two bodies standing in one another part with more contacts than they
    // touch with at first (boxes right on one another touch at 4 corners):
    // such a pair counts at the most one pair makes.
    const int Counted =
        Touch.Depth > OverlapDepth && Moving[Pair.first] && Moving[Pair.second]
            ? std::max(Touch.Contacts, MaxContacts)
            : Touch.Contacts;
    if (Moving[Pair.first]) Piles[A].Contacts += Counted;
    if (Moving[Pair.second] && B != A) Piles[B].Contacts += Counted;
  }
  std::vector<TPile> Found;
  for (auto& [First, Pile] : Piles)
    if (Pile.Things.size() > 1) Found.push_back(std::move(Pile));
  std::sort(Found.begin(), Found.end(),
            [](const TPile& A, const TPile& B) { return A.Things.front() < B.Things.front(); });
  return Found;
}

std::string ThingRuns(const std::vector<size_t>& Things) {
  const size_t Shown = 5;
  std::vector<std::string> Runs;
  size_t Told = 0;
  while (Told < Things.size() && Runs.size() < Shown) {
    size_t End = Told;
    while (End + 1 < Things.size() && Things[End + 1] == Things[End] + 1) ++End;
    const std::string First = std::to_string(Things[Told] + 1), Last = std::to_string(Things[End] + 1);
    Runs.push_back(End == Told ? First : End == Told + 1 ? First + ", " + Last : First + " to " + Last);
    Told = End + 1;
  }
  const bool More = Told < Things.size();
  std::string Text = Things.size() == 1 ? "thing " : "things ";
  for (size_t I = 0; I < Runs.size(); ++I)
    Text += (I == 0 ? "" : I + 1 == Runs.size() && !More ? " and " : ", ") + Runs[I];
  if (More) Text += " and " + std::to_string(Things.size() - Told) + " more";
  return Text;
}

void RefusePiles(const TWorld& World) {
  for (const TPile& Pile : PilesOf(World))
    if (Pile.Contacts > MaxPileContacts)
      throw TError(ThingRuns(Pile.Things) + " overlap at the start: a pile of " +
                   std::to_string(Pile.Contacts) + " contacts, more than the " +
                   std::to_string(MaxPileContacts) + " a step solves in time");
}
