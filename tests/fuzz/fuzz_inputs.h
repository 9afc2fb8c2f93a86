// What the fuzz targets and the corpus replay feed their bytes to: the XML
// reader (and writer) and the mesh loader (tests/fuzz/fuzz_readers.h), and
// the physics scene. Refusing bad input with a TError is the expected
// outcome; anything worse is a finding.
#pragma once

#include <memory>
#include <string>

#include "car/car.h"
#include "media/mediamanagerunit.h"
#include "media/meshunit.h"
#include "tests/fuzz/fuzz_readers.h"

// Serves the fuzzed bytes as the meshes of the scene's collision surfaces
// (the obstacle, the road pieces and the loop); the chassis and wheel are
// empty meshes, which only draw nothing.
class TFuzzMedia : public TCachedMediaManager {
 public:
  explicit TFuzzMedia(const std::string& Bytes) : Bytes(Bytes) {}

 protected:
  std::unique_ptr<TMesh> LoadMesh(const std::string& Name) override {
    auto Mesh = std::make_unique<TMesh>();
    Mesh->Name = Name;
    if (Name == "test" || Name == "road" || Name == "loop") {
      TMemoryStream Stream(Bytes);
      Mesh->LoadFromStream(Stream);
    }
    return Mesh;
  }
  std::unique_ptr<TTexture> LoadTexture(const std::string& Name) override {
    auto Texture = std::make_unique<TTexture>();
    Texture->Name = Name;
    return Texture;
  }

 private:
  const std::string& Bytes;
};

// The whole scene built as the program builds it, with the bytes as its
// surfaces, then 50 physics steps: whatever the loader and the surface check
// let through must be safe for the physics too. Needs ODE initialised.
inline void FeedScene(const std::string& Bytes) {
  TProg Prog;
  Prog.MediaManager = std::make_unique<TFuzzMedia>(Bytes);
  try {
    Prog.LoadMeshes();
    Prog.BuildScene();
  } catch (const TError&) {
    return;
  }
  for (int I = 0; I < 50; ++I) Prog.PhysicsStep();
}
