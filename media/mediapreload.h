// Reads mesh files and decodes texture images on a thread of its own, so
// that start-up can do it while the window opens. The media manager takes
// the results in place of reading the files itself.
#pragma once

#include <SDL/SDL_thread.h>

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/meshunit.h"
#include "media/textureunit.h"

class TMediaPreload {
 public:
  // Starts reading Folder + name + ".mesh" and Folder + name + ".png" for
  // each name, in the order given.
  TMediaPreload(const std::string& Folder, std::vector<std::string> MeshNames,
                std::vector<std::string> TextureNames);
  // Waits for the thread: a preload nobody took from is finished, not cut off.
  ~TMediaPreload();
  TMediaPreload(const TMediaPreload&) = delete;
  TMediaPreload& operator=(const TMediaPreload&) = delete;

  // The mesh read for Name, once; waits for it, and raises the error its
  // loading raised. Null when Name was not preloaded or was taken already.
  std::unique_ptr<TMesh> TakeMesh(const std::string& Name);
  // Likewise the image decoded for Name; false when there is none to take.
  bool TakeImage(const std::string& Name, TImageRGB& Image);

 private:
  static int Work(void* Preload);

  template <class T>
  using TJobs = std::vector<std::pair<std::string, std::future<T>>>;
  TJobs<std::unique_ptr<TMesh>> Meshes;
  TJobs<TImageRGB> Images;
  // Each task keeps its own result or error for whoever takes it.
  std::vector<std::packaged_task<std::unique_ptr<TMesh>()>> MeshTasks;
  std::vector<std::packaged_task<TImageRGB()>> ImageTasks;
  // An SDL thread: SDL keeps the error text of its own threads apart, so
  // what the image decoder reports cannot change the main thread's.
  SDL_Thread* Worker = nullptr;
};
