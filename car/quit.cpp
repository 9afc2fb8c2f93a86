#include "car/quit.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <thread>

namespace {

std::atomic<int> Asked{0};  // the first signal, 0 before it
sem_t Woken;
struct sigaction Ours, Chained[NSIG];
void (*Words)() = nullptr;

void OnSignal(int Signal) {
  int None = 0;
  // Only the first wakes the watchdog; sem_post is safe in a handler.
  if (Asked.compare_exchange_strong(None, Signal)) sem_post(&Woken);
  const struct sigaction& Next = Chained[Signal];
  if (Next.sa_flags & SA_SIGINFO) return;  // SDL 1.2 installs plain handlers
  if (Next.sa_handler == SIG_DFL || Next.sa_handler == SIG_IGN) return;
  Next.sa_handler(Signal);
  // SDL's handler puts itself back in ours' place.
  sigaction(Signal, &Ours, nullptr);
}

void Watch() {
  while (sem_wait(&Woken) != 0) {
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Should the last words or the flush block (a pipe nobody reads), the
  // alarm ends the process a second later all the same.
  signal(SIGALRM, SIG_DFL);
  alarm(1);
  if (Words) Words();
  // Not while the main thread holds it, blocked in a write.
  if (ftrylockfile(stdout) == 0) std::fflush(stdout);
  _exit(128 + Asked.load());
}

}  // namespace

int QuitSignal() { return Asked.load(std::memory_order_relaxed); }
bool QuitAsked() { return QuitSignal() != 0; }

void QuitOnSignals(void (*LastWords)()) {
  static bool Installed = false;
  if (Installed) return;
  Installed = true;
  Words = LastWords;
  sem_init(&Woken, 0, 0);
  std::thread(Watch).detach();
  Ours.sa_handler = OnSignal;
  sigemptyset(&Ours.sa_mask);
  Ours.sa_flags = SA_RESTART;
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(Signal, &Ours, &Chained[Signal]);
}
