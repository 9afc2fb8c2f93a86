// The window's options on the program's command line.
#include <gtest/gtest.h>

#include <cstdio>

#include "car/options.h"

namespace {

// Reads the stream from its start, wherever writing left the position, so a test can write and
// then read through one handle. An empty file gives an empty string.
std::string Contents(std::FILE* File) {
  std::string Text;
  std::rewind(File);
  // C is an int so that EOF stays distinct from a byte of value 0xFF.
  for (int C; (C = std::fgetc(File)) != EOF;) Text += char(C);
  return Text;
}

TEST(ProgramOptions, TheWindowsSizeFullScreenAndTheDisplay) {
  // A screen of 1280 x 1024, as the caller would measure it.
  int ScreenAsked = 0;
  // Returning true tells the parser that W and H were filled in. The counter is captured by
  // reference, so the checks after the table can see whether the parser asked.
  const TScreenSize Screen = [&](int32_t& W, int32_t& H) {
    ++ScreenAsked;
    W = 1280;
    H = 1024;
    return true;
  };
  struct {
    std::vector<std::string> Args;
    // -1 means the options were taken and the program goes on, 2 a refused command line. The zeros
    // for size in the refused rows are placeholders, as the loop compares the options only when
    // Status is negative.
    int Status;
    int32_t Width, Height;
    bool FullScreen, Hud;
    std::string Err;  // the first line
  } const Rows[] = {
      {{}, -1, 800, 600, false, false, ""},
      {{"--size", "1024x768"}, -1, 1024, 768, false, false, ""},
      {{"--size", "320x240", "--hud"}, -1, 320, 240, false, true, ""},
      {{"--size=1280x1024"}, -1, 1280, 1024, false, false, ""},
      {{"--fullscreen"}, -1, 800, 600, true, false, ""},
      {{"--size", "319x240"}, 2, 0, 0, false, false, "car: --size: 319x240 is smaller than 320x240"},
      {{"--size", "320x239"}, 2, 0, 0, false, false, "car: --size: 320x239 is smaller than 320x240"},
      {{"--size", "1281x600"}, 2, 0, 0, false, false,
       "car: --size: 1281x600 is larger than the screen, 1280x1024"},
      {{"--size", "800x1025"}, 2, 0, 0, false, false,
       "car: --size: 800x1025 is larger than the screen, 1280x1024"},
      {{"--size", "800"}, 2, 0, 0, false, false,
       "car: --size: \"800\" is not WxH, such as 1024x768"},
      {{"--size", "800x"}, 2, 0, 0, false, false,
       "car: --size: \"800x\" is not WxH, such as 1024x768"},
      {{"--size", "-800x600"}, 2, 0, 0, false, false,
       "car: --size: \"-800x600\" is not WxH, such as 1024x768"},
      {{"--size", "8e2x600"}, 2, 0, 0, false, false,
       "car: --size: \"8e2x600\" is not WxH, such as 1024x768"},
      {{"--size", "99999999999x600"}, 2, 0, 0, false, false,
       "car: --size: \"99999999999x600\" is not WxH, such as 1024x768"},
      {{"--size"}, 2, 0, 0, false, false, "car: --size: 1 required WxH missing"},
      {{"--size", "800x600", "--fullscreen"}, 2, 0, 0, false, false,
       "car: --size excludes --fullscreen"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Args.empty() ? std::string("none") : Row.Args[0] + " " + Row.Args.back());
    TProgramOptions Options;
    std::FILE* Out = std::tmpfile();
    std::FILE* Err = std::tmpfile();
    ASSERT_TRUE(Out && Err);
    EXPECT_EQ(ParseProgramOptions(Row.Args, Options, Out, Err, Screen), Row.Status);
    const std::string Said = Contents(Err);
    // With nothing written, find gives npos and substr the whole empty string, which matches the
    // empty Err of the accepted rows.
    EXPECT_EQ(Said.substr(0, Said.find('\n')), Row.Err);
    if (Row.Status < 0) {
      EXPECT_EQ(Options.Width, Row.Width);
      EXPECT_EQ(Options.Height, Row.Height);
      EXPECT_EQ(Options.FullScreen, Row.FullScreen);
      EXPECT_EQ(Options.Hud, Row.Hud);
    } else {
      // A refusal also prints the usage somewhere after its first line, so only its presence is
      // checked.
      EXPECT_NE(Said.find("usage: car [OPTIONS]"), std::string::npos) << Said;
    }
    std::fclose(Out);
    std::fclose(Err);
  }
  // The screen is measured for a --size only, so that a plain start and
  // --help touch no display.
  TProgramOptions Options;
  // The --size rows above have raised the counter, so it starts again from zero for --help.
  ScreenAsked = 0;
  std::FILE* Out = std::tmpfile();
  // Help gives status 0, apart from both -1 and 2, and its text goes to Out rather than to the
  // error stream.
  EXPECT_EQ(ParseProgramOptions({"--help"}, Options, Out, stderr, Screen), 0);
  const std::string Help = Contents(Out);
  std::fclose(Out);
  EXPECT_EQ(ScreenAsked, 0);
  for (const char* Listed : {"--size WxH", "--fullscreen", "--hud", "P pauses", "H shows"})
    EXPECT_NE(Help.find(Listed), std::string::npos) << Listed << " in\n" << Help;
  // With no screen to measure, only the lower bound holds.
  EXPECT_EQ(ParseProgramOptions({"--size", "9000x9000"}, Options, stdout, stderr,
                                [](int32_t&, int32_t&) { return false; }),
            -1);
  // The parser did not fall back to the default 800 or clamp the value: an unmeasured screen
  // leaves 9000 as given.
  EXPECT_EQ(Options.Width, 9000);
}

}  // namespace
