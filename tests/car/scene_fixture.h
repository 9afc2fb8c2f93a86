// Scenes for the tests: ODE set up once per program, meshes made in memory.
#pragma once

#include <SDL/SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "car/car.h"
#include "tests/support/keys.h"

// Serves meshes made in code; every texture is the empty texture 0.
class TMemoryMediaManager : public TGenericMediaManager {
 public:
  void Add(std::unique_ptr<TMesh> Mesh);
  TMesh* GetMesh(const std::string& Name) override;
  TTexture* GetTexture(const std::string& Name) override;

 private:
  std::map<std::string, std::unique_ptr<TMesh>> Meshes;
  TTexture Empty;
};

// A box mesh of full sides LX, LY, LZ about its origin, faces wound
// clockwise seen from outside, as the mesh files have them.
std::unique_ptr<TMesh> BoxMesh(const std::string& Name, float LX, float LY, float LZ);
// A flat square floor of Cells x Cells squares on y = 0 spanning -Half..Half
// in X and Z, facing up.
std::unique_ptr<TMesh> GridMesh(const std::string& Name, float Half, int Cells);

// chassis, ruota, test, road and loop as small boxes.
std::unique_ptr<TMemoryMediaManager> BoxMedia();

// A TProg with the scene built from BoxMedia, as Start leaves it before the
// loop runs (camera 2200 up, skin 4).
std::unique_ptr<TProg> BoxScene();

// What World made of the things of its scene named Name, in the scene's
// order.
std::vector<TMadeThing> MadeNamed(const TWorld& World, const std::string& Name);

// Every contact joint on Body, with the other body (null for the world).
int ContactCount(dBodyID Body);
