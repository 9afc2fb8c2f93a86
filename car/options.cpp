#include "car/options.h"

void SetUpCommandLine(CLI::App& App) {
  App.get_formatter()->label("Usage", "usage");
  App.set_version_flag("--version", App.get_name() + " " CAR_VERSION);
}

CLI::Validator FileNameGiven() {
  return CLI::Validator(
      [](std::string& Text) { return Text.empty() ? std::string("the file name is empty") : std::string(); },
      "", "");
}

int ParseCommandLine(CLI::App& App, const std::vector<std::string>& Args, std::FILE* Out,
                     std::FILE* Err) {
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
    std::fprintf(Err, "%s: %s\n%s", App.get_name().c_str(), Error.what(), App.help().c_str());
    return 2;
  }
  return -1;
}

int ParseProgramOptions(const std::vector<std::string>& Args, TProgramOptions& Options,
                        std::FILE* Out, std::FILE* Err) {
  CLI::App App(
      "A driving sandbox: the arrows drive and steer, Tab rolls the car, 0 to 7 repaint it, "
      "Escape quits. Reads its meshes and textures from obj/ in the current folder, or else from the media installed beside it (../share/car/obj).",
      "car");
  SetUpCommandLine(App);
  CLI::Option* Record =
      App.add_option("--record", Options.RecordFile,
                     "play as usual and write the drive to FILE: every change of the held keys "
                     "or the skin with its physics step, then the steps run and the final pose")
          ->type_name("FILE")
          ->check(FileNameGiven());
  App.add_option("--replay", Options.ReplayFile,
                 "play a recorded drive back on screen (only Escape and closing the window are "
                 "read from the keyboard), then compare the final pose with the recorded one")
      ->type_name("FILE")
      ->check(FileNameGiven())
      ->excludes(Record);
  return ParseCommandLine(App, Args, Out, Err);
}
