#include "physics/odeutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "tests/error_of.h"

namespace {

TVertex Point(float X, float Y, float Z) { return TVertex{X, Y, Z, 0, 0, 0, 0, 0}; }

TFace Face(int32_t A, int32_t B, int32_t C) {
  TFace F{};
  F.A = A;
  F.B = B;
  F.C = C;
  return F;
}

// A cube of side 2 about the origin, each face wound A, B, C clockwise seen
// from outside (the mesh's convention; ODE gets them counter-clockwise).
TMesh Cube() {
  TMesh Mesh;
  for (int I = 0; I < 8; ++I)
    Mesh.Points.push_back(Point(I & 1 ? 1 : -1, I & 2 ? 1 : -1, I & 4 ? 1 : -1));
  const int32_t Quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                               {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& Q : Quads) {
    Mesh.Faces.push_back(Face(Q[0], Q[1], Q[2]));
    Mesh.Faces.push_back(Face(Q[0], Q[2], Q[3]));
  }
  Mesh.PointCount = 8;
  Mesh.FaceCount = 12;
  return Mesh;
}

class OdeSpace : public ::testing::Test {
 protected:
  void SetUp() override { Space = dHashSpaceCreate(nullptr); }
  void TearDown() override {
    TriMeshes.clear();
    dSpaceDestroy(Space);
  }
  const TTriMesh& Build(const TMesh& Mesh) {
    TriMeshes.push_back(MeshToTriMesh(Mesh, Space));
    return *TriMeshes.back();
  }
  dSpaceID Space = nullptr;
  std::vector<std::unique_ptr<TTriMesh>> TriMeshes;
};

using MeshToTriMeshTest = OdeSpace;

TEST_F(MeshToTriMeshTest, CopiesPointsAndReversesEveryFace) {
  const TMesh Mesh = Cube();
  const TTriMesh& TriMesh = Build(Mesh);
  const dGeomID Geom = TriMesh.Geom;
  const std::vector<dReal>& Vertices = TriMesh.Shape->Vertices;
  const std::vector<dTriIndex>& Indices = TriMesh.Shape->Indices;
  ASSERT_EQ(Vertices.size(), 32u);
  EXPECT_EQ(Vertices.size() * sizeof(dReal), 8 * 4 * sizeof(dReal));
  for (int I = 0; I < 8; ++I) {
    EXPECT_EQ(Vertices[4 * I], Mesh.Points[I].X);
    EXPECT_EQ(Vertices[4 * I + 1], Mesh.Points[I].Y);
    EXPECT_EQ(Vertices[4 * I + 2], Mesh.Points[I].Z);
    EXPECT_EQ(Vertices[4 * I + 3], 0);
  }
  ASSERT_EQ(Indices.size(), 36u);
  for (int J = 0; J < 12; ++J) {
    EXPECT_EQ(Indices[3 * J], dTriIndex(Mesh.Faces[J].A));
    EXPECT_EQ(Indices[3 * J + 1], dTriIndex(Mesh.Faces[J].C));
    EXPECT_EQ(Indices[3 * J + 2], dTriIndex(Mesh.Faces[J].B));
  }
  // The first face 0, 1, 3 of the mesh reaches ODE as 0, 3, 1.
  EXPECT_EQ(Indices[0], 0u);
  EXPECT_EQ(Indices[1], 3u);
  EXPECT_EQ(Indices[2], 1u);

  EXPECT_EQ(dGeomGetClass(Geom), dTriMeshClass);
  EXPECT_EQ(dGeomGetSpace(Geom), Space);
  EXPECT_EQ(dGeomGetBody(Geom), nullptr);
  EXPECT_EQ(dGeomTriMeshGetTriangleCount(Geom), 12);
  const dReal* P = dGeomGetPosition(Geom);
  EXPECT_EQ(P[0], 0);
  EXPECT_EQ(P[1], 0);
  EXPECT_EQ(P[2], 0);
  // ODE reads our arrays: its triangle 0 has the corners 0, 3, 1.
  dVector3 V0, V1, V2;
  dGeomTriMeshGetTriangle(Geom, 0, &V0, &V1, &V2);
  EXPECT_EQ(V1[0], Mesh.Points[3].X);
  EXPECT_EQ(V1[1], Mesh.Points[3].Y);
  EXPECT_EQ(V2[0], Mesh.Points[1].X);
  EXPECT_EQ(V2[1], Mesh.Points[1].Y);
}

TEST_F(MeshToTriMeshTest, ATriangleFaceBecomesTheTripleZeroTwoOne) {
  TMesh Mesh;
  Mesh.Points = {Point(0, 0, 0), Point(1, 0, 0), Point(0, 0, 1)};
  Mesh.Faces = {Face(0, 1, 2)};
  Mesh.PointCount = 3;
  Mesh.FaceCount = 1;
  const TTriMesh& TriMesh = Build(Mesh);
  EXPECT_EQ(TriMesh.Shape->Vertices.size(), 12u);
  EXPECT_EQ(TriMesh.Shape->Indices, (std::vector<dTriIndex>{0, 2, 1}));
}

TEST_F(MeshToTriMeshTest, LaterChangesToTheMeshDoNotReachTheGeom) {
  TMesh Mesh = Cube();
  const dGeomID Geom = Build(Mesh).Geom;
  for (TVertex& V : Mesh.Points) V.Y += 100;
  dVector3 V0, V1, V2;
  dGeomTriMeshGetTriangle(Geom, 0, &V0, &V1, &V2);
  EXPECT_EQ(V0[1], -1);
}

// The mesh's clockwise-from-outside faces become ODE's outward faces: a ball
// resting on the cube's top is pushed up, not down into it.
TEST_F(MeshToTriMeshTest, OutwardFacesPushABallOut) {
  const dGeomID Geom = Build(Cube()).Geom;
  dGeomSetPosition(Geom, 0, 0, 0);
  const dGeomID Ball = dCreateSphere(Space, 0.5);
  dGeomSetPosition(Ball, 0.1, 1.4, 0.2);
  dContactGeom Contacts[8];
  const int N = dCollide(Ball, Geom, 8, Contacts, sizeof(dContactGeom));
  ASSERT_GT(N, 0);
  for (int I = 0; I < N; ++I) {
    // ODE's normal points into the first geom: up, into the ball.
    EXPECT_NEAR(Contacts[I].normal[1], 1, 1e-6);
    EXPECT_NEAR(Contacts[I].depth, 0.1, 0.02);
  }
  const int M = dCollide(Geom, Ball, 8, Contacts, sizeof(dContactGeom));
  ASSERT_GT(M, 0);
  EXPECT_NEAR(Contacts[0].normal[1], -1, 1e-6);
}

// Faces wound the other way would face inwards, and ODE ignores a ball
// touching them from outside.
TEST_F(MeshToTriMeshTest, InwardFacesDoNotHoldABall) {
  TMesh Mesh = Cube();
  for (TFace& F : Mesh.Faces) std::swap(F.B, F.C);
  const dGeomID Geom = Build(Mesh).Geom;
  const dGeomID Ball = dCreateSphere(Space, 0.5);
  dGeomSetPosition(Ball, 0.1, 1.4, 0.2);
  dContactGeom Contacts[8];
  EXPECT_EQ(dCollide(Ball, Geom, 8, Contacts, sizeof(dContactGeom)), 0);
}

// Geoms made of one data read it in place, and it lasts as long as the last
// of them (the sanitizer build checks that nothing is read after it is freed).
TEST_F(MeshToTriMeshTest, GeomsOfOneDataShareItAndItOutlivesEach) {
  std::shared_ptr<const TTriMeshData> Shape = MeshToTriMeshData(Cube());
  std::unique_ptr<TTriMesh> First = MakeTriMesh(Shape, Space);
  const std::unique_ptr<TTriMesh> Second = MakeTriMesh(Shape, Space);
  EXPECT_EQ(dGeomTriMeshGetTriMeshDataID(First->Geom), Shape->Data);
  EXPECT_EQ(dGeomTriMeshGetTriMeshDataID(Second->Geom), Shape->Data);
  Shape.reset();
  First.reset();
  const dGeomID Ball = dCreateSphere(Space, 0.5);
  dGeomSetPosition(Ball, 0.1, 1.4, 0.2);
  dContactGeom Contacts[8];
  EXPECT_GT(dCollide(Ball, Second->Geom, 8, Contacts, sizeof(dContactGeom)), 0);
}

// Each tri-mesh frees its own geom, data and arrays and nothing else: the
// space keeps its other members, and another tri-mesh still collides (the
// sanitizer build checks that nothing leaks or is read after it is freed).
TEST_F(MeshToTriMeshTest, EachOwnerFreesItsGeomAndLeavesTheRest) {
  std::unique_ptr<TTriMesh> First = MeshToTriMesh(Cube(), Space);
  const TTriMesh& Second = Build(Cube());
  EXPECT_EQ(dGeomTriMeshGetTriMeshDataID(First->Geom), First->Shape->Data);
  EXPECT_NE(First->Shape->Data, Second.Shape->Data);
  const dGeomID Ball = dCreateSphere(Space, 0.5);
  dGeomSetPosition(Ball, 0.1, 1.4, 0.2);
  ASSERT_EQ(dSpaceGetNumGeoms(Space), 3);
  First.reset();
  ASSERT_EQ(dSpaceGetNumGeoms(Space), 2);
  const std::set<dGeomID> Left{dSpaceGetGeom(Space, 0), dSpaceGetGeom(Space, 1)};
  EXPECT_EQ(Left, (std::set<dGeomID>{Second.Geom, Ball}));
  dContactGeom Contacts[8];
  EXPECT_GT(dCollide(Ball, Second.Geom, 8, Contacts, sizeof(dContactGeom)), 0);
}

TEST(PoseToMatrix, IdentityRotationGivesAPureTranslation) {
  const dReal Position[4] = {1, 2, 3, 99};
  dMatrix3 R;
  dRSetIdentity(R);
  R[3] = R[7] = R[11] = 99;  // the fourth column is not read
  float Matrix[16];
  PoseToMatrix(Position, R, Matrix);
  const float Expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  for (int I = 0; I < 16; ++I) EXPECT_EQ(Matrix[I], Expected[I]) << I;
}

// Applies a column-major matrix to (X, Y, Z, W).
void Apply(const float M[16], const float In[4], float Out[4]) {
  for (int Row = 0; Row < 4; ++Row) {
    Out[Row] = 0;
    for (int Col = 0; Col < 4; ++Col) Out[Row] += M[4 * Col + Row] * In[Col];
  }
}

TEST(PoseToMatrix, QuarterTurnAboutYMapsXToMinusZAndZToX) {
  dMatrix3 R;
  dRFromAxisAndAngle(R, 0, 1, 0, M_PI / 2);
  EXPECT_NEAR(R[0], 0, 1e-12);
  EXPECT_NEAR(R[2], 1, 1e-12);
  EXPECT_NEAR(R[8], -1, 1e-12);
  EXPECT_NEAR(R[10], 0, 1e-12);
  EXPECT_NEAR(R[5], 1, 1e-12);
  const dReal Position[3] = {10, 20, 30};
  float Matrix[16];
  PoseToMatrix(Position, R, Matrix);
  const float Expected[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 20, 30, 1};
  for (int I = 0; I < 16; ++I) EXPECT_NEAR(Matrix[I], Expected[I], 1e-7) << I;

  float Out[4];
  const float LocalX[4] = {1, 0, 0, 0};
  Apply(Matrix, LocalX, Out);
  EXPECT_NEAR(Out[0], 0, 1e-7);
  EXPECT_NEAR(Out[2], -1, 1e-7);
  const float LocalZPoint[4] = {0, 0, 1, 1};
  Apply(Matrix, LocalZPoint, Out);
  EXPECT_NEAR(Out[0], 11, 1e-6);
  EXPECT_NEAR(Out[1], 20, 1e-6);
  EXPECT_NEAR(Out[2], 30, 1e-6);
  EXPECT_EQ(Out[3], 1);
}

}  // namespace

// Only a mesh with faces, and finite points within the bound on every axis,
// may become a collision surface; the message names the file and the bound.
TEST(CollisionSurface, NeedsFacesAndPointsWithinTheBound) {
  const auto CubeWith = [](int Point, int Axis, float Value) {
    TMesh Mesh = Cube();
    float* Axes[3] = {&Mesh.Points[size_t(Point)].X, &Mesh.Points[size_t(Point)].Y,
                      &Mesh.Points[size_t(Point)].Z};
    *Axes[Axis] = Value;
    return Mesh;
  };
  TMesh AtTheBound = Cube();
  AtTheBound.Scale(MaxSurfaceCoordinate);
  TMesh Overflowing = CubeWith(5, 0, 3.5e37f);
  Overflowing.Scale(10);  // beyond the largest single: infinite
  TMesh PointsOnly = Cube();
  PointsOnly.Faces.clear();
  PointsOnly.FaceCount = 0;
  const std::string Bound = ", beyond \u00b1100000, the bound of a collision surface on every axis";
  const std::string NoFaces = "a collision surface needs at least one face, and it has none";
  const struct {
    const char* What;
    TMesh Mesh;
    std::string Problem;  // empty: fit
  } Cases[] = {
      {"a cube", Cube(), ""},
      {"a cube reaching the bound", AtTheBound, ""},
      {"just past the bound", CubeWith(3, 0, std::nextafter(100000.0f, 1e6f)),
       "point 3 has X = 100000.01" + Bound},
      {"far below", CubeWith(0, 1, -1e15f), "point 0 has Y = -1e+15" + Bound},
      {"the largest single", CubeWith(7, 2, 3.4028235e38f), "point 7 has Z = 3.4028235e+38" + Bound},
      {"infinite once scaled", Overflowing, "point 5 has X = inf" + Bound},
      {"not a number", CubeWith(2, 2, std::nanf("")), "point 2 has Z = nan" + Bound},
      {"points but no faces", PointsOnly, NoFaces},
      {"nothing at all", TMesh(), NoFaces},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    EXPECT_EQ(SurfaceProblem(Case.Mesh), Case.Problem);
    EXPECT_EQ(ErrorOf([&] { CheckCollisionSurface(Case.Mesh, "obj/road.mesh"); }),
              Case.Problem.empty() ? "" : "obj/road.mesh: " + Case.Problem);
  }
}

// A sphere whose centre lies on the plane of a large triangle: ODE's test
// can give that contact a depth that is not a number, and a world stepped
// with it fails on the ball's rotation. Only finite contacts are kept.
TEST_F(OdeSpace, OnlyFiniteContactsAreKept) {
  TMesh Triangle;
  Triangle.Points = {Point(120, 5, -500), Point(-500, 10, 500), Point(500, 0, 500)};
  Triangle.Faces = {Face(0, 2, 1)};
  Triangle.PointCount = 3;
  Triangle.FaceCount = 1;
  const dGeomID Surface = Build(Triangle).Geom;
  dGeomSetPosition(Surface, -80, 0, 20);

  const dWorldID World = dWorldCreate();
  dWorldSetGravity(World, 0, -1, 0);
  const dBodyID Ball = dBodyCreate(World);
  dMass Mass;
  dMassSetSphereTotal(&Mass, 1, 3);
  dBodySetMass(Ball, &Mass);
  const dGeomID BallGeom = dCreateSphere(Space, 3);
  dGeomSetBody(BallGeom, Ball);
  dBodySetPosition(Ball, -20, 5, 20);
  const dJointGroupID Group = dJointGroupCreate(0);

  for (int Step = 0; Step < 20; ++Step) {
    dContact Contacts[8];
    const int Found = dCollide(BallGeom, Surface, 8, &Contacts[0].geom, sizeof(dContact));
    const int Kept = KeepFiniteContacts(Contacts, Found);
    ASSERT_LE(Kept, Found);
    for (int I = 0; I < Kept; ++I) {
      const dContactGeom& G = Contacts[I].geom;
      for (dReal V : {G.pos[0], G.pos[1], G.pos[2], G.normal[0], G.normal[1], G.normal[2], G.depth})
        ASSERT_TRUE(std::isfinite(V)) << "step " << Step << " contact " << I;
      Contacts[I].surface.mode = dContactSoftERP | dContactSoftCFM;
      Contacts[I].surface.mu = 0.9;
      Contacts[I].surface.soft_erp = 0.5;
      Contacts[I].surface.soft_cfm = 0.3;
      dJointAttach(dJointCreateContact(World, Group, &Contacts[I]), Ball, nullptr);
    }
    dWorldStep(World, 0.05);
    dJointGroupEmpty(Group);
  }
  const dReal* P = dBodyGetPosition(Ball);
  EXPECT_TRUE(std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]));
  dJointGroupDestroy(Group);
  dWorldDestroy(World);
}

TEST(FiniteContacts, NonFiniteOnesAreDroppedAndTheRestKeepTheirOrder) {
  dContact Contacts[5]{};
  for (int I = 0; I < 5; ++I) Contacts[I].geom.depth = I;
  Contacts[1].geom.depth = std::nan("");
  Contacts[3].geom.normal[2] = INFINITY;
  ASSERT_EQ(KeepFiniteContacts(Contacts, 5), 3);
  EXPECT_EQ(Contacts[0].geom.depth, 0);
  EXPECT_EQ(Contacts[1].geom.depth, 2);
  EXPECT_EQ(Contacts[2].geom.depth, 4);
  EXPECT_EQ(KeepFiniteContacts(Contacts, 0), 0);
}
