#include "car/render.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "car/kinds.h"
#include "drawing/drawworldunit.h"
#include "drawing/openglunit.h"

void SetUpLight() {
  const GLfloat Ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  const GLfloat Diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const GLfloat Position[4] = {-5.0f, 20.0f, -1.0f, 1.0f};
  glLightfv(GL_LIGHT1, GL_AMBIENT, Ambient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, Diffuse);
  glLightfv(GL_LIGHT1, GL_POSITION, Position);
  glEnable(GL_LIGHT1);
  glEnable(GL_LIGHTING);
}

void TFrame::Bind(const std::string& Name) {
  if (Name == BoundTexture) return;
  Media.GetTexture(Name)->Bind();
  BoundTexture = Name;
}

void TFrame::DrawCar(const TOdeCar& Car) {
  glPushMatrix();
  MultiplyPose(dBodyGetPosition(Car.ChassisBody), dBodyGetRotation(Car.ChassisBody));
  DrawMesh(*World.ChassisMesh);
  // Bound here so that the wheels, drawn after the pop, carry it.
  Bind(World.Scene.WheelTexture);
  glPopMatrix();
  for (dBodyID Wheel : {Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4}) DrawWheel(Wheel);
}

void TFrame::DrawWheel(dBodyID Body) {
  glPushMatrix();
  MultiplyPose(dBodyGetPosition(Body), dBodyGetRotation(Body));
  glRotatef(90.0f, 0.0f, 0.0f, 1.0f);  // the wheel mesh lies across the car's axle
  DrawMesh(*World.WheelMesh);
  glPopMatrix();
}

TRenderer::TRenderer(const TWorld& World, TGenericMediaManager& Media) : World(World), Media(Media) {
  for (TMesh* Mesh : World.DrawnMeshes()) Lists.Compile(*Mesh);
}

void TRenderer::Draw(const TVector& Eye, int32_t Skin) const {
  const dReal* P = dBodyGetPosition(World.Car->ChassisBody);
  Clear();
  gluLookAt(Eye.X, Eye.Y, Eye.Z, P[0], P[1], P[2], 0, 1, 0);
  DrawThings(Skin);
}

void TRenderer::Draw(const TView& View, int32_t Skin) const {
  Clear();
  gluLookAt(View.Eye.X, View.Eye.Y, View.Eye.Z, View.Target.X, View.Target.Y, View.Target.Z,
            View.Up.X, View.Up.Y, View.Up.Z);
  DrawThings(Skin);
}

void TRenderer::Clear() const {
  glMatrixMode(GL_MODELVIEW);
  glClearColor(SkyColour[0], SkyColour[1], SkyColour[2], 1.0f);  // the sky: nothing is behind it
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
}

void TRenderer::DrawThings(int32_t Skin) const {
  // Everything is drawn textured, with or without a ground.
  glEnable(GL_TEXTURE_2D);
  TFrame Frame(Media, World, Skin);
  DrawLand(Frame);
  for (const size_t I : DrawingOrder(World.Scene)) {
    const TThing& Thing = World.Scene.Things[I];
    KindOf(Thing.Kind).Draw(Frame, Thing, World.Made[I]);
  }
}

namespace {

// The current projection with its far plane taken away, so that the land
// reaches the horizon; unchanged unless it is a perspective one. Returns
// how far the far plane was (infinity without one).
double LoadProjectionWithoutFarPlane() {
  GLdouble P[16];
  glGetDoublev(GL_PROJECTION_MATRIX, P);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  double Far = HUGE_VAL;
  if (P[11] == -1 && P[15] == 0) {
    Far = P[14] / (P[10] + 1);
    const double Near = P[14] / (P[10] - 1);
    P[10] = -1;
    P[14] = -2 * Near;
    glLoadMatrixd(P);
  }
  glMatrixMode(GL_MODELVIEW);
  return Far;
}

// Where the model-view matrix puts the eye, and the way it looks, in the
// world.
void EyeOf(double Eye[3], double Ahead[3]) {
  GLdouble M[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, M);
  for (int I = 0; I < 3; ++I) {
    Eye[I] = -(M[4 * I] * M[12] + M[4 * I + 1] * M[13] + M[4 * I + 2] * M[14]);
    Ahead[I] = -M[4 * I + 2];
  }
}

// The rectangle Low to High (x, z) of the plane y = Height, cut to what lies
// at least Margin ahead of the eye: fog reckons distance from each corner,
// and a corner behind the eye would count as far away. Textured by where
// it lies.
void DrawAhead(const double Low[2], const double High[2], double Height, const double Eye[3],
               const double Ahead[3], double Margin) {
  const double Corners[4][2] = {{Low[0], Low[1]}, {High[0], Low[1]}, {High[0], High[1]}, {Low[0], High[1]}};
  const auto Before = [&](const double* C) {
    return (C[0] - Eye[0]) * Ahead[0] + (Height - Eye[1]) * Ahead[1] + (C[1] - Eye[2]) * Ahead[2] - Margin;
  };
  glBegin(GL_POLYGON);
  for (int I = 0; I < 4; ++I) {
    const double* A = Corners[I];
    const double* B = Corners[(I + 1) % 4];
    const double SA = Before(A), SB = Before(B);
    const auto Emit = [&](double X, double Z) {
      glTexCoord2d(X / LandTile, Z / LandTile);
      glVertex3d(X, Height, Z);
    };
    if (SA >= 0) Emit(A[0], A[1]);
    if ((SA >= 0) != (SB >= 0)) {
      const double T = SA / (SA - SB);
      Emit(A[0] + T * (B[0] - A[0]), A[1] + T * (B[1] - A[1]));
    }
  }
  glEnd();
}

}  // namespace

void TRenderer::DrawLand(TFrame& Frame) const {
  const TThing* Ground = HighestGround(World.Scene);
  if (!Ground) return;
  const TWorld::TFloor& Floor = World.Floor;
  const bool Edges = World.Scene.FloorToEdges;
  // A unit under the floor's edge, which is drawn over it: no crack opens
  // between them, and nothing of the floor changes.
  const double Under = 1;
  const double Low[2] = {(Edges ? Floor.X0 : FloorLow) + Under, (Edges ? Floor.Z0 : FloorLow) + Under};
  const double High[2] = {(Edges ? Floor.X0 + Floor.Tile * float(Floor.CountX) : FloorHigh) - Under,
                          (Edges ? Floor.Z0 + Floor.Tile * float(Floor.CountZ) : FloorHigh) - Under};
  double Eye[3], Ahead[3];
  EyeOf(Eye, Ahead);
  // So far out that what is left to the true horizon is well below a pixel.
  const double Reach = 100000;
  const double Outer[2][2] = {{std::min(Low[0], Eye[0] - Reach), std::min(Low[1], Eye[2] - Reach)},
                              {std::max(High[0], Eye[0] + Reach), std::max(High[1], Eye[2] + Reach)}};
  glPushAttrib(GL_ENABLE_BIT | GL_FOG_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
  // Its colour drawn first and without depth, out past the far plane:
  // everything drawn after covers it.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glColor3f(0.8f, 0.8f, 0.8f);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, LandHazeStart);
  glFogf(GL_FOG_END, LandHazeEnd);
  const GLfloat Haze[4] = {HazeColour[0], HazeColour[1], HazeColour[2], 1};
  glFogfv(GL_FOG_COLOR, Haze);
  Frame.Bind(World.Scene.LandTexture);
  const double FarPlane = LoadProjectionWithoutFarPlane();
  glNormal3f(0, 1, 0);
  // Where all of the floor lies within the far plane, four strips round
  // it: before it, behind it, and to either side; else the whole plane,
  // so that the land shows where the floor is too far to be drawn.
  double Farthest = 0;
  for (const double X : {Low[0], High[0]})
    for (const double Z : {Low[1], High[1]})
      Farthest = std::max(Farthest, std::hypot(X - Eye[0], Ground->Place[1] - Eye[1], Z - Eye[2]));
  const double Strips[4][2][2] = {{{Outer[0][0], Outer[0][1]}, {Outer[1][0], Low[1]}},
                                  {{Outer[0][0], High[1]}, {Outer[1][0], Outer[1][1]}},
                                  {{Outer[0][0], Low[1]}, {Low[0], High[1]}},
                                  {{High[0], Low[1]}, {Outer[1][0], High[1]}}};
  const auto DrawStrips = [&] {
    for (const auto& Strip : Strips) DrawAhead(Strip[0], Strip[1], Ground->Place[1], Eye, Ahead, 0.05);
  };
  if (Farthest + 2 * Under < FarPlane)
    DrawStrips();
  else
    DrawAhead(Outer[0], Outer[1], Ground->Place[1], Eye, Ahead, 0.05);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // Then its depth alone, as far as the far plane, so that it hides what
  // lies below it; pushed back a little, so that the floor and what lies
  // on the land show over it.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_FOG);
  glEnable(GL_DEPTH_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1, 1);
  DrawStrips();
  glPopAttrib();
}

void TRenderer::DrawGhost(const TOdeCar& Car, const float* Colour) const {
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
               GL_LIGHTING_BIT);
  glDisable(GL_TEXTURE_2D);
  TFrame Frame(Media, World, 0);
  // First its depth alone, then its colour blended where it is nearest:
  // every pixel gets its nearest surface once, however many lie behind.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  Frame.DrawCar(Car);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_EQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glColor4f(Colour[0], Colour[1], Colour[2], 0.45f);
  Frame.DrawCar(Car);
  glPopAttrib();
}

TFieldOfView::TFieldOfView(double Fov) : Set(Fov != DefaultFov) {
  if (!Set) return;
  GLint View[4];
  glGetIntegerv(GL_VIEWPORT, View);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(Fov, double(View[2]) / double(std::max(View[3], 1)), 0.1, 1000.0);
  glMatrixMode(GL_MODELVIEW);
}

TFieldOfView::~TFieldOfView() {
  if (!Set) return;
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void DrawGroundThing(TFrame& Frame, const TThing& Thing, const TMadeThing&) {
  glPushMatrix();
  glTranslatef(0.0f, float(Thing.Place[1]), 0.0f);
  const uint32_t Texture = Frame.Media.GetTexture(Thing.Texture)->TexId;
  const TWorld::TFloor& Floor = Frame.World.Floor;
  if (Frame.World.Scene.FloorToEdges)
    DrawFloorTiles(Texture, Floor.X0, Floor.Z0, Floor.Tile, Floor.CountX, Floor.CountZ);
  else
    DrawTiledFloor(Texture);
  Frame.Bound(Thing.Texture);
  glPopMatrix();
  // The floor leaves texturing off.
  glEnable(GL_TEXTURE_2D);
}

void DrawCarThing(TFrame& Frame, const TThing& Thing, const TMadeThing& Made) {
  glPushMatrix();
  Frame.Bind(Thing.Driven ? SkinTexture(Frame.World.Scene, Frame.Skin) : Thing.Texture);
  Frame.DrawCar(*Made.Car);
  glPopMatrix();
}

void DrawGeomThing(TFrame& Frame, const TThing& Thing, const TMadeThing& Made) {
  Frame.Bind(Thing.Texture);
  glPushMatrix();
  DrawGeom(Made.Geom);
  glPopMatrix();
}

void DrawMeshThing(TFrame& Frame, const TThing& Thing, const TMadeThing& Made) {
  Frame.Bind(Thing.Texture);
  glPushMatrix();
  MultiplyPose(dGeomGetPosition(Made.Geom), dGeomGetRotation(Made.Geom));
  DrawMesh(*Made.Mesh);
  glPopMatrix();
}

namespace {

// A box from Low to High in the current frame, each face with its normal
// and the texture laid along the box's longest side, a repeat every 2 units.
// Nothing culls faces, so their winding does not matter.
void DrawBlock(const float Low[3], const float High[3]) {
  const float Size[3] = {High[0] - Low[0], High[1] - Low[1], High[2] - Low[2]};
  int Long = 0;
  for (int I = 1; I < 3; ++I)
    if (Size[I] > Size[Long]) Long = I;
  glBegin(GL_QUADS);
  for (int Axis = 0; Axis < 3; ++Axis)
    for (const bool Far : {false, true}) {
      const int U = (Axis + 1) % 3, V = (Axis + 2) % 3;
      const int Across = U == Long ? V : U;
      float Normal[3] = {0, 0, 0};
      Normal[Axis] = Far ? 1.0f : -1.0f;
      glNormal3fv(Normal);
      for (int Corner = 0; Corner < 4; ++Corner) {
        float P[3];
        P[Axis] = Far ? High[Axis] : Low[Axis];
        P[U] = Corner == 1 || Corner == 2 ? High[U] : Low[U];
        P[V] = Corner >= 2 ? High[V] : Low[V];
        glTexCoord2f((P[Long] - Low[Long]) / 2.0f, (P[Across] - Low[Across]) / Size[Across]);
        glVertex3fv(P);
      }
    }
  glEnd();
}

}  // namespace

void DrawGateThing(TFrame& Frame, const TThing& Thing, const TMadeThing&) {
  // Two posts just outside the gate's opening and a bar over it.
  const float Half = float(Thing.Sizes[0]) / 2, Height = float(Thing.Sizes[1]);
  const float Thick = 0.6f;
  Frame.Bind(Thing.Texture);
  glPushMatrix();
  glTranslatef(float(Thing.Place[0]), float(Thing.Place[1]), float(Thing.Place[2]));
  glRotatef(float(Thing.Heading), 0.0f, 1.0f, 0.0f);
  for (const float Side : {-1.0f, 1.0f}) {
    const float Inner = Side * Half, Outer = Side * (Half + Thick);
    const float Low[3] = {std::min(Inner, Outer), 0.0f, -Thick / 2};
    const float High[3] = {std::max(Inner, Outer), Height + Thick, Thick / 2};
    DrawBlock(Low, High);
  }
  const float BarLow[3] = {-Half, Height, -Thick / 2};
  const float BarHigh[3] = {Half, Height + Thick, Thick / 2};
  DrawBlock(BarLow, BarHigh);
  glPopMatrix();
}
