// Shell commands run to their end, with their status and output.
#pragma once

#include <filesystem>
#include <string>

// For a shell command line; our paths hold no single quotes.
std::string Quoted(const std::filesystem::path& Path);

struct TRun {
  int Status = -1;  // the exit status, -1 when it did not exit
  std::string Out, Err;
};

// Runs a shell command line in Dir; its output is kept apart from Dir, so
// the folder holds only what the test put there.
TRun RunIn(const std::filesystem::path& Dir, const std::string& Command);

// Runs the built carsim with Args (shell words) in Dir.
TRun RunCarsim(const std::string& Args, const std::filesystem::path& Dir = ".");
