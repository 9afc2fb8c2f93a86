// Command lines of the program and the tools: CLI11 with one help style
// and one way of ending on --help, --version and usage errors.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

// "usage:" in the help, and --version printing the name and the project's
// version.
void SetUpCommandLine(CLI::App& App);

// Parses Args (the arguments after the program name) with App. Returns -1
// when the program is to run; otherwise its exit status: 0 after --help or
// --version (written to Out), 2 after a usage error (the reason and the
// usage written to Err).
int ParseCommandLine(CLI::App& App, const std::vector<std::string>& Args, std::FILE* Out,
                     std::FILE* Err);

// For every option naming a file: an empty name names no file, and would
// otherwise run as if the option had not been given.
CLI::Validator FileNameGiven();

struct TProgramOptions {
  std::string RecordFile;  // empty: no recording
  std::string ReplayFile;  // empty: play from the keyboard
};

// The program's own command line, as ParseCommandLine.
int ParseProgramOptions(const std::vector<std::string>& Args, TProgramOptions& Options,
                        std::FILE* Out, std::FILE* Err);
