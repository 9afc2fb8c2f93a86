#include "media/mediamanagerunit.h"

#include <cstdio>

#include "media/mediafolder.h"
#include "media/mediapreload.h"
#include "xml/error.h"

TMesh* TCachedMediaManager::GetMesh(const std::string& Name) {
  const auto Requested = MeshForRequest.find(Name);
  if (Requested != MeshForRequest.end()) return Requested->second;
  if (TMesh* Mesh = MeshList.FindByName(Name)) return Mesh;
  // Filed under the mesh's own NAME, which may differ from the request.
  std::unique_ptr<TMesh> Mesh = LoadMesh(Name);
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

std::unique_ptr<TMesh> TFileMediaManager::LoadMesh(const std::string& Name) {
  const std::string Path = MeshFileName(Name);
  std::unique_ptr<TMesh> Mesh;
  try {
    if (Preload) Mesh = Preload->TakeMesh(Name);
    if (!Mesh) {
      Mesh.reset(new TMesh);
      Mesh->LoadFromFile(Path);
    }
  } catch (const TError& Error) {
    const std::string Message = Error.what();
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
  const bool Loaded = Preload && Preload->TakeImage(Name, Image) ? Texture->LoadFromImage(Image, Reason)
                                                                 : Texture->LoadFromFile(Path, Reason);
  if (!Loaded)
    std::fprintf(stderr, "Warning: cannot load texture \"%s\": %s\n", Path.c_str(), Reason.c_str());
  Texture->Name = Name;
  return Texture;
}
