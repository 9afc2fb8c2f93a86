#include "media/mediamanagerunit.h"

#include "media/mediapreload.h"

TMesh* TCachedMediaManager::GetMesh(const std::string& Name) {
  if (TMesh* Mesh = MeshList.FindByName(Name)) return Mesh;
  // Filed under the mesh's own NAME, which may differ from the request.
  std::unique_ptr<TMesh> Mesh = LoadMesh(Name);
  OwnedMeshes.push_back(std::move(Mesh));
  MeshList.Add(OwnedMeshes.back().get());
  return OwnedMeshes.back().get();
}

TTexture* TCachedMediaManager::GetTexture(const std::string& Name) {
  if (TTexture* Texture = TextureList.FindByName(Name)) return Texture;
  std::unique_ptr<TTexture> Texture = LoadTexture(Name);
  OwnedTextures.push_back(std::move(Texture));
  TextureList.Add(OwnedTextures.back().get());
  return OwnedTextures.back().get();
}

std::unique_ptr<TMesh> TFileMediaManager::LoadMesh(const std::string& Name) {
  if (Preload)
    if (std::unique_ptr<TMesh> Mesh = Preload->TakeMesh(Name)) return Mesh;
  std::unique_ptr<TMesh> Mesh(new TMesh);
  Mesh->LoadFromFile("obj/" + Name + ".mesh");
  return Mesh;
}

std::unique_ptr<TTexture> TFileMediaManager::LoadTexture(const std::string& Name) {
  std::unique_ptr<TTexture> Texture(new TTexture);
  // A file that cannot be loaded leaves texture 0, cached like any other.
  TImageRGB Image;
  if (Preload && Preload->TakeImage(Name, Image))
    UploadImageRGB(Image, Texture->TexId);
  else
    Texture->LoadFromFile("obj/" + Name + ".png");
  Texture->Name = Name;
  return Texture;
}
