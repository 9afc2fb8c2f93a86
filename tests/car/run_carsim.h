// carsim run as a program, for the tests that drive it from outside.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

struct TCarsimResult {
  int Status = -1;
  std::string Out, Err;
};

// Runs carsim with Args (shell words) in Dir (the project root by default).
inline TCarsimResult RunCarsim(const std::string& Args, const std::string& Dir = ".") {
  // Test cases may run side by side, each in its own process.
  const std::string Err =
      ::testing::TempDir() + "carsim_err_" + std::to_string(getpid()) + ".txt";
  const std::string Command = "cd '" + Dir + "' && '" CAR_BINARY_DIR "/tools/carsim/carsim' " +
                              Args + " 2>'" + Err + "'";
  TCarsimResult Result;
  FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) return Result;
  char Buffer[4096];
  size_t N;
  while ((N = fread(Buffer, 1, sizeof Buffer, Pipe)) > 0) Result.Out.append(Buffer, N);
  const int Raw = pclose(Pipe);
  Result.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
  std::stringstream Text;
  Text << std::ifstream(Err).rdbuf();
  Result.Err = Text.str();
  std::remove(Err.c_str());
  return Result;
}
