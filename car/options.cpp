#include "car/options.h"

#include "car/keycounts.h"

void AddVersionFlag(CLI::App& App) { App.set_version_flag("--version", App.get_name() + " " CAR_VERSION); }

void SetUpCommandLine(CLI::App& App) {
  App.get_formatter()->label("Usage", "usage");
  AddVersionFlag(App);
}

CLI::Validator FileNameGiven() {
  // To CLI11 an empty result means the value passed; any other text is the error shown.
  return CLI::Validator(
      [](std::string& Text) { return Text.empty() ? std::string("the file name is empty") : std::string(); },
      "", "");
}

void AddSceneOption(CLI::App& App, std::string& SceneFile) {
  App.add_option("--scene", SceneFile,
                 "play the scene file FILE instead of the built-in scene; its meshes and "
                 "textures are looked for in the obj/ folder beside it first. A FILE without "
                 "a slash or the .scene ending that is no file here is an installed course, "
                 "FILE.scene in the courses folder beside the media (--scene circuit)")
      ->type_name("FILE")
      ->check(FileNameGiven());
}

int ParseCommandLine(CLI::App& App, const std::vector<std::string>& Args, std::FILE* Out,
                     std::FILE* Err, const TUsageError& Tell) {
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> Reversed(Args.rbegin(), Args.rend());
    App.parse(Reversed);
  } catch (const CLI::Success& Done) {  // --help, --version
    const std::string Text =
        Done.get_name() == "CallForVersion" ? std::string(Done.what()) + "\n" : App.help();
    std::fputs(Text.c_str(), Out);
    return 0;
  } catch (const CLI::ParseError& Error) {
    if (Tell)
      Tell(Error, Err);
    else
      std::fprintf(Err, "%s: %s\n%s", App.get_name().c_str(), Error.what(), App.help().c_str());
    return 2;
  }
  return -1;
}

// Splits at the first x, so "1x2x3" fails on its second half, "2x3". Width is written before
// Height is looked at: "800x" returns false but leaves Width at 800.
bool ParseWindowSize(const std::string& Text, int32_t& Width, int32_t& Height) {
  const size_t X = Text.find('x');
  if (X == std::string::npos) return false;
  const auto Whole = [](const std::string& Digits, int32_t& Value) {
    // Up to five digits: no window is that large, and no overflow.
    if (Digits.empty() || Digits.size() > 5) return false;
    // Signs and blanks, which stol would accept, are refused here.
    for (char C : Digits)
      if (C < '0' || C > '9') return false;
    Value = int32_t(std::stol(Digits));
    return true;
  };
  return Whole(Text.substr(0, X), Width) && Whole(Text.substr(X + 1), Height);
}

int ParseProgramOptions(const std::vector<std::string>& Args, TProgramOptions& Options,
                        std::FILE* Out, std::FILE* Err, const TScreenSize& ScreenSize) {
  const std::string PlaceKeys = "F1 to F" + std::to_string(PlaceKeyCount);
  CLI::App App(
      "A driving sandbox: the arrows drive and steer, Tab rolls the car, 0 to " +
          std::to_string(SkinKeyCount - 1) + " repaint it, R puts it back at the start (on a race course starts the race again), " +
          PlaceKeys + " take it to the scene's places (the start, the "
      "jump, the loop, the road), P pauses, H shows the head-up display, G shows the ghosts, Escape quits. Reads its meshes and textures from obj/ in the current folder, or else from the media installed beside it (../share/car/obj).",
      "car");
  SetUpCommandLine(App);
  App.add_option("--record", Options.RecordFile,
                 "play as usual and write the drive to FILE: every change of the held keys "
                 "or the skin, every R and " + PlaceKeys + ", each with its physics step, then the "
                 "steps run and the final pose; with --replay, the replay up to where T took it "
                 "over and the drive after it")
      ->type_name("FILE")
      ->check(FileNameGiven());
  App.add_option("--replay", Options.ReplayFile,
                 "play a recorded drive back on screen, then compare the final pose with the "
                 "recorded one. P pauses, . runs one step while paused, ] and [ play faster and "
                 "slower, Home goes back to the start, Page Down and Page Up 10 seconds forward "
                 "and back, C changes the camera (chase, above, free: the arrows move it, "
                 "Shift and the arrows turn it, + and - zoom), T takes over: the keys drive on "
                 "from there, and --record FILE gets the replay up to there and your drive after it")
      ->type_name("FILE")
      ->check(FileNameGiven());
  App.add_option_function<std::vector<std::string>>(
         "--ghost",
         [&](const std::vector<std::string>& Files) {
           if (Files.size() > MaxGhostOptions)
             throw CLI::ValidationError("--ghost", "may be given at most " +
                                                       std::to_string(MaxGhostOptions) + " times");
           Options.GhostFiles = Files;
         },
         "race the recorded drive FILE as a ghost: a see-through car, in a world of its own, "
         "where that drive was at each step, with your difference to it at each gate; up to " +
             std::to_string(MaxGhostOptions) + " times. On a race course the best run kept, "
             "or else the course's author drive, is the ghost unless one is given. G shows "
             "and hides the ghosts")
      ->type_name("FILE")
      ->check(FileNameGiven())
      ->allow_extra_args(false);
  AddSceneOption(App, Options.SceneFile);
  std::string Size;
  CLI::Option* SizeOption =
      App.add_option("--size", Size,
                     "open the window W pixels wide and H high (from 320x240 up to the "
                     "screen's size) instead of 800x600")
          ->type_name("WxH")
          ->check([&](const std::string& Text) -> std::string {
            int32_t W = 0, H = 0;
            if (!ParseWindowSize(Text, W, H)) return "\"" + Text + "\" is not WxH, such as 1024x768";
            if (W < MinWidth || H < MinHeight)
              return Text + " is smaller than " + std::to_string(MinWidth) + "x" +
                     std::to_string(MinHeight);
            int32_t ScreenW = 0, ScreenH = 0;
            if (ScreenSize && ScreenSize(ScreenW, ScreenH) && (W > ScreenW || H > ScreenH))
              return Text + " is larger than the screen, " + std::to_string(ScreenW) + "x" +
                     std::to_string(ScreenH);
            return "";
          });
  App.add_flag("--fullscreen", Options.FullScreen, "fill the whole screen")->excludes(SizeOption);
  App.add_flag("--hud", Options.Hud,
               "start with the head-up display shown (H shows and hides it)");
  CLI::Option* CoursesOption = App.add_flag(
      "--courses", Options.Courses,
      "list the installed courses and the *.scene files in the current folder, each with its "
      "things, its race and your best time on it, then end without opening a window");
  // A list plays nothing: any option of a drive with it is a mistake. Said
  // here rather than by excludes(), which would name it in every option's help.
  App.callback([&App, CoursesOption] {
    if (!*CoursesOption) return;
    for (const CLI::Option* Other : App.get_options())
      if (Other != CoursesOption && *Other)
        throw CLI::ExcludesError(CoursesOption->get_name(), Other->get_name());
  });
  const int Status = ParseCommandLine(App, Args, Out, Err);
  if (Status < 0 && !Size.empty()) ParseWindowSize(Size, Options.Width, Options.Height);
  return Status;
}
