// Command lines of the program and the tools: CLI11 with one help style
// and one way of ending on --help, --version and usage errors.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// --version, printing the name and the project's version.
void AddVersionFlag(CLI::App& App);

// "usage:" in the help, and AddVersionFlag.
void SetUpCommandLine(CLI::App& App);

// How a program tells a usage error on Err.
using TUsageError = std::function<void(const CLI::ParseError& Error, std::FILE* Err)>;

// Parses Args (the arguments after the program name) with App. Returns -1
// when the program is to run; otherwise its exit status: 0 after --help or
// --version (written to Out), 2 after a usage error, told by Tell or else
// with the reason and the usage written to Err.
int ParseCommandLine(CLI::App& App, const std::vector<std::string>& Args, std::FILE* Out,
                     std::FILE* Err, const TUsageError& Tell = nullptr);

// For every option naming a file: an empty name names no file, and would
// otherwise run as if the option had not been given.
CLI::Validator FileNameGiven();

// --scene FILE, the same for the program and carsim.
void AddSceneOption(CLI::App& App, std::string& SceneFile);

struct TProgramOptions {
  std::string RecordFile;  // empty: no recording
  std::string ReplayFile;  // empty: play from the keyboard
  std::string SceneFile;   // empty: the built-in scene
  // The drives raced as ghosts, at most MaxGhostOptions; none given: the
  // race's own (the best kept, else the author's).
  std::vector<std::string> GhostFiles;
  // The window: --size WxH, or --fullscreen (its size is then the screen's,
  // which the caller finds); --hud shows the head-up display from the start.
  int32_t Width = 800;
  int32_t Height = 600;
  bool FullScreen = false;
  bool Hud = false;
  // --courses: list the courses and end, opening no window.
  bool Courses = false;
};

// The most --ghost options.
constexpr size_t MaxGhostOptions = 3;

// The smallest window --size accepts.
constexpr int32_t MinWidth = 320;
constexpr int32_t MinHeight = 240;

// "WxH" as two whole numbers; false for anything else.
bool ParseWindowSize(const std::string& Text, int32_t& Width, int32_t& Height);

// Tells the screen's size; false when it cannot be found out.
using TScreenSize = std::function<bool(int32_t& Width, int32_t& Height)>;

// The program's own command line, as ParseCommandLine. ScreenSize, asked
// only for a --size, bounds it from above.
int ParseProgramOptions(const std::vector<std::string>& Args, TProgramOptions& Options,
                        std::FILE* Out, std::FILE* Err, const TScreenSize& ScreenSize = nullptr);
