// Finds meshes and textures by name and hands out shared, cached objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/meshunit.h"
#include "media/textureunit.h"

class TGenericMediaManager {
 public:
  virtual ~TGenericMediaManager() = default;
  // A fully loaded mesh, or a TError from the loader.
  virtual TMesh* GetMesh(const std::string& Name) = 0;
  // Always a texture, perhaps the empty texture 0.
  virtual TTexture* GetTexture(const std::string& Name) = 0;
};

class TCachedMediaManager : public TGenericMediaManager {
 public:
  TMesh* GetMesh(const std::string& Name) override;
  TTexture* GetTexture(const std::string& Name) override;

  TMeshList MeshList;
  TTextureList TextureList;

 protected:
  virtual std::unique_ptr<TMesh> LoadMesh(const std::string& Name) = 0;
  virtual std::unique_ptr<TTexture> LoadTexture(const std::string& Name) = 0;

 private:
  // The cache owns what the lists refer to.
  std::vector<std::unique_ptr<TMesh>> OwnedMeshes;
  std::vector<std::unique_ptr<TTexture>> OwnedTextures;
};

class TMediaPreload;

// Reads "obj/" + name + ".mesh" and "obj/" + name + ".png", or takes what a
// preload read of them.
class TFileMediaManager : public TCachedMediaManager {
 public:
  TFileMediaManager() = default;
  // Preload, when given, must outlive the manager.
  explicit TFileMediaManager(TMediaPreload* Preload) : Preload(Preload) {}

 protected:
  std::unique_ptr<TMesh> LoadMesh(const std::string& Name) override;
  std::unique_ptr<TTexture> LoadTexture(const std::string& Name) override;

 private:
  TMediaPreload* Preload = nullptr;
};
