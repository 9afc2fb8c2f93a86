#include "car/render.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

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
  glClearColor(0.1f, 0.5f, 0.9f, 1.0f);  // the sky: nothing else is drawn behind the scene
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
}

void TRenderer::DrawThings(int32_t Skin) const {
  // Everything is drawn textured, with or without a ground.
  glEnable(GL_TEXTURE_2D);
  TFrame Frame(Media, World, Skin);
  for (const size_t I : DrawingOrder(World.Scene)) {
    const TThing& Thing = World.Scene.Things[I];
    KindOf(Thing.Kind).Draw(Frame, Thing, World.Made[I]);
  }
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
