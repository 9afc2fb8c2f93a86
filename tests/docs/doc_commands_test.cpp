// Every command the manual shows is run, and what it prints is compared
// with what the page shows.
//
// A command shown to be run stands in a fenced block whose info string is
// "console". In it, a line starting with "$ " is a command; a command line
// ending in "\" goes on on the next line; a command with a here-document
// (<<'EOF' or <<EOF) takes the lines up to its terminator as part of it.
// The lines after a command, up to the next "$ " line or the block's end,
// are what it prints: standard output and error together, as a terminal 80
// columns wide shows them. A shown line that is exactly "..." stands for any
// number of lines. Trailing blanks are ignored; no shown lines means the
// command prints nothing. Blocks of any other info string are not run.
//
// The commands of one page run in order, with bash -c, in one scratch
// folder made for the page, holding the links obj, courses and tools (to
// the source tree's) and build (to the build folder: build/car/car,
// build/tools/carsim/carsim, build/tools/meshcheck/meshcheck), with HOME
// and XDG_DATA_HOME inside it, LC_ALL=C and a private X server. A command
// with the program's window shown after 4 s is ended as closing the window
// ends it and must then exit with 0; any other must end within 120 s. The
// exit status is compared only where the page shows it (; echo "status $?").
#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

// Last: its macros would clash with names in the headers above.
#include <X11/Xlib.h>
#undef Bool
#undef None
#undef Status

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using TLines = std::vector<std::string>;

struct TShownCommand {
  int Line = 0;         // of its "$ " in the page, from 1
  std::string Command;  // as bash -c gets it, continuation lines and here-documents kept
  int ShownLine = 0;    // the page's line of the first shown line
  TLines Shown;         // what the page shows it printing
};

std::string CutTrailingBlanks(std::string Line) {
  Line.erase(Line.find_last_not_of(" \t\r") + 1);
  return Line;
}

TLines LinesOf(const std::string& Text) {
  TLines Lines;
  size_t From = 0;
  while (From < Text.size()) {
    const size_t End = std::min(Text.find('\n', From), Text.size());
    Lines.push_back(Text.substr(From, End - From));
    From = End + 1;
  }
  return Lines;
}

// A tab as a terminal shows it: blanks up to the next multiple of 8 (ls
// aligns its columns with them).
std::string ExpandTabs(const std::string& Line) {
  std::string Shown;
  for (char C : Line) {
    if (C != '\t') Shown += C;
    else Shown.append(8 - Shown.size() % 8, ' ');
  }
  return Shown;
}

// Text's lines as compared: tabs expanded, trailing blanks and trailing
// empty lines cut.
TLines Compared(TLines Lines) {
  for (std::string& Line : Lines) Line = CutTrailingBlanks(ExpandTabs(Line));
  while (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
  return Lines;
}

// A fence opens a block: its indent, its run of ` or ~, its info string's
// first word.
struct TFence {
  size_t Indent = 0;
  std::string Marks, Info;
};

std::optional<TFence> FenceOf(const std::string& Line) {
  static const std::regex Fence(R"(^( *)(`{3,}|~{3,})\s*([^\s`]*).*$)");
  std::smatch M;
  if (!std::regex_match(Line, M, Fence)) return std::nullopt;
  return TFence{size_t(M[1].length()), M[2], M[3]};
}

bool Closes(const TFence& Open, const std::string& Line) {
  const std::optional<TFence> F = FenceOf(Line);
  return F && F->Info.empty() && F->Marks[0] == Open.Marks[0] &&
         F->Marks.size() >= Open.Marks.size() && CutTrailingBlanks(Line).back() == F->Marks[0];
}

// The terminators of the here-documents in Command, in order ("<<<" is a
// here-string, not one).
std::vector<std::string> HereDocEnds(const std::string& Command) {
  static const std::regex Start(R"((^|[^<])<<(-?)\s*(['"]?)([A-Za-z_][A-Za-z0-9_]*)\3)");
  std::vector<std::string> Ends;
  for (auto It = std::sregex_iterator(Command.begin(), Command.end(), Start);
       It != std::sregex_iterator(); ++It)
    Ends.push_back((*It)[2].str() + (*It)[4].str());
  return Ends;
}

bool EndsHereDoc(const std::string& End, const std::string& Line) {
  if (End[0] != '-') return Line == End;
  return Line.substr(std::min(Line.find_first_not_of('\t'), Line.size())) == End.substr(1);
}

std::vector<TShownCommand> ShownCommands(const std::string& Page) {
  const TLines Lines = LinesOf(Page);
  std::vector<TShownCommand> Commands;
  std::optional<TFence> Block;
  bool CommandOpen = false;  // a command of this block takes the lines that follow
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (!Block) {
      Block = FenceOf(Lines[I]);
      CommandOpen = false;
      continue;
    }
    if (Closes(*Block, Lines[I])) {
      Block.reset();
      continue;
    }
    if (Block->Info != "console") continue;
    // A block in a list item is indented as its fence is.
    const auto Inside = [&](size_t At) {
      const std::string& L = Lines[At];
      return L.substr(std::min(L.find_first_not_of(' '), std::min(Block->Indent, L.size())));
    };
    const std::string Line = Inside(I);
    if (Line.rfind("$ ", 0) != 0) {
      if (CommandOpen) Commands.back().Shown.push_back(Line);
      continue;
    }
    TShownCommand Command{int(I) + 1, Line.substr(2), 0, {}};
    while (Command.Command.back() == '\\' && I + 1 < Lines.size() && !Closes(*Block, Lines[I + 1]))
      Command.Command += "\n" + Inside(++I);
    for (const std::string& End : HereDocEnds(Command.Command)) {
      while (I + 1 < Lines.size() && !Closes(*Block, Lines[I + 1])) {
        Command.Command += "\n" + Inside(++I);
        if (EndsHereDoc(End, Inside(I))) break;
      }
    }
    Command.ShownLine = int(I) + 2;
    Commands.push_back(Command);
    CommandOpen = true;
  }
  for (TShownCommand& Command : Commands) Command.Shown = Compared(Command.Shown);
  return Commands;
}

// Whether Printed is what Shown shows, a "..." line standing for any lines.
bool Fits(const TLines& Shown, const TLines& Printed) {
  size_t S = 0, P = 0;
  std::optional<size_t> Star;  // the last "..." seen, and where its match ends
  size_t StarP = 0;
  while (P < Printed.size()) {
    if (S < Shown.size() && Shown[S] == "...") {
      Star = S++;
      StarP = P;
    } else if (S < Shown.size() && Shown[S] == Printed[P]) {
      ++S;
      ++P;
    } else if (Star) {
      S = *Star + 1;
      P = ++StarP;
    } else {
      return false;
    }
  }
  while (S < Shown.size() && Shown[S] == "...") ++S;
  return S == Shown.size();
}

std::string Quoted(const TLines& Lines, size_t At) {
  return At < Lines.size() ? "\"" + Lines[At] + "\"" : "(nothing)";
}

// Where Printed first goes otherwise than Shown, from its start up to the
// first "..." or else from its end back to the last.
std::string FirstDifference(const TShownCommand& Command, const TLines& Printed) {
  const TLines& Shown = Command.Shown;
  size_t I = 0;
  while (I < Shown.size() && I < Printed.size() && Shown[I] != "..." && Shown[I] == Printed[I]) ++I;
  if (I == Shown.size() || Shown[I] != "...")
    return "line " + std::to_string(Command.ShownLine + I) + " shows " + Quoted(Shown, I) +
           ", printed line " + std::to_string(I + 1) + " is " + Quoted(Printed, I);
  size_t J = 1;
  while (J <= Shown.size() && J <= Printed.size() && Shown[Shown.size() - J] != "..." &&
         Shown[Shown.size() - J] == Printed[Printed.size() - J])
    ++J;
  if (J <= Shown.size() && Shown[Shown.size() - J] != "...")
    return "line " + std::to_string(Command.ShownLine + Shown.size() - J) + " shows " +
           Quoted(Shown, Shown.size() - J) + ", printed line " +
           (J <= Printed.size() ? std::to_string(Printed.size() - J + 1) + " is " +
                                      Quoted(Printed, Printed.size() - J)
                                : "(none) is (nothing)");
  return "the shown lines between the \"...\" are not printed in that order";
}

std::string Indented(const TLines& Lines, size_t Most = 40) {
  std::string Text;
  for (size_t I = 0; I < Lines.size() && I < Most; ++I) Text += "    " + Lines[I] + "\n";
  if (Lines.size() > Most) Text += "    (" + std::to_string(Lines.size() - Most) + " lines more)\n";
  return Lines.empty() ? "    (nothing)\n" : Text;
}

// Whether a window is shown on the display.
bool WindowShown(Display* X) {
  Window Root, Parent, *Children = nullptr;
  unsigned Count = 0;
  if (!XQueryTree(X, DefaultRootWindow(X), &Root, &Parent, &Children, &Count)) return false;
  bool Shown = false;
  for (unsigned I = 0; I < Count && !Shown; ++I) {
    XWindowAttributes A;
    Shown = XGetWindowAttributes(X, Children[I], &A) && A.map_state == IsViewable;
  }
  if (Children) XFree(Children);
  return Shown;
}

struct TRun {
  std::string Printed;
  int Status = -1;
  bool Closed = false;  // its window was shown and closed
  std::string Trouble;  // why it did not end as a command should
};

// Runs Command with bash in Dir on a terminal of its own, so that its
// output and errors come interleaved as on a screen and line by line (to a
// file, output would be held back past the errors written after it). The
// terminal adds no carriage returns; the input is empty.
TRun RunOnTerminal(const std::string& Command, const fs::path& Dir, const TEnvChanges& Env,
                   Display* X) {
  TRun Run;
  termios Raw{};
  cfmakeraw(&Raw);
  winsize Size{24, 80, 0, 0};
  // Its own session: the signals reach every program of the command. The
  // trap keeps bash on SIGTERM until the program it waits for has ended.
  const std::string Script = "trap : TERM; exec </dev/null; " + Command;
  int Master = -1;
  const pid_t Pid = forkpty(&Master, nullptr, &Raw, &Size);
  if (Pid < 0) {
    Run.Trouble = "no terminal";
    return Run;
  }
  if (Pid == 0) {
    for (const auto& [Name, Value] : Env) {
      if (Value.empty())
        unsetenv(Name.c_str());
      else
        setenv(Name.c_str(), Value.c_str(), 1);
    }
    if (chdir(Dir.c_str()) != 0) _exit(127);
    execl("/bin/bash", "bash", "-c", Script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto Start = Clock::now();
  const auto Since = [](Clock::time_point T) {
    return std::chrono::duration<double>(Clock::now() - T).count();
  };
  Clock::time_point ClosedAt;
  bool Reading = true;
  int State = 0;
  const auto Read = [&](int WaitMs) {
    pollfd P{Master, POLLIN, 0};
    if (!Reading) std::this_thread::sleep_for(std::chrono::milliseconds(WaitMs));
    if (!Reading || poll(&P, 1, WaitMs) <= 0) return false;
    char Bytes[4096];
    const ssize_t N = read(Master, Bytes, sizeof Bytes);
    if (N > 0) Run.Printed.append(Bytes, N);
    Reading = N > 0 || (N < 0 && errno == EINTR);
    return Reading;
  };
  while (waitpid(Pid, &State, WNOHANG) != Pid) {
    Read(20);
    if (!Run.Closed && Since(Start) > 4 && WindowShown(X)) {
      kill(-Pid, SIGTERM);
      Run.Closed = true;
      ClosedAt = Clock::now();
    }
    const bool Late = Run.Closed ? Since(ClosedAt) > 30 : Since(Start) > 120;
    if (Late) {
      Run.Trouble = Run.Closed ? "still running 30 s after its window was closed"
                               : "still running after 120 s";
      kill(-Pid, SIGKILL);
      waitpid(Pid, &State, 0);
      break;
    }
  }
  // What is left of it after bash has gone is the command's too.
  kill(-Pid, SIGKILL);
  while (Read(100)) {
  }
  close(Master);
  Run.Status = WIFEXITED(State) ? WEXITSTATUS(State) : 128 + WTERMSIG(State);
  if (Run.Trouble.empty() && Run.Closed && Run.Status != 0)
    Run.Trouble = "ended with status " + std::to_string(Run.Status) + " when its window was closed";
  return Run;
}

struct TMismatch {
  int Line;  // of the command in the page
  std::string Message;
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Runs the commands of the page Text in a scratch folder of its own; how
// each that did not print what the page shows went.
std::vector<TMismatch> RunPage(const std::string& Text) {
  const std::vector<TShownCommand> Commands = ShownCommands(Text);
  if (Commands.empty()) return {};
  TScratch Scratch("car-docs");
  TXServer Server;
  if (Scratch.Path.empty() || Server.Name.empty()) return {{0, "no scratch folder or no Xvfb"}};
  Display* X = XOpenDisplay(Server.Name.c_str());
  if (!X) return {{0, "cannot open the display " + Server.Name}};
  // A window gone between listing and asking is no error.
  XSetErrorHandler(IgnoreXErrors);
  const fs::path& Dir = Scratch.Path;
  for (const char* Linked : {"obj", "courses", "tools"})
    fs::create_directory_symlink(fs::path(CAR_SOURCE_DIR) / Linked, Dir / Linked);
  fs::create_directory_symlink(CAR_BINARY_DIR, Dir / "build");
  const fs::path Home = Dir / ".home", Data = Home / ".local" / "share";
  fs::create_directories(Data);
  TEnvChanges Env = CarEnv(Server.Name);
  Env.insert(Env.end(), {{"HOME", Home.string()},
                         {"XDG_DATA_HOME", Data.string()},
                         {"LC_ALL", "C"},
                         {"TERM", "dumb"}});
  std::vector<TMismatch> Found;
  for (const TShownCommand& Command : Commands) {
    const TRun Run = RunOnTerminal(Command.Command, Dir, Env, X);
    const TLines Printed = Compared(LinesOf(Run.Printed));
    const bool Same = Fits(Command.Shown, Printed);
    if (Same && Run.Trouble.empty()) continue;
    std::string Message = "$ " + Command.Command + "\n";
    if (!Run.Trouble.empty()) Message += Run.Trouble + "\n";
    if (!Same)
      Message += "printed otherwise than shown (exit status " + std::to_string(Run.Status) + "): " +
                 FirstDifference(Command, Printed) + "\n  shown:\n" + Indented(Command.Shown) +
                 "  printed:\n" + Indented(Printed);
    Found.push_back({Command.Line, Message});
  }
  XCloseDisplay(X);
  return Found;
}

// README.md and the pages under docs/, relative to the source tree.
std::vector<std::string> Pages() {
  std::vector<std::string> Pages{"README.md"};
  std::error_code NoDocs;
  const fs::path Docs = fs::path(CAR_SOURCE_DIR) / "docs";
  for (const fs::directory_entry& E : fs::directory_iterator(Docs, NoDocs))
    if (E.path().extension() == ".md") Pages.push_back("docs/" + E.path().filename().string());
  std::sort(Pages.begin() + 1, Pages.end());
  return Pages;
}

class DocPage : public ::testing::TestWithParam<std::string> {};

TEST_P(DocPage, PrintsWhatItShows) {
  const std::string Page = GetParam();
  for (const TMismatch& M : RunPage(ReadFile(fs::path(CAR_SOURCE_DIR) / Page)))
    ADD_FAILURE_AT(Page.c_str(), M.Line) << M.Message;
}

INSTANTIATE_TEST_SUITE_P(Pages, DocPage, ::testing::ValuesIn(Pages()), [](const auto& Info) {
  std::string Name = Info.param;
  for (char& C : Name)
    if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
  return Name;
});

const char kFixture[] = R"(A page.

```console
$ echo one \
    two
one two

$ cat > note.txt <<'EOF'
$ not a command
EOF
$ seq 1 10
1
...
10
```

```sh
$ never run
```

- In a list:

  ```console
  $ cat <<-END | tr a b
  	a
  	END
  b
  ```
)";

TEST(ShownCommands, ContinuationsHereDocumentsAndOutputs) {
  const std::vector<TShownCommand> Commands = ShownCommands(kFixture);
  ASSERT_EQ(Commands.size(), 4u);
  EXPECT_EQ(Commands[0].Line, 4);
  EXPECT_EQ(Commands[0].Command, "echo one \\\n    two");
  EXPECT_EQ(Commands[0].Shown, TLines{"one two"});
  EXPECT_EQ(Commands[0].ShownLine, 6);
  EXPECT_EQ(Commands[1].Line, 8);
  EXPECT_EQ(Commands[1].Command, "cat > note.txt <<'EOF'\n$ not a command\nEOF");
  EXPECT_EQ(Commands[1].Shown, TLines{});
  EXPECT_EQ(Commands[2].Shown, (TLines{"1", "...", "10"}));
  EXPECT_EQ(Commands[3].Line, 24);
  EXPECT_EQ(Commands[3].Command, "cat <<-END | tr a b\n\ta\n\tEND");
  EXPECT_EQ(Commands[3].Shown, TLines{"b"});
}

TEST(ShownCommands, NoneOutsideConsoleBlocks) {
  EXPECT_TRUE(ShownCommands("$ echo\n\n```\n$ echo\n```\n\n    $ echo\n").empty());
}

TEST(Fits, TheWildcardStandsForAnyLines) {
  struct {
    TLines Shown, Printed;
    bool Fits;
  } const Cases[] = {
      {{}, {}, true},
      {{}, {"x"}, false},
      {{"..."}, {}, true},
      {{"a", "...", "z"}, {"a", "z"}, true},
      {{"a", "...", "z"}, {"a", "b", "c", "z"}, true},
      {{"a", "...", "z"}, {"a", "b", "z", "y"}, false},
      {{"...", "m", "..."}, {"a", "m", "z"}, true},
      {{"...", "m", "..."}, {"a", "z"}, false},
      {{"a", "b"}, {"a"}, false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Fits(C.Shown, C.Printed), C.Fits) << ::testing::PrintToString(C.Shown);
}

// A page of the commands a walkthrough uses, run as the manual's pages are:
// the checked course's summary, its race and its warning come in the order
// they were written, and only the window is closed, not a slow command.
TEST(RunPage, RunsAWalkthroughInItsScratchFolder) {
  const std::vector<TMismatch> Found = RunPage(R"(
```console
$ ls -d build/car/car build/tools/carsim/carsim build/tools/meshcheck/meshcheck courses obj tools
build/car/car              build/tools/meshcheck/meshcheck  obj
build/tools/carsim/carsim  courses                          tools
$ cp courses/sprint.scene . && sed -i 's/heading="180"/heading="3"/' sprint.scene
$ build/tools/carsim/carsim --steps 0 --scene sprint.scene; \
  echo "status $?"
sprint.scene: 13 things: 1 ground, 3 car, 2 trimesh, 7 checkpoint; bounds x -61..78, y 0..4, z -82..78; 2 places
race: 1 lap, 7 gates, author 0:13.980
sprint.scene: warning: thing 13 (checkpoint "finish"): no place and no gate before it stands behind it: is its heading turned round?
status 0
$ cat > note.txt <<'EOF'
one
EOF
$ (cat note.txt; echo two >&2; echo three)
one
two
three
$ build/tools/carsim/carsim --steps 3
step,x,y,z,vx,vy,vz,fx,fy,fz,ux,uy,uz
...
3,0.000000,5.985000,0.000000,0.000000,-0.150000,0.000000,0.000000,0.000000,1.000000,0.000000,1.000000,0.000000
$ build/car/car --scene circuit
$ sleep 4.5; echo "no window, so not closed"
no window, so not closed
$ test "$HOME" = "$PWD/.home" && echo "$XDG_DATA_HOME $LC_ALL" | sed "s|$PWD|.|"
./.home/.local/share C
```
)");
  for (const TMismatch& M : Found) ADD_FAILURE() << "line " << M.Line << ": " << M.Message;
}

TEST(RunPage, SaysWhereAPageIsWrong) {
  const std::vector<TMismatch> Found = RunPage(R"(
```console
$ printf 'a\nb\nc\n'
a
...
d
$ echo 'as shown'
as shown
```
)");
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Line, 3);
  EXPECT_EQ(Found[0].Message,
            "$ printf 'a\\nb\\nc\\n'\n"
            "printed otherwise than shown (exit status 0): "
            "line 6 shows \"d\", printed line 3 is \"c\"\n"
            "  shown:\n    a\n    ...\n    d\n"
            "  printed:\n    a\n    b\n    c\n");
}

}  // namespace
