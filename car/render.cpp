#include "car/render.h"

#include <GL/gl.h>
#include <GL/glu.h>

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
  glMatrixMode(GL_MODELVIEW);
  glClearColor(0.1f, 0.5f, 0.9f, 1.0f);  // the sky: nothing else is drawn behind the scene
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const dReal* P = dBodyGetPosition(World.Car->ChassisBody);
  glLoadIdentity();
  gluLookAt(Eye.X, Eye.Y, Eye.Z, P[0], P[1], P[2], 0, 1, 0);
  // Everything is drawn textured, with or without a ground.
  glEnable(GL_TEXTURE_2D);
  TFrame Frame(Media, World, Skin);
  for (const size_t I : DrawingOrder(World.Scene)) {
    const TThing& Thing = World.Scene.Things[I];
    KindOf(Thing.Kind).Draw(Frame, Thing, World.Made[I]);
  }
}

void DrawGroundThing(TFrame& Frame, const TThing& Thing, const TMadeThing&) {
  glPushMatrix();
  glTranslatef(0.0f, float(Thing.Place[1]), 0.0f);
  DrawTiledFloor(Frame.Media.GetTexture(Thing.Texture)->TexId);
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
