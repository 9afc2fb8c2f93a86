// Finds meshes and textures by name and hands out shared, cached objects.
#pragma once

#include <memory>
#include <string>
#include <utility>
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

// Reads Folder + name + ".mesh" and Folder + name + ".png".
class TFileMediaManager : public TCachedMediaManager {
 public:
  // Reads from the folder FindMediaFolder finds ("obj/" in a source tree).
  TFileMediaManager();
  // Reads from Folder, which ends in "/".
  explicit TFileMediaManager(std::string Folder) : Folder(std::move(Folder)) {}

  const std::string Folder;

 protected:
  std::unique_ptr<TMesh> LoadMesh(const std::string& Name) override;
  std::unique_ptr<TTexture> LoadTexture(const std::string& Name) override;
};
