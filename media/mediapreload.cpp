#include "media/mediapreload.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

template <class T>
std::future<T>* Find(std::vector<std::pair<std::string, std::future<T>>>& Jobs, const std::string& Name) {
  for (auto& Job : Jobs)
    if (Job.first == Name && Job.second.valid()) return &Job.second;
  return nullptr;
}

}  // namespace

TMediaPreload::TMediaPreload(const std::string& Folder, std::vector<std::string> MeshNames,
                             std::vector<std::string> TextureNames) {
  for (std::string& Name : MeshNames) {
    MeshTasks.emplace_back([Path = Folder + Name + ".mesh"] {
      std::unique_ptr<TMesh> Mesh(new TMesh);
      Mesh->LoadFromFile(Path);
      return Mesh;
    });
    Meshes.emplace_back(std::move(Name), MeshTasks.back().get_future());
  }
  for (std::string& Name : TextureNames) {
    ImageTasks.emplace_back([Path = Folder + Name + ".png"] { return DecodeImageRGB(Path); });
    Images.emplace_back(std::move(Name), ImageTasks.back().get_future());
  }
  Worker = SDL_CreateThread(Work, this);
  if (!Worker) Work(this);  // no thread to be had: read here and now
}

TMediaPreload::~TMediaPreload() {
  if (Worker) SDL_WaitThread(Worker, nullptr);
}

int TMediaPreload::Work(void* Preload) {
  // Where this thread and the one opening the window share a processor, the
  // window goes first: it is what start-up waits for, and what is read here
  // is taken only once it is open. (Linux sets a nice value per thread.)
  setpriority(PRIO_PROCESS, id_t(gettid()), 10);
  TMediaPreload& Self = *static_cast<TMediaPreload*>(Preload);
  for (auto& Task : Self.MeshTasks) Task();
  for (auto& Task : Self.ImageTasks) Task();
  return 0;
}

std::unique_ptr<TMesh> TMediaPreload::TakeMesh(const std::string& Name) {
  std::future<std::unique_ptr<TMesh>>* Job = Find(Meshes, Name);
  return Job ? Job->get() : nullptr;
}

bool TMediaPreload::TakeImage(const std::string& Name, TImageRGB& Image) {
  std::future<TImageRGB>* Job = Find(Images, Name);
  if (!Job) return false;
  Image = Job->get();
  return true;
}
