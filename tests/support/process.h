// Programs run side by side with a test: a child process and a private X
// server, for the tests that drive the real binaries.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Polls Done every 20 ms until it holds or Seconds have passed; whether it held.
bool WaitFor(double Seconds, const std::function<bool()>& Done);

using TEnvChanges = std::vector<std::pair<std::string, std::string>>;

// The environment changes every run of car gets: DISPLAY set to Display
// (unset when empty), no video driver forced, and, in a sanitizer build, no
// leak report at exit. Mesa's software driver is unloaded when the window
// closes, before that report, so its own allocations could no longer be told
// from ours; leaks are checked in process by the GL tests and with valgrind
// instead.
TEnvChanges CarEnv(const std::string& Display);

// Whether this build runs under AddressSanitizer, which reserves far more
// memory than any bound a test may set on a child.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

// A child process; killed and reaped if still running when it goes.
class TChild {
 public:
  // Runs Argv[0] (a path) in Dir with Env changes applied (an empty value
  // unsets), standard output and error going to stdout.txt and stderr.txt
  // in Logs, which are emptied first. DataBytes, when not 0, bounds the
  // child's data (RLIMIT_DATA: its heap and private mappings, not the
  // address space its threads' stacks reserve); none under AddressSanitizer.
  TChild(const std::vector<std::string>& Argv, const std::filesystem::path& Dir,
         const TEnvChanges& Env, const std::filesystem::path& Logs, uint64_t DataBytes = 0);
  ~TChild();
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  bool Running();
  // The exit code (128 + the signal when killed), or nothing when it did
  // not end on its own within Seconds.
  std::optional<int> WaitExit(double Seconds);
  // SDL turns SIGTERM into the quit event, as closing the window does.
  std::optional<int> Quit(double Seconds);
  std::string Stderr() const;
  std::string Stdout() const;

  pid_t Pid = -1;

 private:
  std::optional<int> ExitState;
  std::filesystem::path OutPath, ErrPath;
};

// A private X server on a display number it picks itself.
class TXServer {
 public:
  TXServer();
  ~TXServer();
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  pid_t Pid = -1;
  std::string Name;  // ":N", empty when the server did not come up
};
