#include "tools/carsim/sweep.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "car/race.h"
#include "car/world.h"
#include "xml/error.h"

namespace {

// A line fell when it ended this far below the lowest ground, or below its
// start where there is none.
constexpr double FallDepth = 10;

double LowestGround(const TScene& Scene, double Start) {
  double Low = Start;
  for (const TThing& Thing : Scene.Things)
    if (Thing.Kind == tkGround) Low = std::min(Low, double(Thing.Place[1]));
  return Low;
}

// A line's record in a worker's pipe: its index, then the result and its
// path; an index of -1 carries an error's message instead.
void Put(std::string& Bytes, const void* Data, size_t Size) {
  Bytes.append(static_cast<const char*>(Data), Size);
}

std::string Record(int32_t Index, const TLineResult& R) {
  std::string Bytes;
  const int32_t Head[3] = {Index, int32_t(R.End), int32_t(R.Gate)};
  const double End[2] = {R.X, R.Z};
  const uint64_t Count = R.Path.size();
  Put(Bytes, Head, sizeof Head);
  Put(Bytes, End, sizeof End);
  Put(Bytes, &Count, sizeof Count);
  Put(Bytes, R.Path.data(), Count * sizeof(double));
  return Bytes;
}

std::string ErrorRecord(const std::string& Message) {
  std::string Bytes;
  const int32_t Index = -1;
  const uint64_t Size = Message.size();
  Put(Bytes, &Index, sizeof Index);
  Put(Bytes, &Size, sizeof Size);
  return Bytes + Message;
}

// Reads the records of Bytes into Results; false when they are cut short.
bool Take(const std::string& Bytes, std::vector<TLineResult>& Results, std::vector<bool>& Done,
          std::string& Error) {
  size_t At = 0;
  const auto Get = [&](void* Data, size_t Size) {
    if (Bytes.size() - At < Size) return false;
    if (Size > 0) std::memcpy(Data, Bytes.data() + At, Size);
    At += Size;
    return true;
  };
  while (At < Bytes.size()) {
    int32_t Index = 0;
    uint64_t Count = 0;
    if (!Get(&Index, sizeof Index)) return false;
    if (Index < 0) {
      if (!Get(&Count, sizeof Count) || Bytes.size() - At < Count) return false;
      Error = Bytes.substr(At, Count);
      return true;
    }
    if (size_t(Index) >= Results.size()) return false;
    TLineResult& R = Results[size_t(Index)];
    int32_t Rest[2] = {0, 0};
    double End[2] = {0, 0};
    if (!Get(Rest, sizeof Rest) || !Get(End, sizeof End) || !Get(&Count, sizeof Count) ||
        (Bytes.size() - At) / sizeof(double) < Count)
      return false;
    R.End = TLineEnd(Rest[0]), R.Gate = Rest[1], R.X = End[0], R.Z = End[1];
    R.Path.resize(Count);
    Get(R.Path.data(), Count * sizeof(double));
    Done[size_t(Index)] = true;
  }
  return true;
}

bool WriteAll(int Fd, const std::string& Bytes) {
  for (size_t At = 0; At < Bytes.size();) {
    const ssize_t Written = write(Fd, Bytes.data() + At, Bytes.size() - At);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return false;
    At += size_t(Written);
  }
  return true;
}

// A worker: the lines from First on, every Jobs-th, each record written
// as soon as it is driven.
[[noreturn]] void Work(const TSweep& Sweep, const std::vector<double>& Offsets,
                       const std::vector<double>& Headings, size_t First, size_t Jobs, int Fd) {
  int Status = 0;
  try {
    for (size_t I = First; I < Offsets.size() * Headings.size(); I += Jobs) {
      const TLineResult R = DriveLine(Sweep, Offsets[I / Headings.size()], Headings[I % Headings.size()]);
      if (!WriteAll(Fd, Record(int32_t(I), R))) {
        Status = 1;
        break;
      }
    }
  } catch (const std::exception& E) {
    WriteAll(Fd, ErrorRecord(E.what()));
    Status = 1;
  }
  close(Fd);
  // The parent's buffers and destructors are the parent's to run.
  _exit(Status);
}

}  // namespace

const char* EndName(TLineEnd End) {
  switch (End) {
    case leFinished: return "finished";
    case lePassedGate: return "passed gate";
    case leFell: return "fell";
    case leOnItsRoof: return "on its roof";
    case leStopped: return "stopped";
    case leMoving: return "moving";
  }
  return "";
}

std::string ResultText(const TLineResult& Result) {
  return Result.End == lePassedGate ? "passed gate " + std::to_string(Result.Gate) : EndName(Result.End);
}

TLineResult DriveLine(const TSweep& Sweep, double Offset, double Heading) {
  TSimulator Sim(*Sweep.Scene, std::make_unique<TBorrowedMediaManager>(*Sweep.Media));
  TWorld& World = *Sim.Prog.World;
  TPlace Place = Sweep.Place;
  // Forward is (sin, cos) in X and Z, so the right, seen from above with
  // +Y up, is (-cos, sin).
  const double Turn = Place.Heading * M_PI / 180;
  Place.Position[0] -= Offset * std::cos(Turn);
  Place.Position[2] += Offset * std::sin(Turn);
  Place.Heading += Heading;
  // Not the race's practice: the line is the run, its clock starting with
  // the first drive key.
  World.TakeCarTo(Place);

  std::vector<TGate> Gates;
  if (Sweep.Scene->Race)
    for (const TThing& Thing : Sweep.Scene->Things)
      if (Thing.Kind == tkCheckpoint) Gates.push_back(GateOf(Thing));
  // From the race's start the gates count as the race's do, from its first;
  // from elsewhere that one is behind, so they count on from the first gate
  // the line passes.
  const bool FromStart = Sweep.Scene->Race && Sweep.Place.Name == Sweep.Scene->Race->Start;
  int FirstGate = FromStart ? 0 : -1, Passed = 0;

  TLineResult R;
  const dBodyID Chassis = World.Car->ChassisBody;
  const dReal* At = dBodyGetPosition(Chassis);
  if (Sweep.KeepPaths) R.Path = {At[0], At[2]};
  for (int Step = 1; Step <= Sweep.Steps; ++Step) {
    const dReal From[3] = {At[0], At[1], At[2]};
    Sim.Hold(HeldKeys(Sweep.Holds, Step));
    Sim.Step();
    if (Sweep.KeepPaths) R.Path.insert(R.Path.end(), {At[0], At[2]});
    if (Gates.empty()) continue;
    if (FirstGate < 0) {
      for (size_t G = 0; G < Gates.size() && FirstGate < 0; ++G)
        if (Passes(Gates[G], From, At)) FirstGate = int(G), Passed = 1;
    } else if (Passes(Gates[size_t(FirstGate + Passed) % Gates.size()], From, At)) {
      ++Passed;
    }
  }
  const dReal* V = dBodyGetLinearVel(Chassis);
  const dReal* Turned = dBodyGetRotation(Chassis);
  const bool Still = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]) < StoppedSpeed;
  R.X = At[0], R.Z = At[2];
  R.Gate = Passed == 0 ? 0 : (FirstGate + Passed - 1) % int(Gates.size()) + 1;
  if (Sim.Prog.Race && Sim.Prog.Race->Finished())
    R.End = leFinished;
  else if (R.Gate > 0)
    R.End = lePassedGate;
  else if (At[1] < LowestGround(*Sweep.Scene, Place.Position[1]) - FallDepth)
    R.End = leFell;
  else if (Still)
    R.End = Turned[5] < 0 ? leOnItsRoof : leStopped;  // the up axis's Y
  return R;
}

std::vector<TLineResult> DriveLines(const TSweep& Sweep, const std::vector<double>& Offsets,
                                    const std::vector<double>& Headings, int Jobs) {
  const size_t Lines = Offsets.size() * Headings.size();
  std::vector<TLineResult> Results(Lines);
  const size_t Workers = std::min(Lines, size_t(std::max(Jobs, 1)));
  if (Workers <= 1) {
    for (size_t I = 0; I < Lines; ++I)
      Results[I] = DriveLine(Sweep, Offsets[I / Headings.size()], Headings[I % Headings.size()]);
    return Results;
  }
  // Processes, not threads: this ODE keeps its collision caches in globals
  // (it is built without thread-local data), so two worlds stepped at once
  // in one process would share them.
  std::fflush(nullptr);
  std::vector<pid_t> Pids;
  std::vector<int> Fds;
  std::string Failure;
  for (size_t W = 0; W < Workers; ++W) {
    int Pipe[2];
    if (pipe(Pipe) != 0) {
      Failure = std::string("no pipe for a worker: ") + std::strerror(errno);
      break;
    }
    const pid_t Pid = fork();
    if (Pid == 0) {
      close(Pipe[0]);
      for (const int Fd : Fds) close(Fd);
      Work(Sweep, Offsets, Headings, W, Workers, Pipe[1]);
    }
    close(Pipe[1]);
    if (Pid < 0) {
      close(Pipe[0]);
      Failure = std::string("no worker process: ") + std::strerror(errno);
      break;
    }
    Pids.push_back(Pid);
    Fds.push_back(Pipe[0]);
  }
  // Every pipe read as it fills, so that no worker waits on another's.
  std::vector<std::string> Bytes(Fds.size());
  std::vector<pollfd> Open;
  for (const int Fd : Fds) Open.push_back({Fd, POLLIN, 0});
  for (size_t Left = Open.size(); Left > 0;) {
    if (poll(Open.data(), Open.size(), -1) < 0) {
      if (errno == EINTR) continue;
      Failure = std::string("cannot wait for the workers: ") + std::strerror(errno);
      break;
    }
    for (size_t W = 0; W < Open.size(); ++W) {
      if (Open[W].fd < 0 || Open[W].revents == 0) continue;
      char Chunk[65536];
      const ssize_t Read = read(Open[W].fd, Chunk, sizeof Chunk);
      if (Read < 0 && errno == EINTR) continue;
      if (Read > 0) {
        Bytes[W].append(Chunk, size_t(Read));
        continue;
      }
      close(Open[W].fd);
      Open[W].fd = -1;
      --Left;
    }
  }
  for (const pollfd& P : Open)
    if (P.fd >= 0) close(P.fd);
  std::vector<bool> Done(Lines, false);
  for (size_t W = 0; W < Pids.size(); ++W) {
    int Status = 0;
    while (waitpid(Pids[W], &Status, 0) < 0 && errno == EINTR) {
    }
    std::string Error;
    if (!Take(Bytes[W], Results, Done, Error) && Failure.empty())
      Failure = "a worker's results were cut short";
    if (!Error.empty() && Failure.empty()) Failure = Error;
    if (WIFSIGNALED(Status) && Failure.empty())
      Failure = "a worker was ended by signal " + std::to_string(WTERMSIG(Status));
  }
  if (Failure.empty())
    for (size_t I = 0; I < Lines && Failure.empty(); ++I)
      if (!Done[I]) Failure = "a worker did not drive its lines";
  if (!Failure.empty()) throw TError(Failure);
  return Results;
}
