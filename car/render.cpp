// Start-up of the application object and the drawing of one frame.
#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

#include "car/car.h"
#include "drawing/drawmeshunit.h"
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

void TProg::CompileMeshes() {
  // "test" is scaled already: a display list would not see a later change.
  // A scene without an obstacle or road has no such mesh.
  for (TMesh* Mesh : {ChassisMesh, WheelMesh, TestMesh, RoadMesh})
    if (Mesh) MeshLists.Compile(*Mesh);
}

void TProg::Start() {
  Prepare();
  CompileMeshes();
  SDL_ShowCursor(SDL_DISABLE);
  Loop = std::make_unique<TOpenGlRealTimeLoop>([this] { FrameTick(); });
  Loop->SetKeyDownHandler([this](SDL_KeyboardEvent Event) { HandleKeyDown(Event); });
  Loop->SetKeyUpHandler([this](SDL_KeyboardEvent Event) { HandleKeyUp(Event); });
  Loop->Run();
}

void TProg::Render() {
  glMatrixMode(GL_MODELVIEW);
  glClearColor(0.1f, 0.5f, 0.9f, 1.0f);  // the sky: nothing else is drawn behind the scene
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const dReal* P = dBodyGetPosition(Car->ChassisBody);
  glLoadIdentity();
  gluLookAt(CameraPos.X, CameraPos.Y, CameraPos.Z, P[0], P[1], P[2], 0, 1, 0);

  // Each thing in the scene's drawing order, with its texture; a texture
  // is bound only when it differs from the one bound last.
  std::string Bound;
  const auto Bind = [&](const std::string& Texture) {
    if (Texture == Bound) return;
    MediaManager->GetTexture(Texture)->Bind();
    Bound = Texture;
  };
  for (const size_t I : DrawingOrder(Scene)) {
    const TThing& Thing = Scene.Things[I];
    const TMadeThing& Made = this->Made[I];
    switch (Thing.Kind) {
      case tkGround:
        glPushMatrix();
        glEnable(GL_TEXTURE_2D);
        DrawTiledFloor(MediaManager->GetTexture(Thing.Texture)->TexId);
        glDisable(GL_TEXTURE_2D);
        glPopMatrix();
        // Texturing stays on for everything after the floor.
        glEnable(GL_TEXTURE_2D);
        break;
      case tkCar:
        glPushMatrix();
        Bind(Thing.Driven ? SkinTexture(Scene, CarSkin) : Thing.Texture);
        DrawCar(*Made.Car);
        Bound = Scene.WheelTexture;  // DrawCar leaves it bound
        glPopMatrix();
        break;
      case tkBox:
      case tkSphere:
      case tkStaticBox:
        Bind(Thing.Texture);
        glPushMatrix();
        DrawGeom(Made.Geom);
        glPopMatrix();
        break;
      case tkTriMesh:
        Bind(Thing.Texture);
        glPushMatrix();
        MultiplyPose(dGeomGetPosition(Made.Geom), dGeomGetRotation(Made.Geom));
        DrawMesh(*Made.Mesh);
        glPopMatrix();
        break;
    }
  }

  DrawHud(*this);
  SDL_GL_SwapBuffers();
}

void TProg::DrawGround() {
  for (const TThing& Thing : Scene.Things)
    if (Thing.Kind == tkGround) DrawTiledFloor(MediaManager->GetTexture(Thing.Texture)->TexId);
}

void TProg::DrawCar(const TOdeCar& Car) {
  glPushMatrix();
  MultiplyPose(dBodyGetPosition(Car.ChassisBody), dBodyGetRotation(Car.ChassisBody));
  DrawMesh(*ChassisMesh);
  // Bound here so that the wheels, drawn after the pop, carry it.
  MediaManager->GetTexture(Scene.WheelTexture)->Bind();
  glPopMatrix();
  DrawWheels(Car);
}

void TProg::DrawWheels(const TOdeCar& Car) {
  DrawWheel(Car.Wheel1);
  DrawWheel(Car.Wheel2);
  DrawWheel(Car.Wheel3);
  DrawWheel(Car.Wheel4);
}

void TProg::DrawWheel(dBodyID Body) {
  glPushMatrix();
  MultiplyPose(dBodyGetPosition(Body), dBodyGetRotation(Body));
  glRotatef(90.0f, 0.0f, 0.0f, 1.0f);  // the wheel mesh lies across the car's axle
  DrawMesh(*WheelMesh);
  glPopMatrix();
}
