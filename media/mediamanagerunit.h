// Finds meshes and textures by name and hands out shared, cached objects.
// A cache owns what it hands out: destroying it frees the meshes and the
// textures it made, with their OpenGL texture objects while SDL's OpenGL
// window is open (so a program destroys it before closing the window; a
// manager that never had a window has no texture objects to free).
#pragma once

#include <map>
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
  // Where the mesh of Name comes from, as messages name it.
  virtual std::string MeshSource(const std::string& Name) const { return Name; }
};

// Hands out another manager's meshes and textures, which stay that
// manager's: for a second world built from the media already loaded.
class TBorrowedMediaManager : public TGenericMediaManager {
 public:
  explicit TBorrowedMediaManager(TGenericMediaManager& Owner) : Owner(Owner) {}
  TMesh* GetMesh(const std::string& Name) override { return Owner.GetMesh(Name); }
  TTexture* GetTexture(const std::string& Name) override { return Owner.GetTexture(Name); }
  std::string MeshSource(const std::string& Name) const override { return Owner.MeshSource(Name); }

 private:
  TGenericMediaManager& Owner;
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

class TMediaPreload;

// Reads Folder + name + ".mesh" and Folder + name + ".png", or takes what a
// preload read of them. A mesh error names the file first (`obj/road.mesh:
// "nan" is an invalid float`) unless the loader's message names it already;
// a mesh whose NAME differs from its file's name, and a texture file that
// cannot be loaded (with the reason), are each said once on standard error.
class TFileMediaManager : public TCachedMediaManager {
 public:
  // Reads from the folder FindMediaFolder finds ("obj/" in a source tree).
  TFileMediaManager();
  // Reads from Folder, which ends in "/". Preload, when given, read from the
  // same folder and must outlive the manager.
  // SceneFolder, when given, is looked in first (the obj/ beside a scene
  // file); a file found there hides the one of that name in Folder.
  explicit TFileMediaManager(std::string Folder, TMediaPreload* Preload = nullptr,
                             std::string SceneFolder = "")
      : Folder(std::move(Folder)), SceneFolder(std::move(SceneFolder)), Preload(Preload) {}

  const std::string Folder;
  const std::string SceneFolder;

  // The files read for a name: in SceneFolder when it has one, else in Folder.
  std::string MeshFileName(const std::string& Name) const { return FileName(Name, ".mesh"); }
  std::string TextureFileName(const std::string& Name) const { return FileName(Name, ".png"); }
  std::string MeshSource(const std::string& Name) const override { return MeshFileName(Name); }
  // Whether the file of a name is in one of the folders; otherwise Missing
  // says where it was looked for.
  bool Has(const std::string& Name, const std::string& Extension, std::string& Missing) const;

 protected:
  std::unique_ptr<TMesh> LoadMesh(const std::string& Name) override;
  std::unique_ptr<TTexture> LoadTexture(const std::string& Name) override;

 private:
  std::string FileName(const std::string& Name, const std::string& Extension) const;
  TMediaPreload* Preload = nullptr;
};
