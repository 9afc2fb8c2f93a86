// Drawing one frame of a world: every thing in the scene's drawing order,
// each by its kind's draw code, seen from the chase camera. Drawing reads
// the world and changes none of it.
#pragma once

#include <cstdint>
#include <string>

#include "car/camera.h"
#include "car/world.h"
#include "drawing/drawmeshunit.h"
#include "media/mediamanagerunit.h"
#include "media/types3d.h"

// Light 1 and lighting, as the program sets them once after opening its
// window. Given while the model-view matrix is the identity, so the light
// keeps its place relative to the camera.
void SetUpLight();

// The clear colour behind everything, and the haze the land fades into
// towards the horizon, paler so that the horizon shows as a line.
constexpr float SkyColour[3] = {0.1f, 0.5f, 0.9f};
constexpr float HazeColour[3] = {0.62f, 0.74f, 0.86f};
// The land's texture repeats every LandTile units; the haze starts
// LandHazeStart ahead of the eye and hides the land wholly from LandHazeEnd.
constexpr float LandTile = 32;
constexpr float LandHazeStart = 80;
constexpr float LandHazeEnd = 1000;

// What the draw code of one frame shares: the media, the world, the driven
// car's skin, and the texture bound last.
class TFrame {
 public:
  TFrame(TGenericMediaManager& Media, const TWorld& World, int32_t Skin)
      : Media(Media), World(World), Skin(Skin) {}

  // Binds the texture of Name unless it is the one bound last.
  void Bind(const std::string& Name);
  // Notes that drawing code bound the texture of Name itself.
  void Bound(const std::string& Name) { BoundTexture = Name; }

  // One car: its chassis with the texture bound, then its wheels with the
  // scene's wheel texture, which stays bound.
  void DrawCar(const TOdeCar& Car);
  void DrawWheel(dBodyID Body);

  TGenericMediaManager& Media;
  const TWorld& World;
  const int32_t Skin;

 private:
  std::string BoundTexture;
};

class TRenderer {
 public:
  // Compiles the display lists of every mesh World draws; needs the OpenGL
  // context, which must outlive the renderer, and so must World and Media.
  TRenderer(const TWorld& World, TGenericMediaManager& Media);

  // Clears the frame and draws the world from Eye, looking at the driven
  // car, which wears the skin Skin. Presents nothing.
  void Draw(const TVector& Eye, int32_t Skin) const;
  // The same, seen as View says (its field of view is TFieldOfView's).
  void Draw(const TView& View, int32_t Skin) const;
  // Car, drawn over the frame see-through in Colour (red, green, blue):
  // a ghost, through which the world behind it shows. Only its own depth
  // goes into the frame's, so what is drawn after it may hide behind it.
  void DrawGhost(const TOdeCar& Car, const float* Colour) const;

  const TWorld& World;

 private:
  // The frame cleared to the sky, the model-view matrix the identity.
  void Clear() const;
  void DrawThings(int32_t Skin) const;
  // Beyond the floor of the highest ground, the plane at its height out to
  // the horizon, in haze, under whatever the frame draws after.
  void DrawLand(TFrame& Frame) const;
  TGenericMediaManager& Media;
  TMeshLists Lists;
};

// While it lives, the projection of the viewport with a field of view of
// Fov degrees, unless that is the window's own; then the one before.
class TFieldOfView {
 public:
  explicit TFieldOfView(double Fov);
  ~TFieldOfView();
  TFieldOfView(const TFieldOfView&) = delete;
  TFieldOfView& operator=(const TFieldOfView&) = delete;

 private:
  bool Set;
};

// The kinds' draw code.
void DrawGroundThing(TFrame& Frame, const TThing& Thing, const TMadeThing& Made);
void DrawCarThing(TFrame& Frame, const TThing& Thing, const TMadeThing& Made);
void DrawGeomThing(TFrame& Frame, const TThing& Thing, const TMadeThing& Made);
void DrawMeshThing(TFrame& Frame, const TThing& Thing, const TMadeThing& Made);
void DrawGateThing(TFrame& Frame, const TThing& Thing, const TMadeThing& Made);
