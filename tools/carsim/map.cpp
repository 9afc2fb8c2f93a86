#include "tools/carsim/map.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "car/kinds.h"
#include "drawing/openglunit.h"
#include "xml/convert.h"
#include "xml/wholefile.h"

namespace {

using TShape = TSceneMap::TShape;

// A map takes only a new file, an empty one or an earlier PNG; anything
// else is left as it is. Looked at before anything is drawn.
void CheckMapFile(const std::string& File) {
  const std::string Signature = "\x89PNG\r\n\x1a\n";
  const std::string Start = StartOfFile(File, Signature.size(), "Unable to write map \"" + File + "\": ");
  if (!Start.empty() && Start != Signature) throw TError("\"" + File + "\" is not a PNG picture; not overwritten");
}

cairo_status_t AddToPicture(void* Closure, const unsigned char* Data, unsigned int Length) {
  static_cast<std::string*>(Closure)->append(reinterpret_cast<const char*>(Data), Length);
  return CAIRO_STATUS_SUCCESS;
}

struct TStyle {
  double R, G, B;
  const char* Name;  // in the legend
};

TStyle StyleOf(TThingKind Kind) {
  const TMapLook& Look = KindOf(Kind).Map;
  return {Look.R, Look.G, Look.B, Look.Legend};
}

const TStyle PathStyle{0.90, 0.10, 0.10, "path"};

// The kinds from the lowest layer up, so that things on the track or the
// floor stay visible.
std::vector<TThingKind> KindsByLayer() {
  std::vector<TThingKind> Kinds;
  for (int K = 0; K < ThingKindCount; ++K) Kinds.push_back(TThingKind(K));
  std::stable_sort(Kinds.begin(), Kinds.end(), [](TThingKind A, TThingKind B) {
    return KindOf(A).Map.Layer < KindOf(B).Map.Layer;
  });
  return Kinds;
}

// Convex hull of points, counter-clockwise (monotone chain).
std::vector<TMapPoint> Hull(std::vector<TMapPoint> P) {
  // Both passes below rely on this order. It also makes equal points neighbours, so that the cross
  // product test drops the repeats.
  std::sort(P.begin(), P.end(), [](const TMapPoint& A, const TMapPoint& B) {
    return A.X < B.X || (A.X == B.X && A.Z < B.Z);
  });
  // Too few points for an area: they come back sorted, with no winding.
  if (P.size() < 3) return P;
  auto Cross = [](const TMapPoint& O, const TMapPoint& A, const TMapPoint& B) {
    return (A.X - O.X) * (B.Z - O.Z) - (A.Z - O.Z) * (B.X - O.X);
  };
  std::vector<TMapPoint> H(2 * P.size());
  size_t K = 0;
  // First chain, left to right. A zero cross product also pops, so points on a straight edge
  // vanish: of (0,0), (1,0), (2,0) the middle one goes.
  for (size_t I = 0; I < P.size(); ++I) {
    while (K >= 2 && Cross(H[K - 2], H[K - 1], P[I]) <= 0) --K;
    H[K++] = P[I];
  }
  // Second chain, right to left, starting at the last point but one because the last is already in
  // H. T keeps the pops from reaching into the first chain.
  for (size_t I = P.size() - 1, T = K + 1; I-- > 0;) {
    while (K >= T && Cross(H[K - 2], H[K - 1], P[I]) <= 0) --K;
    H[K++] = P[I];
  }
  // The second chain ends on the point the first began with, so that repeat is cut off.
  H.resize(K - 1);
  return H;
}

// The outline of a box geom seen from above.
TShape BoxShape(TThingKind Kind, dGeomID Box) {
  dVector3 L;
  dGeomBoxGetLengths(Box, L);
  const dReal* P = dGeomGetPosition(Box);
  const dReal* R = dGeomGetRotation(Box);
  std::vector<TMapPoint> Corners;
  for (int C = 0; C < 8; ++C) {
    const dReal Local[3] = {(C & 1 ? 0.5 : -0.5) * L[0], (C & 2 ? 0.5 : -0.5) * L[1],
                            (C & 4 ? 0.5 : -0.5) * L[2]};
    Corners.push_back({P[0] + R[0] * Local[0] + R[1] * Local[1] + R[2] * Local[2],
                       P[2] + R[8] * Local[0] + R[9] * Local[1] + R[10] * Local[2]});
  }
  return {Kind, Hull(Corners)};
}

// Every triangle of a tri-mesh geom, where the geom places it.
void AddTriangles(std::vector<TShape>& Shapes, TThingKind Kind, dGeomID Mesh) {
  const int Count = dGeomTriMeshGetTriangleCount(Mesh);
  for (int I = 0; I < Count; ++I) {
    dVector3 V[3];
    dGeomTriMeshGetTriangle(Mesh, I, &V[0], &V[1], &V[2]);
    Shapes.push_back({Kind, {{V[0][0], V[0][2]}, {V[1][0], V[1][2]}, {V[2][0], V[2][2]}}});
  }
}

// A bar across a gate's opening, its posts' thickness deep, seen from above.
TShape GateShape(const TThing& Gate) {
  const double Angle = Gate.Heading * M_PI / 180, Half = Gate.Sizes[0] / 2 + 0.6, Depth = 0.6;
  const double Ahead[2] = {std::sin(Angle), std::cos(Angle)}, Across[2] = {Ahead[1], -Ahead[0]};
  std::vector<TMapPoint> Corners;
  for (const double A : {-Half, Half})
    for (const double D : {-Depth, Depth})
      Corners.push_back({Gate.Place[0] + A * Across[0] + D * Ahead[0],
                         Gate.Place[2] + A * Across[1] + D * Ahead[1]});
  return {Gate.Kind, Hull(Corners)};
}

// The world window shown and where it lands in the picture.
struct TView {
  // Scale is pixels per world unit, the same on both axes so that shapes keep their proportions.
  // (MinX, MinZ) lands on pixel (Left, Top), and Z grows down the picture.
  double MinX, MinZ, Scale, Left, Top;
  double PX(double X) const { return Left + (X - MinX) * Scale; }
  double PY(double Z) const { return Top + (Z - MinZ) * Scale; }
};

// 700 by 1360 pixels; the strip to the right of 720 is left to the legend.
const double MapArea[4] = {20, 20, 720, 1380};  // left, top, right, bottom in pixels

TView ViewOf(const TSceneMap& Map) {
  double MinX = 1e300, MaxX = -1e300, MinZ = 1e300, MaxZ = -1e300;
  auto Take = [&](double X, double Z, double Pad) {
    MinX = std::min(MinX, X - Pad), MaxX = std::max(MaxX, X + Pad);
    MinZ = std::min(MinZ, Z - Pad), MaxZ = std::max(MaxZ, Z + Pad);
  };
  for (const TShape& S : Map.Shapes)
    for (const TMapPoint& P : S.Outline) Take(P.X, P.Z, S.Radius);
  for (const TMapPoint& P : Map.Path) Take(P.X, P.Z, 0);
  for (const TSceneMap::TLine& L : Map.Lines)
    for (const TMapPoint& P : L.Points) Take(P.X, P.Z, 0);
  const double Margin = 8;
  MinX -= Margin, MaxX += Margin, MinZ -= Margin, MaxZ += Margin;
  const double W = MapArea[2] - MapArea[0], H = MapArea[3] - MapArea[1];
  const double Scale = std::min(W / (MaxX - MinX), H / (MaxZ - MinZ));
  // Centred in the map area.
  return {MinX, MinZ, Scale, MapArea[0] + (W - (MaxX - MinX) * Scale) / 2,
          MapArea[1] + (H - (MaxZ - MinZ) * Scale) / 2};
}

void Colour(cairo_t* C, const TStyle& S) { cairo_set_source_rgb(C, S.R, S.G, S.B); }

// Y is the baseline, not the top of the letters. Cairo leaves its current point after the last
// letter, which matters to an arc drawn next.
void Text(cairo_t* C, double X, double Y, const std::string& Words, double Size = 16) {
  cairo_set_font_size(C, Size);
  cairo_move_to(C, X, Y);
  cairo_show_text(C, Words.c_str());
}

// A round step of world units that is at most Pixels long on the map.
double ScaleStep(double Scale, double Pixels) {
  // The candidates ascend, so the last one that fits wins: at 7 pixels per unit and a limit of 60,
  // 5 takes 35 pixels and 10 would take 70, so the step is 5. The result is 1 when none of the
  // candidates fits.
  double Step = 1;
  for (double Next : {2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0})
    if (Next * Scale <= Pixels) Step = Next;
  return Step;
}

void DrawGrid(cairo_t* C, const TView& V) {
  const double Step = ScaleStep(V.Scale, 60);
  // The world X at the map's left edge, rounded up to a multiple of Step so that the lines fall on
  // round numbers: an edge at -52 with Step 5 starts at -50.
  const double X0 = std::ceil((MapArea[0] - V.Left) / V.Scale / Step + V.MinX / Step) * Step;
  const double Z0 = std::ceil((MapArea[1] - V.Top) / V.Scale / Step + V.MinZ / Step) * Step;
  cairo_set_line_width(C, 1);
  cairo_set_source_rgba(C, 0, 0, 0, 0.12);
  for (double X = X0; V.PX(X) <= MapArea[2]; X += Step) {
    cairo_move_to(C, V.PX(X), MapArea[1]);
    cairo_line_to(C, V.PX(X), MapArea[3]);
  }
  for (double Z = Z0; V.PY(Z) <= MapArea[3]; Z += Step) {
    cairo_move_to(C, MapArea[0], V.PY(Z));
    cairo_line_to(C, MapArea[2], V.PY(Z));
  }
  // One stroke for all the lines: stroked singly, the translucent lines would darken where they
  // cross.
  cairo_stroke(C);
  // World coordinates along the top and left edges, every other line.
  cairo_set_source_rgba(C, 0, 0, 0, 0.55);
  // Stops 30 pixels short of the right edge to leave room for the number.
  for (double X = X0; V.PX(X) <= MapArea[2] - 30; X += 2 * Step)
    Text(C, V.PX(X) + 2, MapArea[1] + 12, FloatToStr(float(X)), 11);
  for (double Z = Z0; V.PY(Z) <= MapArea[3] - 10; Z += 2 * Step)
    Text(C, MapArea[0] + 2, V.PY(Z) - 2, FloatToStr(float(Z)), 11);
}

// Fills with the colour the caller has set.
void FillShape(cairo_t* C, const TView& V, const TShape& S) {
  if (S.Radius > 0) {
    // With a radius, Outline[0] is the centre. A line cairo adds from a leftover current point
    // encloses no area, as the circle ends where it starts.
    cairo_arc(C, V.PX(S.Outline[0].X), V.PY(S.Outline[0].Z), S.Radius * V.Scale, 0, 2 * M_PI);
  } else {
    for (size_t I = 0; I < S.Outline.size(); ++I)
      (I ? cairo_line_to : cairo_move_to)(C, V.PX(S.Outline[I].X), V.PY(S.Outline[I].Z));
    cairo_close_path(C);
  }
  cairo_fill(C);
}

void DrawPath(cairo_t* C, const TView& V, const std::vector<TMapPoint>& Path) {
  // The markers below read the first and last points, so there must be one. With exactly one, no
  // line appears and the ring surrounds the disc.
  if (Path.empty()) return;
  Colour(C, PathStyle);
  cairo_set_line_width(C, 3);
  cairo_set_line_join(C, CAIRO_LINE_JOIN_ROUND);
  for (size_t I = 0; I < Path.size(); ++I)
    (I ? cairo_line_to : cairo_move_to)(C, V.PX(Path[I].X), V.PY(Path[I].Z));
  cairo_stroke(C);
  // Start: a green disc; end: a black ring.
  cairo_set_source_rgb(C, 0.1, 0.7, 0.2);
  cairo_arc(C, V.PX(Path.front().X), V.PY(Path.front().Z), 8, 0, 2 * M_PI);
  cairo_fill(C);
  cairo_set_source_rgb(C, 0, 0, 0);
  cairo_set_line_width(C, 3);
  cairo_new_sub_path(C);
  cairo_arc(C, V.PX(Path.back().X), V.PY(Path.back().Z), 8, 0, 2 * M_PI);
  cairo_stroke(C);
}

// Thin lines, so that many are told apart: a small dark dot at each start,
// a disc of its colour at each end.
void DrawLines(cairo_t* C, const TView& V, const std::vector<TSceneMap::TLine>& Lines) {
  cairo_set_line_join(C, CAIRO_LINE_JOIN_ROUND);
  for (const TSceneMap::TLine& L : Lines) {
    if (L.Points.empty()) continue;
    cairo_set_source_rgb(C, L.R, L.G, L.B);
    cairo_set_line_width(C, 1.5);
    for (size_t I = 0; I < L.Points.size(); ++I)
      (I ? cairo_line_to : cairo_move_to)(C, V.PX(L.Points[I].X), V.PY(L.Points[I].Z));
    cairo_stroke(C);
    cairo_arc(C, V.PX(L.Points.back().X), V.PY(L.Points.back().Z), 4, 0, 2 * M_PI);
    cairo_fill(C);
  }
  cairo_set_source_rgb(C, 0, 0, 0);
  for (const TSceneMap::TLine& L : Lines) {
    if (L.Points.empty()) continue;
    cairo_new_sub_path(C);
    cairo_arc(C, V.PX(L.Points.front().X), V.PY(L.Points.front().Z), 2, 0, 2 * M_PI);
  }
  cairo_fill(C);
}

// Each name to the right of its things, or to their left where it would
// run off the map.
void DrawLabels(cairo_t* C, const TView& V, const std::vector<TSceneMap::TLabel>& Labels) {
  cairo_set_source_rgb(C, 0.05, 0.05, 0.05);
  cairo_set_font_size(C, 15);
  for (const TSceneMap::TLabel& L : Labels) {
    cairo_text_extents_t Extents;
    cairo_text_extents(C, L.Name.c_str(), &Extents);
    double X = V.PX(L.MaxX) + 6;
    if (X + Extents.x_advance > MapArea[2]) X = V.PX(L.MinX) - 6 - Extents.x_advance;
    Text(C, X, V.PY((L.MinZ + L.MaxZ) / 2) + 5, L.Name, 15);
  }
}

// The legend lists the kinds the map shows.
void DrawLegend(cairo_t* C, const TView& V, const std::vector<TShape>& Shapes,
                const std::vector<TSceneMap::TLine>& Lines) {
  const double X = 745;
  double Y = 40;
  cairo_set_source_rgb(C, 0, 0, 0);
  Text(C, X, Y, "Top view", 22);
  Y += 34;
  auto Swatch = [&](const TStyle& S, bool Line) {
    Colour(C, S);
    if (Line) {
      cairo_set_line_width(C, 3);
      cairo_move_to(C, X, Y - 5);
      cairo_line_to(C, X + 24, Y - 5);
      cairo_stroke(C);
    } else {
      cairo_rectangle(C, X, Y - 14, 24, 16);
      cairo_fill(C);
    }
    cairo_set_source_rgb(C, 0, 0, 0);
    Text(C, X + 34, Y, S.Name);
    Y += 28;
  };
  for (const TThingKind Kind : KindsByLayer())
    if (std::any_of(Shapes.begin(), Shapes.end(), [&](const TShape& S) { return S.Kind == Kind; }))
      Swatch(StyleOf(Kind), false);
  if (!Lines.empty()) {
    // Each name once, the last drawn first.
    std::vector<std::string> Named;
    for (auto L = Lines.rbegin(); L != Lines.rend(); ++L) {
      if (std::find(Named.begin(), Named.end(), L->Legend) != Named.end()) continue;
      Named.push_back(L->Legend);
      Swatch({L->R, L->G, L->B, L->Legend.c_str()}, true);
    }
    cairo_set_source_rgb(C, 0, 0, 0);
    cairo_arc(C, X + 12, Y - 6, 2.5, 0, 2 * M_PI);
    cairo_fill(C);
    Text(C, X + 34, Y, "start");
    Y += 28;
    cairo_set_source_rgb(C, 0.45, 0.45, 0.45);
    cairo_arc(C, X + 12, Y - 6, 4, 0, 2 * M_PI);
    cairo_fill(C);
    cairo_set_source_rgb(C, 0, 0, 0);
    Text(C, X + 34, Y, "end");
    Y += 50;
  } else {
    Swatch(PathStyle, true);
    cairo_set_source_rgb(C, 0.1, 0.7, 0.2);
    cairo_arc(C, X + 12, Y - 6, 8, 0, 2 * M_PI);
    cairo_fill(C);
    cairo_set_source_rgb(C, 0, 0, 0);
    Text(C, X + 34, Y, "start");
    Y += 28;
    cairo_set_line_width(C, 3);
    cairo_new_sub_path(C);
    cairo_arc(C, X + 12, Y - 6, 7, 0, 2 * M_PI);
    cairo_stroke(C);
    Text(C, X + 34, Y, "end");
    Y += 50;
  }

  // Scale bar and the axes' directions.
  const double Units = ScaleStep(V.Scale, 200);
  cairo_set_line_width(C, 3);
  cairo_move_to(C, X, Y);
  cairo_line_to(C, X + Units * V.Scale, Y);
  for (double End : {X, X + Units * V.Scale}) {
    cairo_move_to(C, End, Y - 6);
    cairo_line_to(C, End, Y + 6);
  }
  cairo_stroke(C);
  Text(C, X, Y + 24, FloatToStr(float(Units)) + " units");
  Y += 70;
  cairo_move_to(C, X, Y);
  cairo_line_to(C, X + 50, Y);
  cairo_move_to(C, X, Y);
  cairo_line_to(C, X, Y + 50);
  cairo_stroke(C);
  Text(C, X + 56, Y + 5, "+X");
  Text(C, X - 8, Y + 70, "+Z");
  Text(C, X, Y + 100, "seen from above", 14);
}

}  // namespace

TSceneMap::TSceneMap(const TWorld& World) {
  for (size_t I = 0; I < World.Scene.Things.size(); ++I) {
    const TThing& Thing = World.Scene.Things[I];
    const TMadeThing& Made = World.Made[I];
    // The followed car is drawn as its path.
    if (Thing.Driven) continue;
    const size_t First = Shapes.size();
    switch (KindOf(Thing.Kind).Map.Shape) {
      case msPlane:
        Shapes.push_back({Thing.Kind, {{FloorLow, FloorLow}, {FloorHigh, FloorLow},
                                       {FloorHigh, FloorHigh}, {FloorLow, FloorHigh}}});
        break;
      case msOutline: Shapes.push_back(BoxShape(Thing.Kind, Made.Geom)); break;
      case msDisc: {
        const dReal* P = dGeomGetPosition(Made.Geom);
        Shapes.push_back({Thing.Kind, {{P[0], P[2]}}, dGeomSphereGetRadius(Made.Geom)});
        break;
      }
      case msTriangles: AddTriangles(Shapes, Thing.Kind, Made.Geom); break;
      case msGate: Shapes.push_back(GateShape(Thing)); break;
    }
    if (Thing.Name == KindOf(Thing.Kind).Element || KindOf(Thing.Kind).Map.Shape == msPlane) continue;
    TLabel Label{Thing.Name, 1e300, -1e300, 1e300, -1e300};
    for (size_t S = First; S < Shapes.size(); ++S)
      for (const TMapPoint& P : Shapes[S].Outline) {
        const double R = Shapes[S].Radius;
        Label.MinX = std::min(Label.MinX, P.X - R), Label.MaxX = std::max(Label.MaxX, P.X + R);
        Label.MinZ = std::min(Label.MinZ, P.Z - R), Label.MaxZ = std::max(Label.MaxZ, P.Z + R);
      }
    Labels.push_back(Label);
  }
  // Things of one name that touch or nearly do (a road of many pieces, a
  // column of boxes) share one label; apart, each has its own.
  const double Near = 8;
  const auto Close = [Near](const TLabel& A, const TLabel& B) {
    return A.Name == B.Name && A.MinX <= B.MaxX + Near && B.MinX <= A.MaxX + Near &&
           A.MinZ <= B.MaxZ + Near && B.MinZ <= A.MaxZ + Near;
  };
  for (bool Merged = true; Merged;) {
    Merged = false;
    for (size_t I = 0; I < Labels.size(); ++I)
      for (size_t J = I + 1; J < Labels.size(); ++J) {
        if (!Close(Labels[I], Labels[J])) continue;
        TLabel& A = Labels[I];
        const TLabel& B = Labels[J];
        A.MinX = std::min(A.MinX, B.MinX), A.MaxX = std::max(A.MaxX, B.MaxX);
        A.MinZ = std::min(A.MinZ, B.MinZ), A.MaxZ = std::max(A.MaxZ, B.MaxZ);
        Labels.erase(Labels.begin() + std::ptrdiff_t(J));
        Merged = true;
        --J;
      }
  }
}

// Call order is drawing order: the points are joined as they come, and the last one gets the end
// marker.
void TSceneMap::AddPathPoint(const dReal* Position) { Path.push_back({Position[0], Position[2]}); }

void TSceneMap::Write(const std::string& File) const {
  CheckMapFile(File);
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, MapWidth, MapHeight);
  cairo_t* C = cairo_create(Surface);
  cairo_set_source_rgb(C, 0.96, 0.95, 0.91);  // beyond the floor
  cairo_paint(C);
  cairo_select_font_face(C, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

  const TView V = ViewOf(*this);
  cairo_save(C);
  cairo_rectangle(C, MapArea[0], MapArea[1], MapArea[2] - MapArea[0], MapArea[3] - MapArea[1]);
  cairo_clip(C);
  // Mesh triangles without seams between them; the grid over the floor.
  for (const TThingKind Kind : KindsByLayer()) {
    Colour(C, StyleOf(Kind));
    const TMapShape Shape = KindOf(Kind).Map.Shape;
    cairo_set_antialias(C, Shape == msTriangles ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    for (const TShape& S : Shapes)
      if (S.Kind == Kind) FillShape(C, V, S);
    if (Shape == msPlane) DrawGrid(C, V);
  }
  cairo_set_antialias(C, CAIRO_ANTIALIAS_DEFAULT);
  DrawLabels(C, V, Labels);
  DrawPath(C, V, Path);
  DrawLines(C, V, Lines);
  cairo_restore(C);
  cairo_set_source_rgb(C, 0.3, 0.3, 0.3);
  cairo_set_line_width(C, 1);
  cairo_rectangle(C, MapArea[0], MapArea[1], MapArea[2] - MapArea[0], MapArea[3] - MapArea[1]);
  cairo_stroke(C);
  DrawLegend(C, V, Shapes, Lines);

  cairo_destroy(C);
  // Made whole in memory first: what is in the file goes only for a whole map.
  std::string Picture;
  const cairo_status_t Status = cairo_surface_write_to_png_stream(Surface, AddToPicture, &Picture);
  cairo_surface_destroy(Surface);
  const std::string Unable = "Unable to write map \"" + File + "\": ";
  if (Status != CAIRO_STATUS_SUCCESS) throw TError(Unable + cairo_status_to_string(Status));
  WriteWholeFile(File, Picture, Unable);
}
