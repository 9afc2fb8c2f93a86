// Loaded into a program with LD_PRELOAD: at its first SDL_GL_SwapBuffers the
// frame is swapped and finished, the monotonic time written to the file
// named by FIRST_FRAME_FILE, and the program ended on the spot.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_GL_SwapBuffers(void) {
  using TSwap = void (*)();
  using TFinish = void (*)();
  const auto Swap = reinterpret_cast<TSwap>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
  const auto Finish = reinterpret_cast<TFinish>(dlsym(RTLD_DEFAULT, "glFinish"));
  if (Swap) Swap();
  if (Finish) Finish();  // presented, not merely queued
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  if (const char* Path = std::getenv("FIRST_FRAME_FILE")) {
    if (std::FILE* File = std::fopen(Path, "w")) {
      std::fprintf(File, "%lld %ld\n", static_cast<long long>(Now.tv_sec), Now.tv_nsec);
      std::fclose(File);
    }
  }
  _exit(0);
}
