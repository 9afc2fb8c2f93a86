#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/files.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool WaitFor(double Seconds, const std::function<bool()>& Done) {
  const auto End = Clock::now() + std::chrono::duration<double>(Seconds);
  for (;;) {
    // Done is tested before the clock, so it runs at least once even with Seconds 0.
    if (Done()) return true;
    if (Clock::now() > End) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEnvChanges CarEnv(const std::string& Display) {
  const char* Asan = std::getenv("ASAN_OPTIONS");
  // An empty value means the variable is removed in the child. The leak option is appended to keep
  // the caller's other settings.
  return {{"DISPLAY", Display},
          {"SDL_VIDEODRIVER", ""},
          {"ASAN_OPTIONS", std::string(Asan ? Asan : "") + ":detect_leaks=0"}};
}

TChild::TChild(const std::vector<std::string>& Argv, const fs::path& Dir, const TEnvChanges& Env,
               const fs::path& Logs, uint64_t DataBytes)
    : OutPath(Logs / "stdout.txt"), ErrPath(Logs / "stderr.txt") {
  // Nothing of an earlier run is read as this one's.
  std::error_code Ignored;
  fs::create_directories(Logs, Ignored);
  WriteFile(OutPath, "");
  WriteFile(ErrPath, "");
  Pid = fork();
  if (Pid == 0) {
    for (const auto& [Name, Value] : Env) {
      if (Value.empty())
        unsetenv(Name.c_str());
      else
        setenv(Name.c_str(), Value.c_str(), 1);
    }
    const int Out = open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int Err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Out < 0 || Err < 0 || chdir(Dir.c_str()) != 0) _exit(127);
    const struct rlimit Data = {rlim_t(DataBytes), rlim_t(DataBytes)};
    if (DataBytes > 0 && !AddressSanitized && setrlimit(RLIMIT_DATA, &Data) != 0) _exit(127);
    dup2(Out, 1);
    dup2(Err, 2);
    std::vector<char*> Args;
    for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
    Args.push_back(nullptr);
    execv(Args[0], Args.data());
    _exit(127);
  }
}

TChild::~TChild() {
  if (Pid > 0 && !ExitState) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
}

bool TChild::Running() {
  if (ExitState) return false;
  int S = 0;
  // Once reaped, the pid may be reused, so ExitState stops later calls from waiting on it or
  // signalling it.
  if (waitpid(Pid, &S, WNOHANG) == Pid) ExitState = S;
  return !ExitState;
}

std::optional<int> TChild::WaitExit(double Seconds) {
  if (!WaitFor(Seconds, [&] { return !Running(); })) return std::nullopt;
  // A child ended by a signal reports 128 plus its number: SIGTERM, 15, gives 143.
  if (!WIFEXITED(*ExitState)) return 128 + WTERMSIG(*ExitState);
  return WEXITSTATUS(*ExitState);
}

std::optional<int> TChild::Quit(double Seconds) {
  if (Running()) kill(Pid, SIGTERM);
  return WaitExit(Seconds);
}

std::string TChild::Stderr() const { return ReadFile(ErrPath); }
std::string TChild::Stdout() const { return ReadFile(OutPath); }

TXServer::TXServer() {
  int Fds[2];
  if (pipe(Fds) != 0) return;
  Pid = fork();
  if (Pid == 0) {
    close(Fds[0]);
    const int Null = open("/dev/null", O_WRONLY);
    dup2(Null, 1);
    dup2(Null, 2);
    const std::string Fd = std::to_string(Fds[1]);
    // -noreset: the server must not drop everything when a client leaves.
    execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end closed, a server that dies causes end of file here instead of a
  // wait to the deadline.
  close(Fds[1]);
  std::string Number;
  pollfd P{Fds[0], POLLIN, 0};
  const auto End = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < End && poll(&P, 1, 200) >= 0) {
    if (!(P.revents & (POLLIN | POLLHUP))) continue;
    char C;
    // The display number ends with a newline: "99" and a newline make Name ":99".
    if (read(Fds[0], &C, 1) != 1 || C == '\n') break;
    Number += C;
  }
  close(Fds[0]);
  if (!Number.empty()) Name = ":" + Number;
}

TXServer::~TXServer() {
  if (Pid > 0) {
    kill(Pid, SIGTERM);
    waitpid(Pid, nullptr, 0);
  }
}
