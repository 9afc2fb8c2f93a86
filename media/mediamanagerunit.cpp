/*
 * Answers a request for a mesh or texture by name from the cache, and on a miss calls the virtual
 * LoadMesh or LoadTexture and keeps the result. The file-backed loaders look in the scene folder
 * before the media folder, and take a preloaded result in place of reading the file. A mesh that
 * cannot be loaded raises TError; a texture only warns.
 */
#include "media/mediamanagerunit.h"

#include <sys/stat.h>

#include <cstdio>

#include "media/mediafolder.h"
#include "media/mediapreload.h"
#include "xml/error.h"

TMesh* TCachedMediaManager::GetMesh(const std::string& Name) {
  const auto Requested = MeshForRequest.find(Name);
  if (Requested != MeshForRequest.end()) return Requested->second;
  // Once "a" has loaded a mesh whose NAME is "b", a request for "b" gets that mesh and b.mesh is
  // not read.
  if (TMesh* Mesh = MeshList.FindByName(Name)) return Mesh;
  // Filed under the mesh's own NAME, which may differ from the request.
  std::unique_ptr<TMesh> Mesh = LoadMesh(Name);
  // Growing the vector moves the owning pointers, not the meshes, so the raw pointers filed below
  // stay valid.
  OwnedMeshes.push_back(std::move(Mesh));
  MeshList.Add(OwnedMeshes.back().get());
  MeshForRequest[Name] = OwnedMeshes.back().get();
  return OwnedMeshes.back().get();
}

TTexture* TCachedMediaManager::GetTexture(const std::string& Name) {
  if (TTexture* Texture = TextureList.FindByName(Name)) return Texture;
  std::unique_ptr<TTexture> Texture = LoadTexture(Name);
  OwnedTextures.push_back(std::move(Texture));
  TextureList.Add(OwnedTextures.back().get());
  return OwnedTextures.back().get();
}

TFileMediaManager::TFileMediaManager() : Folder(FindMediaFolder()) {}

namespace {

bool Exists(const std::string& Path) {
  struct stat Status;
  return stat(Path.c_str(), &Status) == 0;
}

}  // namespace

std::string TFileMediaManager::FileName(const std::string& Name, const std::string& Extension) const {
  if (!SceneFolder.empty() && Exists(SceneFolder + Name + Extension)) return SceneFolder + Name + Extension;
  return Folder + Name + Extension;
}

bool TFileMediaManager::Has(const std::string& Name, const std::string& Extension,
                            std::string& Missing) const {
  const std::string Path = FileName(Name, Extension);
  if (Exists(Path)) return true;
  Missing = "looked in ";
  if (!SceneFolder.empty()) Missing += "\"" + SceneFolder + Name + Extension + "\" and ";
  // FileName falls back to Folder, so Path is the Folder candidate here, and the message names
  // both places.
  Missing += "\"" + Path + "\"";
  return false;
}

std::unique_ptr<TMesh> TFileMediaManager::LoadMesh(const std::string& Name) {
  const std::string Path = MeshFileName(Name);
  std::string Missing;
  if (!SceneFolder.empty() && !Has(Name, ".mesh", Missing))
    throw TError("Unable to find the mesh \"" + Name + "\": " + Missing);
  std::unique_ptr<TMesh> Mesh;
  try {
    // A preload read from Folder only.
    if (Preload && Path == Folder + Name + ".mesh") Mesh = Preload->TakeMesh(Name);
    // Null without a usable preload, or when the name was not preloaded or was taken already.
    if (!Mesh) {
      Mesh.reset(new TMesh);
      Mesh->LoadFromFile(Path);
    }
  } catch (const TError& Error) {
    const std::string Message = Error.what();
    // A message that quotes the path, such as one about opening "obj/road.mesh", passes unchanged;
    // others get the place in front.
    if (Message.find('"' + Path + '"') != std::string::npos) throw;
    throw TError(ErrorPlace(Path, Error) + ": " + Message);
  }
  if (Mesh->Name != Name)
    std::fprintf(stderr, "Warning: mesh \"%s\" has the NAME \"%s\", not \"%s\"\n", Path.c_str(),
                 Mesh->Name.c_str(), Name.c_str());
  return Mesh;
}

std::unique_ptr<TTexture> TFileMediaManager::LoadTexture(const std::string& Name) {
  std::unique_ptr<TTexture> Texture(new TTexture);
  // A file that cannot be loaded leaves texture 0, cached like any other, so
  // this is said once for the name.
  const std::string Path = TextureFileName(Name);
  std::string Reason;
  TImageRGB Image;
  // True even for an image that failed to decode: LoadFromImage then reports its Reason, and the
  // file is not read twice.
  const bool Preloaded =
      Preload && Path == Folder + Name + ".png" && Preload->TakeImage(Name, Image);
  const bool Loaded = Preloaded ? Texture->LoadFromImage(Image, Reason) : Texture->LoadFromFile(Path, Reason);
  std::string Missing;
  if (!Loaded && !SceneFolder.empty() && !Has(Name, ".png", Missing))
    std::fprintf(stderr, "Warning: cannot find texture \"%s\": %s\n", Name.c_str(), Missing.c_str());
  else if (!Loaded)
    std::fprintf(stderr, "Warning: cannot load texture \"%s\": %s\n", Path.c_str(), Reason.c_str());
  // The requested name is the key GetTexture searches by, so a failed texture is found again too.
  Texture->Name = Name;
  return Texture;
}
