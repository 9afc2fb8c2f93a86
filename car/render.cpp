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
  for (TMesh* Mesh : {ChassisMesh, WheelMesh, TestMesh, RoadMesh}) MeshLists.Compile(*Mesh);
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

  glPushMatrix();
  glEnable(GL_TEXTURE_2D);
  DrawGround();
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();

  glEnable(GL_TEXTURE_2D);
  glPushMatrix();
  MediaManager->GetTexture("car" + std::to_string(CarSkin))->Bind();
  DrawCar(*Car);
  glPopMatrix();
  for (int I = 0; I < 4; ++I) {
    glPushMatrix();
    MediaManager->GetTexture("car" + std::to_string(I % 7))->Bind();
    DrawCar(*OtherCars[I]);
    glPopMatrix();
  }

  MediaManager->GetTexture("cassa")->Bind();
  glPushMatrix();
  DrawGeom(Ramp1);
  glPopMatrix();
  glPushMatrix();
  DrawGeom(Ramp2);
  glPopMatrix();
  for (const std::unique_ptr<TOdeObject>& Object : Objects) {
    glPushMatrix();
    DrawGeom(Object->Geom);
    glPopMatrix();
  }

  MediaManager->GetTexture("marmoblu")->Bind();
  glPushMatrix();
  MultiplyPose(dGeomGetPosition(TestGeom), dGeomGetRotation(TestGeom));
  DrawMesh(*TestMesh);
  glPopMatrix();

  MediaManager->GetTexture("text")->Bind();
  glPushMatrix();
  MultiplyPose(dGeomGetPosition(LoopGeom), dGeomGetRotation(LoopGeom));
  DrawMesh(*MediaManager->GetMesh("loop"));
  glPopMatrix();

  MediaManager->GetTexture("road")->Bind();
  for (dGeomID Road : RoadGeoms) {
    glPushMatrix();
    MultiplyPose(dGeomGetPosition(Road), dGeomGetRotation(Road));
    DrawMesh(*RoadMesh);
    glPopMatrix();
  }

  DrawHud(*this);
  SDL_GL_SwapBuffers();
}

void TProg::DrawGround() { DrawTiledFloor(MediaManager->GetTexture("marmoblu")->TexId); }

void TProg::DrawCar(const TOdeCar& Car) {
  glPushMatrix();
  MultiplyPose(dBodyGetPosition(Car.ChassisBody), dBodyGetRotation(Car.ChassisBody));
  DrawMesh(*ChassisMesh);
  // Bound here so that the wheels, drawn after the pop, carry it.
  MediaManager->GetTexture("ruota")->Bind();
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
