// Finds meshes and textures by name and hands out shared, cached objects.
#pragma once

#include <map>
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
  // The mesh loaded for each requested name: a mesh is filed under its own
  // NAME, and one whose NAME differs is still loaded only once.
  std::map<std::string, TMesh*> MeshForRequest;
  std::vector<std::unique_ptr<TTexture>> OwnedTextures;
};

// The files TFileMediaManager reads for a name: "obj/" + Name + ".mesh" and
// "obj/" + Name + ".png".
std::string MeshFileName(const std::string& Name);
std::string TextureFileName(const std::string& Name);

// Reads meshes and textures from their files. A mesh error names the file
// first (`obj/road.mesh: "nan" is an invalid float`) unless the loader's
// message names it already; a mesh whose NAME differs from its file's name
// is said once on standard error.
class TFileMediaManager : public TCachedMediaManager {
 protected:
  std::unique_ptr<TMesh> LoadMesh(const std::string& Name) override;
  std::unique_ptr<TTexture> LoadTexture(const std::string& Name) override;
};
