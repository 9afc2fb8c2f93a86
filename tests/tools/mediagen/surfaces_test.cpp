// A ball dropped onto each drivable surface, at its place in the scene and
// with the scene's contacts, comes to rest on it from the driving side.
#include <gtest/gtest.h>

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "media/meshunit.h"
#include "physics/odeutils.h"

namespace {

struct Vec {
  dReal X, Y, Z;
};
Vec operator+(Vec A, Vec B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
Vec operator*(Vec A, dReal K) { return {A.X * K, A.Y * K, A.Z * K}; }

TMesh LoadMedia(const std::string& Name) {
  TMesh Mesh;
  Mesh.LoadFromFile(std::string(CAR_SOURCE_DIR) + "/obj/" + Name + ".mesh");
  return Mesh;
}

class Surfaces : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dInitODE2(0); }

  void SetUp() override {
    World = dWorldCreate();
    Space = dHashSpaceCreate(nullptr);
    Contacts = dJointGroupCreate(0);
  }
  void TearDown() override {
    dJointGroupDestroy(Contacts);
    // The tri-meshes go while their space still exists.
    TriMeshes.clear();
    dSpaceDestroy(Space);
    dWorldDestroy(World);
  }

  // A static tri-mesh as the scene places it.
  void Place(const TMesh& Mesh, dReal X, dReal Y, dReal Z) {
    TriMeshes.push_back(MeshToTriMesh(Mesh, Space));
    const dGeomID Geom = TriMeshes.back()->Geom;
    dGeomSetPosition(Geom, X, Y, Z);
    Meshes.push_back(Geom);
  }

  // Distance along Direction from From to the nearest surface, or -1.
  dReal Cast(Vec From, Vec Direction, dReal Length = 40) {
    dGeomID Ray = dCreateRay(nullptr, Length);
    dGeomRaySet(Ray, From.X, From.Y, From.Z, Direction.X, Direction.Y, Direction.Z);
    dReal Best = -1;
    for (dGeomID Mesh : Meshes) {
      dContactGeom Hits[16];
      const int N = dCollide(Ray, Mesh, 16, Hits, sizeof(dContactGeom));
      for (int I = 0; I < N; ++I)
        if (Best < 0 || Hits[I].depth < Best) Best = Hits[I].depth;
    }
    dGeomDestroy(Ray);
    return Best;
  }

  // Drops a ball of radius 1 from Start under a gravity of 1 along Down,
  // stepping as the scene does; returns where it ends up.
  Vec Drop(Vec Start, Vec Down, int Steps = 120) {
    dWorldSetGravity(World, Down.X, Down.Y, Down.Z);
    dBodyID Body = dBodyCreate(World);
    dMass Mass;
    dMassSetSphere(&Mass, 1, 1);
    dMassAdjust(&Mass, 1);
    dBodySetMass(Body, &Mass);
    dBodySetPosition(Body, Start.X, Start.Y, Start.Z);
    dGeomID Ball = dCreateSphere(Space, 1);
    dGeomSetBody(Ball, Body);
    for (int I = 0; I < Steps; ++I) {
      for (dGeomID Mesh : Meshes) {
        dContact C[20];
        const int N = dCollide(Ball, Mesh, 20, &C[0].geom, sizeof(dContact));
        for (int K = 0; K < N; ++K) {
          C[K].surface.mode = dContactSlip1 | dContactSlip2 | dContactSoftERP | dContactSoftCFM;
          C[K].surface.mu = 0.9;
          C[K].surface.slip1 = 0.1;
          C[K].surface.slip2 = 0.1;
          C[K].surface.soft_erp = 0.5;
          C[K].surface.soft_cfm = 0.3;
          dJointID Joint = dJointCreateContact(World, Contacts, &C[K]);
          dJointAttach(Joint, dGeomGetBody(C[K].geom.g1), dGeomGetBody(C[K].geom.g2));
        }
      }
      dWorldStep(World, 0.05);
      dJointGroupEmpty(Contacts);
    }
    const dReal* P = dBodyGetPosition(Body);
    const Vec End = {P[0], P[1], P[2]};
    dGeomDestroy(Ball);
    dBodyDestroy(Body);
    return End;
  }

  // Drops the ball and expects it resting on the surface below it.
  void ExpectRestsOn(Vec Start, Vec Down) {
    const dReal Gap = Cast(Start, Down);
    ASSERT_GT(Gap, 1.2) << "no surface below the start point";
    const Vec End = Drop(Start, Down);
    // Resting, the soft contact lets it sink a few hundredths; a ball that
    // fell through onto the underside of a slab would sit 0.25 lower. One
    // that came to rest across a gap between slats, on their edges, is
    // measured from the slats either side of it.
    dReal Height = Cast(End, Down);
    for (dReal Aside : {-0.45, 0.45})
      if (Height < 0) Height = Cast(End + Vec{Aside, 0, 0}, Down);
    EXPECT_GT(Height, 0.85) << "sunk into the surface";
    EXPECT_LT(Height, 1.15) << "not resting on the surface (fell through or bounced off)";
  }

  dWorldID World;
  dSpaceID Space;
  dJointGroupID Contacts;
  std::vector<dGeomID> Meshes;
  std::vector<std::unique_ptr<TTriMesh>> TriMeshes;
};

const Vec Downwards = {0, -1, 0};

TEST_F(Surfaces, BallRestsOnEveryRoadPieceAlongItsLength) {
  const TMesh Road = LoadMedia("road");
  for (int I = 0; I < 11; ++I) Place(Road, 50, 1, -80 - 40 * I);
  // Where the deck swells, where it slopes, the joins between pieces with
  // the next piece's wedge hidden below, and near the row's far end (a ball
  // rolls off the sloping wedges at its ends, so none there); on the deck,
  // clear of the seam down its middle (a ray along the edge two triangles
  // share can miss both), and on the verges beyond the banks.
  for (dReal Z : {-70.0, -75.0, -90.0, -99.5, -100.5, -135.0, -479.5})
    for (dReal X : {35.0, 47.0, 49.5, 53.0, 65.0}) {
      SCOPED_TRACE("x " + std::to_string(X) + " z " + std::to_string(Z));
      ExpectRestsOn({X, 4, Z}, Downwards);
    }
}

TEST_F(Surfaces, BallRestsOnTheObstacleScaledAsTheSceneDoes) {
  TMesh Test = LoadMedia("test");
  Test.Scale(10);
  Place(Test, -50, 0, -30);
  // Both hump tops and the dip between them.
  for (dReal Z : {-32.4, -30.0, -27.6})
    for (dReal X : {-54.0, -50.0, -46.0}) {
      SCOPED_TRACE("x " + std::to_string(X) + " z " + std::to_string(Z));
      ExpectRestsOn({X, 4, Z}, Downwards);
    }
}

TEST_F(Surfaces, BallRestsOnTheLoopEntryAndExitFloors) {
  const TMesh Loop = LoadMedia("loop");
  Place(Loop, -80, 0, 20);
  // The entry lane on x -74: the funnel's flat across its width near the
  // mouth, the lane on the way in and just before the curve.
  for (Vec Start : {Vec{-77, 3, -34}, Vec{-74, 3, -34}, Vec{-71, 3, -34}, Vec{-74, 3, 0},
                    Vec{-75, 3, 30}, Vec{-73, 3, 30}, Vec{-74, 3, 37}}) {
    SCOPED_TRACE("x " + std::to_string(Start.X) + " z " + std::to_string(Start.Z));
    ExpectRestsOn(Start, Downwards);
  }
  // The exit runs beside the entry, shifted towards +X, to the mesh's end.
  dReal MaxZ = -1e9;
  for (const TVertex& P : Loop.Points) MaxZ = std::max(MaxZ, dReal(P.Z));
  EXPECT_LE(MaxZ, 50);
  for (dReal Z : {20 + MaxZ - 4, 20 + MaxZ - 10})
    for (dReal X : {-62.0, -64.0, -60.0}) {
      SCOPED_TRACE("x " + std::to_string(X) + " z " + std::to_string(Z));
      ExpectRestsOn({X, 3, Z}, Downwards);
    }
}

// Round the loop the floor holds the ball from inside: at the front, the
// top (pressed upwards) and the back, gravity pointing out from the centre.
TEST_F(Surfaces, BallPressedOutwardsRestsOnTheLoopFloorAllRound) {
  const TMesh Loop = LoadMedia("loop");
  Place(Loop, -80, 0, 20);
  dReal Top = -1e9;
  for (const TVertex& P : Loop.Points) Top = std::max(Top, dReal(P.Y));
  dReal SumX = 0, SumZ = 0;
  int Count = 0;
  for (const TVertex& P : Loop.Points)
    if (P.Y > Top - 0.5) SumX += P.X, SumZ += P.Z, ++Count;
  ASSERT_GT(Count, 0);
  const Vec Centre = {-80 + SumX / Count, Top / 2, 20 + SumZ / Count};
  const dReal Pi = 3.14159265358979;
  for (dReal Degrees : {0, 30, 60, 90, 120, 150, 180}) {
    SCOPED_TRACE("direction " + std::to_string(Degrees) + " degrees from +Z towards +Y");
    const Vec Out = {0, std::sin(Degrees * Pi / 180), std::cos(Degrees * Pi / 180)};
    // Find the floor across X there: the distance changes smoothly over
    // it and jumps where the walls stand inwards. A ray through a gap
    // between the slats takes the distance of its neighbours.
    const dReal Step = 0.1;
    std::vector<dReal> Scan;
    for (int I = -80; I <= 80; ++I) Scan.push_back(Cast(Centre + Vec{I * Step, 0, 0}, Out));
    const std::vector<dReal> Hits = Scan;
    for (size_t I = 1; I < Scan.size(); ++I) {
      if (Scan[I] >= 0 || Scan[I - 1] < 0) continue;
      size_t J = I;
      while (J < Scan.size() && Scan[J] < 0) ++J;
      if (J < Scan.size() && (J - I) * Step < 1)
        for (size_t K = I; K < J; ++K) Scan[K] = Scan[I - 1];
    }
    const size_t Deepest = size_t(std::max_element(Scan.begin(), Scan.end()) - Scan.begin());
    size_t Low = Deepest, High = Deepest;
    while (Low > 0 && Scan[Low - 1] > 0 && std::fabs(Scan[Low - 1] - Scan[Low]) < 0.3) --Low;
    while (High + 1 < Scan.size() && Scan[High + 1] > 0 && std::fabs(Scan[High + 1] - Scan[High]) < 0.3)
      ++High;
    ASSERT_GT((High - Low) * Step, 6) << "floor narrower than the track";
    // The slat nearest the middle.
    size_t Middle = (Low + High) / 2;
    for (size_t D = 0; D < 20; ++D) {
      if (Hits[Middle + D] >= 0 || Hits[Middle - D] >= 0) {
        Middle = Hits[Middle + D] >= 0 ? Middle + D : Middle - D;
        break;
      }
    }
    const dReal Far = Scan[Middle];
    const Vec Mid = Centre + Vec{(dReal(Middle) - 80) * Step, 0, 0};
    ExpectRestsOn(Mid + Out * (Far - 3), Out);
  }
}

}  // namespace
