// Shared by the benchmarks that race our XML reader against tinyxml2 and
// pugixml: a heap counter for peak memory per load, and interleaved rounds
// whose medians give the ratios. Include it in one source file per program:
// it replaces the global operator new and delete.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "xml/Tarvo_XMLParser.h"
#include "xml/testing.h"

namespace peers {

inline size_t LiveBytes = 0;
inline size_t PeakBytes = 0;

// Each block carries its size in front, so frees can be counted.
constexpr size_t Header = alignof(std::max_align_t);

inline void* Allocate(size_t Size) {
  char* Block = static_cast<char*>(std::malloc(Size + Header));
  if (!Block) return nullptr;
  *reinterpret_cast<size_t*>(Block) = Size;
  LiveBytes += Size;
  PeakBytes = std::max(PeakBytes, LiveBytes);
  return Block + Header;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
inline void Free(void* Memory) {
  if (!Memory) return;
  char* Block = static_cast<char*>(Memory) - Header;
  LiveBytes -= *reinterpret_cast<size_t*>(Block);
  std::free(Block);
}
#pragma GCC diagnostic pop

struct TPeer {
  std::string Name;
  // One whole job (a load); returns a checksum of what it read, which must
  // agree between peers.
  std::function<double()> Run;
  // Untimed clean-up after each job (freeing what a parse-only job kept).
  std::function<void()> After = [] {};
  // Memory kept allocated between jobs for the next one to reuse: it counts
  // as growth, since a job uses it.
  std::function<size_t()> Kept = [] { return size_t(0); };
};

// Ours keeps the blocks of documents gone for the next one.
inline size_t OursKept() { return SpareXMLBlockBytes(); }

struct TResult {
  double Ms = 0;          // median time of one job
  double PeakBytes = 0;   // largest heap growth during a job
  double PageFaults = 0;  // minor page faults per job, median
  double Checksum = 0;
};

inline long MinorFaults() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_minflt;
}

// Rounds of one job per peer in turn, so that every peer sees the same
// machine state; the medians are compared.
inline std::vector<TResult> Race(const std::vector<TPeer>& Peers, int Rounds) {
  std::vector<std::vector<double>> Times(Peers.size()), Faults(Peers.size());
  std::vector<TResult> Results(Peers.size());
  for (size_t P = 0; P < Peers.size(); ++P) {  // warm-up
    Results[P].Checksum = Peers[P].Run();
    Peers[P].After();
  }
  for (int Round = 0; Round < Rounds; ++Round)
    for (size_t P = 0; P < Peers.size(); ++P) {
      const size_t LiveBefore = LiveBytes - Peers[P].Kept();
      PeakBytes = LiveBytes;
      const long FaultsBefore = MinorFaults();
      const auto Start = std::chrono::steady_clock::now();
      const double Checksum = Peers[P].Run();
      const auto End = std::chrono::steady_clock::now();
      Faults[P].push_back(double(MinorFaults() - FaultsBefore));
      Times[P].push_back(std::chrono::duration<double, std::milli>(End - Start).count());
      Results[P].PeakBytes = std::max(Results[P].PeakBytes, double(PeakBytes - LiveBefore));
      Peers[P].After();
      if (Checksum != Results[P].Checksum) Results[P].Checksum = -1;  // not reproducible
    }
  const auto Median = [](std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
  };
  for (size_t P = 0; P < Peers.size(); ++P) {
    Results[P].Ms = Median(Times[P]);
    Results[P].PageFaults = Median(Faults[P]);
  }
  return Results;
}

// Runs the race once per benchmark iteration and reports, for the first
// peer (ours), its time and the ratio of its time to every other peer's;
// with Bytes > 0 also each peer's peak heap growth per job over Bytes.
inline void Report(benchmark::State& State, const std::vector<TPeer>& Peers, double Bytes, int Rounds = 7) {
  std::vector<TResult> Results;
  for (auto _ : State) Results = Race(Peers, Rounds);
  for (size_t P = 0; P < Peers.size(); ++P) {
    const std::string& Name = Peers[P].Name;
    State.counters[Name + "_ms"] = Results[P].Ms;
    if (P > 0) State.counters["ours/" + Name] = Results[0].Ms / Results[P].Ms;
    if (Bytes > 0) State.counters[Name + "_peak/size"] = Results[P].PeakBytes / Bytes;
    State.counters[Name + "_faults"] = Results[P].PageFaults;
    if (Results[P].Checksum != Results[0].Checksum)
      State.SkipWithError((Name + " read other values than ours").c_str());
  }
}

// pugixml allocates through these once installed.
inline void CountPugixml() {
  pugi::set_memory_management_functions([](size_t Size) { return Allocate(Size); }, [](void* Memory) { Free(Memory); });
}

}  // namespace peers

// The size header in front of each block confuses GCC's bounds checks.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t Size) {
  if (void* Memory = peers::Allocate(Size)) return Memory;
  throw std::bad_alloc();
}
void* operator new[](size_t Size) { return operator new(Size); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return peers::Allocate(Size); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return peers::Allocate(Size); }
void operator delete(void* Memory) noexcept { peers::Free(Memory); }
void operator delete[](void* Memory) noexcept { peers::Free(Memory); }
void operator delete(void* Memory, size_t) noexcept { peers::Free(Memory); }
void operator delete[](void* Memory, size_t) noexcept { peers::Free(Memory); }
