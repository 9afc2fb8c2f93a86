#include "tools/mediagen/meshes.h"

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

const double Pi = 3.14159265358979323846;

struct V3 {
  double X, Y, Z;
};
V3 operator+(V3 A, V3 B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
V3 operator-(V3 A, V3 B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
V3 operator*(V3 A, double K) { return {A.X * K, A.Y * K, A.Z * K}; }
double Dot(V3 A, V3 B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
V3 Cross(V3 A, V3 B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
double Length(V3 A) { return std::sqrt(Dot(A, A)); }
V3 Normalize(V3 A) {
  const double L = Length(A);
  return L > 0 ? A * (1 / L) : A;
}

struct UV {
  double U, V;
};

// Worked out in double precision; stored in the mesh as it is finished.
struct GenVertex {
  double X, Y, Z;
  double NX, NY, NZ;
  double U, V;
};

struct GenFace {
  int A, B, C;
  double AU, AV, BU, BV, CU, CV;
};

struct GenMesh {
  std::string Name;
  std::vector<GenVertex> Points;
  std::vector<GenFace> Faces;
};

// A real as the mesh file holds it, six significant digits and 0 for what
// is smaller than 5e-7, so that the mesh built and the mesh read back from
// its file hold the same singles.
float Stored(double X) {
  if (std::fabs(X) < 5e-7) return 0;
  char Buffer[32];
  const auto Written = std::to_chars(Buffer, Buffer + sizeof Buffer, X, std::chars_format::general, 6);
  double Rounded = 0;
  std::from_chars(Buffer, Written.ptr, Rounded);
  return float(Rounded);
}

// Collects triangles, shares vertices of one smoothing group and averages
// their normals, and stores every triangle clockwise seen from its front.
class Builder {
 public:
  explicit Builder(const std::string& Name) { Mesh.Name = Name; }

  // A triangle whose front faces Front (the corners may come in any order).
  void Tri(V3 A, V3 B, V3 C, UV TA, UV TB, UV TC, V3 Front, int Group) {
    V3 N = Cross(B - A, C - A);
    if (Length(N) < 1e-12) return;
    if (Dot(N, Front) < 0) {
      std::swap(B, C);
      std::swap(TB, TC);
      N = N * -1;
    }
    // N is counter-clockwise; store the corners the other way round.
    const int IA = Vertex(A, Group, TA, N);
    const int IB = Vertex(C, Group, TC, N);
    const int IC = Vertex(B, Group, TB, N);
    Mesh.Faces.push_back({IA, IB, IC, TA.U, TA.V, TC.U, TC.V, TB.U, TB.V});
  }

  // A quad of corners in order round its edge.
  void Quad(V3 A, V3 B, V3 C, V3 D, UV TA, UV TB, UV TC, UV TD, V3 Front, int Group) {
    Tri(A, B, C, TA, TB, TC, Front, Group);
    Tri(A, C, D, TA, TC, TD, Front, Group);
  }

  TMesh Finish() {
    TMesh Out;
    Out.Name = Mesh.Name;
    Out.SetPointCount(int32_t(Mesh.Points.size()));
    Out.SetFaceCount(int32_t(Mesh.Faces.size()));
    for (size_t I = 0; I < Mesh.Points.size(); ++I) {
      const GenVertex& P = Mesh.Points[I];
      const V3 N = Normalize({P.NX, P.NY, P.NZ});
      Out.Points[I] = {Stored(P.X), Stored(P.Y), Stored(P.Z), Stored(N.X),
                       Stored(N.Y), Stored(N.Z), Stored(P.U), Stored(P.V)};
    }
    for (size_t J = 0; J < Mesh.Faces.size(); ++J) {
      const GenFace& F = Mesh.Faces[J];
      TFace& Face = Out.Faces[J];
      Face.A = F.A;
      Face.B = F.B;
      Face.C = F.C;
      Face.AU = Stored(F.AU);
      Face.AV = Stored(F.AV);
      Face.BU = Stored(F.BU);
      Face.BV = Stored(F.BV);
      Face.CU = Stored(F.CU);
      Face.CV = Stored(F.CV);
    }
    return Out;
  }

 private:
  int Vertex(V3 P, int Group, UV T, V3 AreaNormal) {
    const auto Key = std::make_tuple(std::lround(P.X * 1e5), std::lround(P.Y * 1e5),
                                     std::lround(P.Z * 1e5), Group);
    auto It = Index.find(Key);
    int I;
    if (It == Index.end()) {
      I = int(Mesh.Points.size());
      Index[Key] = I;
      Mesh.Points.push_back({P.X, P.Y, P.Z, 0, 0, 0, T.U, T.V});
    } else {
      I = It->second;
    }
    GenVertex& V = Mesh.Points[size_t(I)];
    V.NX += AreaNormal.X;
    V.NY += AreaNormal.Y;
    V.NZ += AreaNormal.Z;
    return I;
  }

  GenMesh Mesh;
  std::map<std::tuple<long, long, long, int>, int> Index;
};


// ---------------------------------------------------------------- chassis

// Car texture layout (u right, v down):
//   v 0 .. 0.5      side panel, u along the body, v down the side
//   u 0 .. 0.5,  v 0.5 .. 1    top: hood, roof and boot seen from above
//   u 0.5 .. 0.75, v 0.5 .. 0.75  side windows
//   u 0.75 .. 1,  v 0.5 .. 0.75   windscreen and rear window
//   u 0.5 .. 0.75, v 0.75 .. 1    front face;  u 0.75 .. 1: rear face
struct Station {
  double Z, Bottom, Belt, Top, HalfWidth, RoofHalfWidth;
};

const Station Stations[] = {
    {-2.50, -0.28, -0.04, 0.00, 0.93, 0.86}, {-2.38, -0.44, 0.07, 0.11, 0.98, 0.91},
    {-1.90, -0.50, 0.11, 0.15, 1.00, 0.93}, {-1.55, -0.50, 0.12, 0.16, 1.00, 0.93},
    {-1.00, -0.50, 0.12, 0.47, 1.00, 0.74}, {-0.40, -0.50, 0.12, 0.50, 1.00, 0.76},
    {0.25, -0.50, 0.12, 0.49, 1.00, 0.75},  {1.00, -0.50, 0.10, 0.14, 1.00, 0.93},
    {1.70, -0.48, 0.05, 0.09, 0.99, 0.92},  {2.25, -0.44, -0.02, 0.02, 0.97, 0.90},
    {2.50, -0.30, -0.12, -0.09, 0.90, 0.83},
};
const int StationCount = int(sizeof(Stations) / sizeof(Stations[0]));
const int CabinFirst = 4, CabinLast = 6;  // stations carrying the roof

// The ring of one station, round from the bottom left, counter-clockwise
// seen from the front of the car.
std::vector<V3> Ring(const Station& S) {
  const double C = 0.12;  // chamfer of the lower edges
  return {{-S.HalfWidth + C, S.Bottom, S.Z}, {-S.HalfWidth, S.Bottom + C, S.Z},
          {-S.HalfWidth, S.Belt, S.Z},       {-S.RoofHalfWidth, S.Top, S.Z},
          {S.RoofHalfWidth, S.Top, S.Z},     {S.HalfWidth, S.Belt, S.Z},
          {S.HalfWidth, S.Bottom + C, S.Z},  {S.HalfWidth - C, S.Bottom, S.Z}};
}

UV SideUV(V3 P) {
  const double U = P.X > 0 ? (2.5 - P.Z) / 5 : (P.Z + 2.5) / 5;
  return {U, (0.5 - P.Y) * 0.5};
}
UV TopUV(V3 P) { return {(1 - P.X) / 4, 0.5 + (2.5 - P.Z) / 10}; }
UV SideWindowUV(V3 P) {
  const double T = (P.Z - Stations[CabinFirst].Z) / (Stations[CabinLast].Z - Stations[CabinFirst].Z);
  const double U = P.X > 0 ? 1 - T : T;
  return {0.5 + 0.25 * U, 0.5 + 0.25 * (0.5 - P.Y) / 0.4};
}
UV ScreenUV(V3 P, double YLow, double YHigh, bool Front) {
  const double U = Front ? (1 + P.X) / 2 : (1 - P.X) / 2;
  return {0.75 + 0.25 * U, 0.5 + 0.25 * (YHigh - P.Y) / (YHigh - YLow)};
}
UV EndUV(V3 P, bool Front) {
  const double U = Front ? (1 + P.X) / 2 : (1 - P.X) / 2;
  return {(Front ? 0.5 : 0.75) + 0.25 * U, 0.75 + 0.25 * (0.5 - P.Y)};
}

}  // namespace

TMesh MakeChassis() {
  Builder B("chassis");
  for (int I = 0; I + 1 < StationCount; ++I) {
    const std::vector<V3> R0 = Ring(Stations[I]), R1 = Ring(Stations[I + 1]);
    const bool Cabin = I >= CabinFirst && I + 1 <= CabinLast;
    const bool RearScreen = I + 1 == CabinFirst, Windscreen = I == CabinLast;
    for (int K = 0; K < 8; ++K) {
      const int L = (K + 1) % 8;
      V3 P[4] = {R0[size_t(K)], R0[size_t(L)], R1[size_t(L)], R1[size_t(K)]};
      const V3 Mid = (P[0] + P[1] + P[2] + P[3]) * 0.25;
      V3 Out = Cross(P[1] - P[0], P[3] - P[0]);
      if (Dot(Out, {Mid.X, Mid.Y, 0}) < 0) Out = Out * -1;
      UV T[4];
      int Group = K;
      if ((K == 2 || K == 4) && Cabin) {  // side windows
        for (int J = 0; J < 4; ++J) T[J] = SideWindowUV(P[J]);
        Group = 20 + K;
      } else if (K == 3 && (RearScreen || Windscreen)) {
        const double Low = RearScreen ? Stations[I].Top : Stations[I + 1].Top;
        const double High = RearScreen ? Stations[I + 1].Top : Stations[I].Top;
        for (int J = 0; J < 4; ++J) T[J] = ScreenUV(P[J], Low, High, Windscreen);
        Group = 30;
      } else if (K == 7) {  // underside: dark, as the window glass
        for (int J = 0; J < 4; ++J) T[J] = {0.74, 0.74};
      } else if (K == 3 || ((K == 2 || K == 4) && std::fabs(Out.Y) > std::fabs(Out.X))) {
        for (int J = 0; J < 4; ++J) T[J] = TopUV(P[J]);
        if (RearScreen || Windscreen || Cabin) Group = 10 + K;
      } else {
        for (int J = 0; J < 4; ++J) T[J] = SideUV(P[J]);
        if (K == 2 || K == 4) Group = 40 + K + (I < CabinFirst ? 0 : I < CabinLast ? 5 : 10);
      }
      B.Quad(P[0], P[1], P[2], P[3], T[0], T[1], T[2], T[3], Out, Group);
    }
  }
  // End caps: fans round the centre of the first and the last ring.
  for (int End = 0; End < 2; ++End) {
    const bool Front = End == 1;
    const Station& S = Stations[Front ? StationCount - 1 : 0];
    const std::vector<V3> R = Ring(S);
    const V3 Centre = {0, (S.Bottom + S.Top) / 2, S.Z};
    const V3 Out = {0, 0, Front ? 1.0 : -1.0};
    for (int K = 0; K < 8; ++K) {
      const V3 A = R[size_t(K)], C = R[size_t((K + 1) % 8)];
      B.Tri(Centre, A, C, EndUV(Centre, Front), EndUV(A, Front), EndUV(C, Front), Out,
            50 + End);
    }
  }
  return B.Finish();
}

// ---------------------------------------------------------------- wheel

// Picture layout: the left half is the side of the wheel seen face on, the
// right half a strip of tread that repeats round the tyre.
TMesh MakeWheel() {
  Builder B("ruota");
  const int Segments = 16;
  // Half profile (radius, height) from the hub out to the tread.
  const double Hub[2] = {0, 0.33};
  const double Rim[2] = {0.62, 0.31};
  const double Wall[2] = {0.92, 0.4};
  const double Shoulder[2] = {1.0, 0.27};
  auto At = [](const double* Q, double A, double Side) {
    return V3{Q[0] * std::cos(A), Q[1] * Side, Q[0] * std::sin(A)};
  };
  auto Face = [](V3 P, double Side) {
    // Seen from outside each face the picture reads the same way.
    return UV{0.25 + 0.24 * P.X * Side, 0.5 + 0.48 * P.Z};
  };
  for (int I = 0; I < Segments; ++I) {
    const double A0 = 2 * Pi * I / Segments, A1 = 2 * Pi * (I + 1) / Segments;
    for (int SideIndex = 0; SideIndex < 2; ++SideIndex) {
      const double Side = SideIndex == 0 ? 1 : -1;
      const V3 Up = {0, Side, 0};
      const V3 H = At(Hub, A0, Side), R0 = At(Rim, A0, Side), R1 = At(Rim, A1, Side);
      B.Tri(H, R0, R1, Face(H, Side), Face(R0, Side), Face(R1, Side), Up, 1 + SideIndex);
      const V3 W0 = At(Wall, A0, Side), W1 = At(Wall, A1, Side);
      const V3 Mid = {std::cos((A0 + A1) / 2), 0, std::sin((A0 + A1) / 2)};
      B.Quad(R0, W0, W1, R1, Face(R0, Side), Face(W0, Side), Face(W1, Side), Face(R1, Side),
             Up, 3 + SideIndex);
      const V3 S0 = At(Shoulder, A0, Side), S1 = At(Shoulder, A1, Side);
      const UV T0 = {Side > 0 ? 0.5 : 1.0, 4.0 * I / Segments};
      const UV T1 = {T0.U, 4.0 * (I + 1) / Segments};
      const UV Q0 = {Side > 0 ? 0.56 : 0.94, T0.V}, Q1 = {Q0.U, T1.V};
      B.Quad(W0, S0, S1, W1, T0, Q0, Q1, T1, Up + Mid, 5);
      if (SideIndex == 0) {
        const V3 E0 = At(Shoulder, A0, -1), E1 = At(Shoulder, A1, -1);
        const UV F0 = {0.94, T0.V}, F1 = {0.94, T1.V};
        B.Quad(S0, E0, E1, S1, Q0, F0, F1, Q1, Mid, 5);
      }
    }
  }
  return B.Finish();
}

// ---------------------------------------------------------------- obstacle

// Two smooth humps across a slab of unit size, base at y = 0.
TMesh MakeObstacle() {
  Builder B("test");
  const int N = 24;
  auto Height = [](double Z) {
    const double H = 0.085;
    const double A = std::fabs(Z + 0.24) < 0.22 ? std::cos(Pi * (Z + 0.24) / 0.44) : 0;
    const double C = std::fabs(Z - 0.24) < 0.22 ? std::cos(Pi * (Z - 0.24) / 0.44) : 0;
    return H * (A * A + C * C);
  };
  for (int I = 0; I < N; ++I) {
    const double Z0 = -0.5 + double(I) / N, Z1 = -0.5 + double(I + 1) / N;
    const double Y0 = Height(Z0), Y1 = Height(Z1);
    const V3 Up = {0, 1, 0};
    B.Quad({-0.5, Y0, Z0}, {0.5, Y0, Z0}, {0.5, Y1, Z1}, {-0.5, Y1, Z1}, {0, Z0 + 0.5},
           {1, Z0 + 0.5}, {1, Z1 + 0.5}, {0, Z1 + 0.5}, Up, 0);
    for (int Side = -1; Side <= 1; Side += 2) {
      const double X = 0.5 * Side;
      B.Quad({X, 0, Z0}, {X, Y0, Z0}, {X, Y1, Z1}, {X, 0, Z1}, {Z0 + 0.5, 1},
             {Z0 + 0.5, 1 - Y0 * 2}, {Z1 + 0.5, 1 - Y1 * 2}, {Z1 + 0.5, 1}, {double(Side), 0, 0},
             Side + 2);
    }
  }
  return B.Finish();
}

// ---------------------------------------------------------------- road

// 40 long along Z, its base at y = -1 (the ground, as the scene places it).
// Pieces laid end to end make one road: a channel whose flat bottom, the
// deck, has the same height and no slope at both ends and swells gently
// between them. Banks rise from the deck's edges, so that a car drifting
// aside climbs one and is turned back; behind them a slope leads down to a
// verge just above the ground on either side. A wedge at each end leads up
// from the ground onto the channel; between two pieces it lies hidden under
// the neighbour.
//
// Picture layout, u across (mirrored about 0.5), v along, one picture every
// 10 units: grass up to u 5/32, the bank's kerb band up to 1/4, the deck's
// asphalt from 1/4 to 3/4.
TMesh MakeRoad() {
  Builder B("road");
  const int Rows = 6;
  const double Half = 20, Base = -1, Lead = 4, Repeat = 10;
  const double Joint = Base + 0.3, Swell = 0.3;
  const double Flat = 4;          // half width of the deck
  const double BankWidth = 3;     // across each bank
  const double BankHeight = 1.2;  // of a bank's top above the deck
  const double Back = 3;          // across the slope behind a bank
  const double Verge = 18;        // from the centre line to a verge's outer edge
  const double VergeLift = 0.05;  // keeps the verges clear of the drawn floor
  auto Height = [&](double Z) {
    const double T = (Z + Half) / (2 * Half);  // 0 .. 1 along the piece
    return Joint + Swell * 0.5 * (1 - std::cos(2 * Pi * T));
  };
  // One side of the cross-section outwards from the deck's edge: x, height
  // above the deck (or, from the bank's back, above the base) and u. The
  // bank curves up, a quarter of its height over its first half, so that a
  // wheel meets it gently and is pushed back the harder the further it goes.
  struct Point {
    double X, Rise;
    bool OnBase;
    double U;
  };
  const double Grass = 5.0 / 32, Kerb = 0.25;
  const Point Side[] = {{Flat, 0, false, Kerb},
                        {Flat + BankWidth / 2, BankHeight / 4, false, (Kerb + Grass) / 2},
                        {Flat + BankWidth, BankHeight, false, Grass},
                        {Flat + BankWidth + Back, VergeLift, true, Grass * 0.8}};
  const int Points = int(sizeof(Side) / sizeof(Side[0]));
  auto At = [&](const Point& P, int Sign, double Z, double Deck) {
    return V3{P.X * Sign, (P.OnBase ? Base : Deck) + P.Rise, Z};
  };
  auto Map = [](double U, int Sign, double V) { return UV{Sign > 0 ? U : 1 - U, V}; };
  for (int I = 0; I < Rows; ++I) {
    const double Z0 = -Half + 2 * Half * I / Rows, Z1 = -Half + 2 * Half * (I + 1) / Rows;
    const double Y0 = Height(Z0), Y1 = Height(Z1);
    const double V0 = (Z0 + Half) / Repeat, V1 = (Z1 + Half) / Repeat;
    // Each half of the deck is split along the diagonal that mirrors the
    // other's, and the diagonals turn the other way from one row to the
    // next: the wheels on both sides meet alike triangles, so the contacts
    // push a car running straight no more to one side than the other.
    for (int Sign = -1; Sign <= 1; Sign += 2) {
      const double X = Flat * Sign, U = Sign > 0 ? Kerb : 1 - Kerb;
      const V3 Corner[4] = {{0, Y0, Z0}, {X, Y0, Z0}, {X, Y1, Z1}, {0, Y1, Z1}};
      const UV Corners[4] = {{0.5, V0}, {U, V0}, {U, V1}, {0.5, V1}};
      const int K = I % 2;
      B.Quad(Corner[K], Corner[K + 1], Corner[K + 2], Corner[(K + 3) % 4], Corners[K],
             Corners[K + 1], Corners[K + 2], Corners[(K + 3) % 4], {0, 1, 0}, 0);
    }
    // The banks and the slopes behind them, each strip smooth on its own.
    for (int Sign = -1; Sign <= 1; Sign += 2)
      for (int K = 0; K + 1 < Points; ++K) {
        const Point &P = Side[K], &Q = Side[K + 1];
        const V3 A = At(P, Sign, Z0, Y0), Bq = At(Q, Sign, Z0, Y0);
        const V3 Front = Cross(V3{0, 0, 1}, Bq - A) * double(Sign);
        B.Quad(A, Bq, At(Q, Sign, Z1, Y1), At(P, Sign, Z1, Y1), Map(P.U, Sign, V0),
               Map(Q.U, Sign, V0), Map(Q.U, Sign, V1), Map(P.U, Sign, V1), Front,
               K < 2 ? Sign + 2 : Sign + 8);
      }
  }
  // The verges, flat, in one piece along each side.
  for (int Sign = -1; Sign <= 1; Sign += 2) {
    const double XI = Side[Points - 1].X * Sign, XO = Verge * Sign, Y = Base + VergeLift;
    const double UI = Side[Points - 1].U;
    B.Quad({XI, Y, -Half}, {XO, Y, -Half}, {XO, Y, Half}, {XI, Y, Half}, Map(UI, Sign, 0),
           Map(0, Sign, 0), Map(0, Sign, 2 * Half / Repeat), Map(UI, Sign, 2 * Half / Repeat),
           {0, 1, 0}, Sign + 14);
  }
  // The wedges, sloping down from the cross-section at each end of the
  // channel to the ground.
  for (int End = -1; End <= 1; End += 2) {
    const double ZD = Half * End, ZG = (Half + Lead) * End;
    const double VD = End > 0 ? 2 * Half / Repeat : 0;
    const double VG = VD + End * Lead / Repeat;
    const V3 Front = {0, Lead, (Joint - Base) * End};
    B.Quad({-Flat, Joint, ZD}, {Flat, Joint, ZD}, {Flat, Base, ZG}, {-Flat, Base, ZG},
           {1 - Kerb, VD}, {Kerb, VD}, {Kerb, VG}, {1 - Kerb, VG}, Front, 11 + End);
    for (int Sign = -1; Sign <= 1; Sign += 2)
      for (int K = 0; K + 1 < Points; ++K) {
        const Point &P = Side[K], &Q = Side[K + 1];
        const V3 A = At(P, Sign, ZD, Joint), Bq = At(Q, Sign, ZD, Joint);
        B.Quad(A, Bq, {Q.X * Sign, Base, ZG}, {P.X * Sign, Base, ZG}, Map(P.U, Sign, VD),
               Map(Q.U, Sign, VD), Map(Q.U, Sign, VG), Map(P.U, Sign, VG), Front, 11 + End);
      }
  }
  return B.Finish();
}

// ---------------------------------------------------------------- loop

namespace {

struct TrackSample {
  V3 Centre, Up, Across;
  double S;
  // Of each side, -X (or the first) and +X: from the centre line to the
  // floor's edge, where a wall or a bank's top stands; the rise of that
  // edge; the width of the flat middle.
  double HalfWidth[2], Dish[2], Flat[2];
  double Wall[2];    // height of the walls above the floor's edges
  double Out[2];     // of the entry: from the centre line to the outer foot of each bank
};

// 0 up to T = 0, rising smoothly, with no slope at either end, to 1 from T = 1.
double Ease(double T) { return 0.5 * (1 - std::cos(Pi * std::min(std::max(T, 0.0), 1.0))); }

// The centre line of the floor sampled along its length. Heading angle
// Theta climbs from 0 to 2 pi; the curvature ramps in and out linearly.
// The sideways drift follows dx/ds = K sin(Theta / 2), so the car needs a
// lateral acceleration of K/2 cos(Theta / 2) kappa per unit of squared
// floor speed. The track is banked so that the normal force supplies it:
// tan(bank) = lateral / normal acceleration, the normal one being the
// centripetal one of the car's centre (CarHeight inside the floor) plus
// the part of gravity that presses it onto the floor, at the speed left
// after climbing.
std::vector<TrackSample> LoopTrack(const LoopParams& P) {
  const double Kappa = 1 / P.Radius;
  const double RampAngle = Kappa * P.RampLength / 2;
  const double Arc = (2 * Pi - 2 * RampAngle) / Kappa;
  const double Curve = 2 * P.RampLength + Arc;
  auto Curvature = [&](double S) {
    if (S < 0 || S > Curve) return 0.0;
    if (S < P.RampLength) return Kappa * S / P.RampLength;
    if (S > Curve - P.RampLength) return Kappa * (Curve - S) / P.RampLength;
    return Kappa;
  };
  // Integrate finely once to find the drift factor K.
  const int Fine = 20000;
  const double Ds = Curve / Fine;
  double Theta = 0, SinSum = 0;
  for (int I = 0; I < Fine; ++I) {
    const double Th = Theta + Curvature((I + 0.5) * Ds) * Ds / 2;
    SinSum += std::sin(Th / 2) * Ds;
    Theta += Curvature((I + 0.5) * Ds) * Ds;
  }
  const double K = P.Shift / SinSum;

  // Sample points: the straights coarsely, the curve finely.
  std::vector<double> Marks;
  const double Start = -P.EntryLength, End = Curve + P.ExitLength;
  Marks.push_back(Start);
  Marks.push_back(Start + P.LiftLength);
  // The entry every few units, for the shape of its banks.
  const int EntrySteps = int(std::ceil((P.EntryLength - P.LiftLength) / P.EntryStep));
  for (int I = 1; I < EntrySteps; ++I)
    Marks.push_back(Start + P.LiftLength + (P.EntryLength - P.LiftLength) * I / EntrySteps);
  const int CurveSteps = 48;
  for (int I = 0; I <= CurveSteps; ++I) Marks.push_back(Curve * I / CurveSteps);
  const int ExitSteps = 4;
  for (int I = 1; I <= ExitSteps; ++I)
    Marks.push_back(Curve + (P.ExitLength - P.LiftLength) * I / ExitSteps);
  Marks.push_back(End);

  std::vector<TrackSample> Out;
  V3 C = {0, 0, 0};
  Theta = 0;
  double S = Start;
  size_t Next = 0;
  const double Step = 0.001;
  while (Next < Marks.size()) {
    const double Target = Marks[Next];
    while (S < Target - 1e-9) {
      const double H = std::min(Step, Target - S);
      const double Th = Theta + Curvature(S + H / 2) * H / 2;
      const double Dx = S + H / 2 > 0 && S + H / 2 < Curve ? K * std::sin(Th / 2) : 0;
      C = C + V3{Dx, std::sin(Th), std::cos(Th)} * H;
      Theta += Curvature(S + H / 2) * H;
      S += H;
    }
    const double Dx = S > 0 && S < Curve ? K * std::sin(Theta / 2) : 0;
    const V3 T = Normalize({Dx, std::sin(Theta), std::cos(Theta)});
    V3 W0 = V3{1, 0, 0} - T * T.X;
    W0 = Normalize(W0);
    const V3 U0 = Cross(T, W0);
    double Bank = 0;
    if (S > 0 && S < Curve) {
      const double Ka = Curvature(S), Inner = 1 - P.CarHeight * Ka;
      const double Height = C.Y + P.CarHeight * std::cos(Theta) - P.CarHeight;
      const double V2 = std::max(P.DesignSpeed * P.DesignSpeed - 2 * P.Gravity * Height, 1.0);
      const double Lateral = K / 2 * std::cos(Theta / 2) * Ka / (Inner * Inner);
      const double Normal = Ka / Inner + P.Gravity * std::cos(Theta) / V2;
      Bank = std::atan(P.BankScale * Lateral / std::max(Normal, 0.02));
    }
    const V3 Up = U0 * std::cos(Bank) + W0 * std::sin(Bank);
    const V3 Across = W0 * std::cos(Bank) - U0 * std::sin(Bank);
    // Straights sit a little above the ground; the wedges take them down.
    double Lift = P.Lift;
    if (S < Start + P.LiftLength) Lift = P.Lift * (S - Start) / P.LiftLength;
    if (S > End - P.LiftLength) Lift = P.Lift * (End - S) / P.LiftLength;
    // Along the entry the banks rise from the ground at the mouth and the
    // flat between them narrows to the loop's; before the curve the banks
    // give way to the floor's dish and its walls. The exit's dish flattens
    // out at its far end, so a wheel meets no step where the floor ends.
    const double FromMouth = S - Start;
    const double Walls = Ease((S + P.WallLength) / P.WallLength);
    const double LoopFlat = P.DishStart * P.HalfWidth;
    TrackSample Sample;
    Sample.Centre = C + V3{0, Lift, 0};
    Sample.Up = Up;
    Sample.Across = Across;
    Sample.S = S;
    const double Low = Ease((S - P.LowFrom) / P.LowEase) * Ease((P.LowTo - S) / P.LowEase);
    Sample.Wall[0] = P.WallHeight + (P.LowWallMinus - P.WallHeight) * Low;
    Sample.Wall[1] = P.WallHeight;
    for (int K = 0; K < 2; ++K) {
      Sample.HalfWidth[K] = Sample.Out[K] = P.HalfWidth;
      Sample.Dish[K] = P.Dish * Ease((End - S) / P.ExitEase);
      Sample.Flat[K] = LoopFlat;
    }
    if (S < 0) {
      const double Flat[2] = {P.MouthFlatMinus, P.MouthFlatPlus};
      const double Top[2] = {P.TopMinus, P.TopPlus};
      const double Height[2] = {P.BankHeightMinus, P.BankHeightPlus};
      const double Outer[2] = {P.OutMinus, P.OutPlus};
      const double BankStart[2] = {P.BankStartMinus, P.BankStartPlus};
      const double FunnelLength[2] = {P.FunnelLengthMinus, P.FunnelLengthPlus};
      for (int K = 0; K < 2; ++K) {
        const double Narrowing = Ease(FromMouth / FunnelLength[K]);
        Sample.Flat[K] = Flat[K] + (LoopFlat - Flat[K]) * Narrowing;
        Sample.HalfWidth[K] = Top[K] + (P.HalfWidth - Top[K]) * Narrowing;
        Sample.Dish[K] = Height[K] * Ease(FromMouth / BankStart[K]) * (1 - Walls) + P.Dish * Walls;
        Sample.Out[K] = Sample.HalfWidth[K] + (Outer[K] - Top[K]) * (1 - Walls);
      }
      // A side flares out at the mouth and closes in quicker than the
      // funnel: a car coming in from beyond the bank's top meets its inner
      // face, which turns it in, rather than its outer slope, which would
      // push it out; one heading out meets a face that closes in on it.
      const double FlareLength[2] = {P.FlareLengthMinus, P.FlareLengthPlus};
      const double FlareFlat[2] = {P.FlareFlatMinus, P.FlareFlatPlus};
      const double FlareTop[2] = {P.FlareTopMinus, P.FlareTopPlus};
      const double FlareOut[2] = {P.FlareOutMinus, P.FlareOutPlus};
      for (int K = 0; K < 2; ++K) {
        const double Flare = 1 - Ease(FromMouth / FlareLength[K]);
        Sample.Flat[K] += FlareFlat[K] * Flare;
        Sample.HalfWidth[K] += FlareTop[K] * Flare;
        Sample.Out[K] += FlareOut[K] * Flare;
      }
      for (int K = 0; K < 2; ++K) Sample.Wall[K] = P.WallHeight * Walls;
    }
    Out.push_back(Sample);
    ++Next;
  }
  // The entry begins on the line z = MouthZ, its centre at EntryX.
  const V3 Origin = Out.front().Centre - V3{P.EntryX, 0, P.MouthZ};
  for (TrackSample& T : Out) T.Centre = T.Centre - Origin;
  return Out;
}

}  // namespace

// Picture layout of the track: u across the floor (kerbs at both edges),
// v along the track, one picture every 8 units; walls and banks use the
// kerb band.
TMesh MakeLoop(const LoopParams& P) {
  Builder B("loop");
  const std::vector<TrackSample> T = LoopTrack(P);
  const double Thick = 0.25, Repeat = 8;
  const double Curve = T.back().S - P.ExitLength;
  // A point Across to one side of the centre line (negative: the other
  // side) and H above the floor's plane.
  auto At = [](const TrackSample& S, double Across, double H) {
    return S.Centre + S.Across * Across + S.Up * H;
  };
  // The floor at F across it (-1 at one wall, 1 at the other): flat in the
  // middle, curving up towards the walls, so that a car drifting aside,
  // pressed onto the floor, is pushed back before it reaches a wall. The
  // flat's edge lies at F = DishStart whatever its width, so the strips
  // follow it as it narrows along the entry.
  const double Knee = P.DishStart;
  auto Floor = [&](const TrackSample& S, double F) {
    const double G = std::fabs(F);
    const double Rise = std::max(G - Knee, 0.0) / (1 - Knee);
    const int K = F > 0;
    const double Across =
        G <= Knee ? G / Knee * S.Flat[K] : S.Flat[K] + Rise * (S.HalfWidth[K] - S.Flat[K]);
    return At(S, (F < 0 ? -1 : 1) * Across, S.Dish[K] * Rise * Rise);
  };
  for (size_t I = 0; I + 1 < T.size(); ++I) {
    const TrackSample& A = T[I];
    const TrackSample& N = T[I + 1];
    const double V0 = (A.S + P.EntryLength) / Repeat, V1 = (N.S + P.EntryLength) / Repeat;
    const V3 Front = A.Up + N.Up;
    // Across the floor: the flat middle, the curved edges in narrow strips.
    // Round the curve, slats with gaps between them instead; the straights
    // lie on the ground and keep a whole floor.
    const bool Slatted = A.S >= 0 && N.S <= Curve;
    std::vector<std::pair<double, double>> Strips;
    std::vector<double> Knees = {-Knee, Knee};
    for (int K = 1; K <= P.FloorStrips; ++K) {
      const double F = Knee + (1 - Knee) * K / P.FloorStrips;
      Knees.insert(Knees.begin(), -F);
      Knees.push_back(F);
    }
    if (Slatted) {
      // The slats are narrow: each lies flat from edge to edge, within a
      // hundredth of the floor's curve.
      const double Mid = (A.S + N.S) / 2;
      const int Slats = Mid > P.NearFrom && Mid < P.NearTo ? P.NearSlats : P.Slats;
      const double Pitch = 2.0 / Slats, Gap = P.SlatGap / P.HalfWidth;
      for (int K = 0; K < Slats; ++K)
        Strips.push_back({-1 + Pitch * K + (K > 0 ? Gap / 2 : 0),
                          -1 + Pitch * (K + 1) - (K + 1 < Slats ? Gap / 2 : 0)});
    } else {
      for (size_t K = 0; K + 1 < Knees.size(); ++K) Strips.push_back({Knees[K], Knees[K + 1]});
    }
    for (const auto& Strip : Strips) {
      const double F0 = Strip.first, F1 = Strip.second;
      const double U0 = (F0 + 1) / 2, U1 = (F1 + 1) / 2;
      if (P.MirrorMinusStrips && N.S <= 0 && F1 <= 0)
        B.Quad(Floor(A, F1), Floor(N, F1), Floor(N, F0), Floor(A, F0), {U1, V0}, {U1, V1},
               {U0, V1}, {U0, V0}, Front, 0);
      else
        B.Quad(Floor(A, F0), Floor(A, F1), Floor(N, F1), Floor(N, F0), {U0, V0}, {U1, V0},
               {U1, V1}, {U0, V1}, Front, 0);
    }
    for (int Side = -1; Side <= 1; Side += 2) {
      const V3 Inward = (A.Across + N.Across) * -double(Side);
      const double U0 = Side < 0 ? 0.0 : 0.94, U1 = Side < 0 ? 0.06 : 1.0;
      const int K = Side > 0;
      const double HA = A.Dish[K] + A.Wall[K], HN = N.Dish[K] + N.Wall[K];
      const double WA = Side * A.HalfWidth[K], WN = Side * N.HalfWidth[K];
      // Inner face of the wall: keeps the car on the floor round the loop.
      B.Quad(At(A, WA, A.Dish[K]), At(A, WA, HA), At(N, WN, HN), At(N, WN, N.Dish[K]), {U0, V0},
             {U1, V0}, {U1, V1}, {U0, V1}, Inward, 2 + Side);
      // The outer face, down to the floor's underside; along the entry it
      // slopes to the ground, so a car coming from outside drives over it.
      // Round the curve there is none: it would only hide the car.
      if (Slatted) continue;
      const double OA = A.S < 0 ? A.Out[K] + Thick * A.Wall[K] / P.WallHeight : A.HalfWidth[K] + Thick;
      const double ON = N.S < 0 ? N.Out[K] + Thick * N.Wall[K] / P.WallHeight : N.HalfWidth[K] + Thick;
      B.Quad(At(A, WA, HA), At(A, Side * OA, -Thick), At(N, Side * ON, -Thick), At(N, WN, HN),
             {U0, V0}, {U1, V0}, {U1, V1}, {U0, V1}, Front + Inward * -1.0, 5 + Side);
    }
  }
  // The -X verge, flat, in one piece along the entry from where its wedge
  // has lifted it clear of the ground to the curve; under the bank it lies
  // hidden below the floor. It takes the picture's plain grit between the
  // chevrons and the edge line.
  if (P.VergeMinus <= 0) return B.Finish();
  const double VergeFrom = P.MouthZ + P.LiftLength, VergeTo = P.MouthZ + P.EntryLength;
  const double XO = P.EntryX - P.VergeMinus, Y = P.VergeLift;
  const double VFrom = P.LiftLength / Repeat, VTo = P.EntryLength / Repeat;
  B.Quad({0, Y, VergeFrom}, {XO, Y, VergeFrom}, {XO, Y, VergeTo}, {0, Y, VergeTo}, {0.25, VFrom},
         {0.12, VFrom}, {0.12, VTo}, {0.25, VTo}, {0, 1, 0}, 8);
  return B.Finish();
}
