#include "car/courses.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "car/ghost.h"
#include "car/race.h"
#include "car/recording.h"
#include "car/records.h"
#include "car/scenefile.h"
#include "xml/error.h"

namespace fs = std::filesystem;

namespace {

const std::string Ending = ".scene";

bool IsFile(const std::string& Path) {
  // Taking an error code keeps this from throwing: a path that cannot be examined counts as no
  // file.
  std::error_code Error;
  return fs::is_regular_file(Path, Error);
}

// Path as a user can find it from anywhere.
std::string Absolute(const std::string& Path) {
  std::error_code Error;
  const fs::path Full = fs::absolute(Path, Error);
  return Error ? Path : Full.lexically_normal().string();
}

bool EndsInScene(const std::string& Name) {
  return Name.size() > Ending.size() &&
         Name.compare(Name.size() - Ending.size(), Ending.size(), Ending) == 0;
}

// The course files in Folder ("" for the current one), sorted by name;
// none when it cannot be read.
std::vector<std::string> CourseFiles(const std::string& Folder) {
  std::vector<std::string> Names;
  std::error_code Error;
  for (fs::directory_iterator It(Folder.empty() ? "." : Folder, Error), End; !Error && It != End;
       It.increment(Error)) {
    const std::string Name = It->path().filename().string();
    if (EndsInScene(Name) && IsFile(Folder + Name)) Names.push_back(Name);
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

// "best: 0:26.500", from the race events of the run kept for the course
// with the checksum Sum: the run was checked when it was kept.
std::string BestText(const std::string& Records, uint64_t Sum, std::FILE* Err) {
  const std::string File = RecordFileOf(Records, Sum);
  struct stat Status;
  if (Records.empty() || stat(File.c_str(), &Status) != 0) return "no best yet";
  try {
    const TRecording Drive = ReadRecording(File);
    if (Drive.SceneSum != Sum) throw TError("it was made on another course");
    const TBestRun Run = FinishedRun(Drive.RaceEvents);
    if (Run.Steps == 0) throw TError("it does not finish the race");
    return "best: " + RaceTimeText(Run.Steps);
  } catch (const std::exception& Error) {
    std::fprintf(Err, "Warning: the best run kept in \"%s\" is passed over: %s\n", File.c_str(),
                 Error.what());
    return "no best yet";
  }
}

// The cells of one course's line.
std::vector<std::string> CourseRow(const std::string& Name, const std::string& File,
                                   const std::string& Records, std::FILE* Err) {
  const std::string Stem = Name.substr(0, Name.size() - Ending.size());
  try {
    uint64_t Sum = 0;
    const TScene Scene = ReadSceneFile(File, &Sum);
    const size_t Things = Scene.Things.size();
    std::vector<std::string> Row{Stem, File,
                                 std::to_string(Things) + (Things == 1 ? " thing" : " things")};
    if (!Scene.Race) {
      Row.push_back("no race");
      return Row;
    }
    Row.push_back("race: " + RaceSummary(Scene));
    Row.push_back(BestText(Records, Sum, Err));
    return Row;
  } catch (const std::exception& Error) {
    return {Stem, File, Error.what()};
  }
}

}  // namespace

std::string CoursesTable(const std::string& Installed, const std::string& Records, std::FILE* Err) {
  std::vector<std::vector<std::string>> Rows;
  if (!Installed.empty())
    for (const std::string& Name : CourseFiles(Installed))
      Rows.push_back(CourseRow(Name, Installed + Name, Records, Err));
  // Run in the courses folder itself, its courses are listed once.
  std::error_code Error;
  if (Installed.empty() || !fs::equivalent(".", Installed, Error))
    for (const std::string& Name : CourseFiles(""))
      Rows.push_back(CourseRow(Name, Name, Records, Err));
  if (Rows.empty())
    return "no courses" + (Installed.empty() ? "" : " in \"" + Installed + "\" nor") +
           " in the current folder\n";
  // Each column as wide as its widest cell but a line's last, so that an
  // error spans the columns after the file.
  std::vector<size_t> Widths;
  for (const auto& Row : Rows)
    for (size_t I = 0; I + 1 < Row.size(); ++I) {
      if (Widths.size() <= I) Widths.push_back(0);
      Widths[I] = std::max(Widths[I], Row[I].size());
    }
  std::string Text;
  for (const auto& Row : Rows) {
    for (size_t I = 0; I + 1 < Row.size(); ++I)
      Text += Row[I] + std::string(Widths[I] - Row[I].size() + 2, ' ');
    Text += Row.back() + "\n";
  }
  return Text;
}

std::string CoursesFolder(const std::string& MediaFolder) {
  std::string Folder = MediaFolder;
  while (!Folder.empty() && Folder.back() == '/') Folder.pop_back();
  // Without the trailing slashes stripped above, "obj/" would be cut after "obj" and give
  // "obj/courses/".
  const size_t Slash = Folder.rfind('/');
  // "obj/" gives "courses/"; "/usr/share/car/obj/" gives "/usr/share/car/courses/".
  return (Slash == std::string::npos ? std::string() : Folder.substr(0, Slash + 1)) + "courses/";
}

bool MayNameCourse(const std::string& Name) {
  // The size test must come first: for "a" the unsigned 1 - 6 would wrap.
  const bool Ends = Name.size() >= Ending.size() &&
                    Name.compare(Name.size() - Ending.size(), Ending.size(), Ending) == 0;
  return !Name.empty() && Name.find('/') == std::string::npos && !Ends;
}

std::string FindCourse(const std::string& Name, const std::string& MediaFolder,
                       std::string& Warning) {
  Warning.clear();
  const std::string Course = CoursesFolder(MediaFolder) + Name + Ending;
  if (IsFile(Name)) {
    if (IsFile(Course))
      Warning = "playing the file \"" + Absolute(Name) + "\", not the course \"" +
                Absolute(Course) + "\" (give --scene " + Course + " for it)";
    return Name;
  }
  if (IsFile(Course)) {
    if (IsFile(Name + Ending))
      Warning = "playing the course \"" + Absolute(Course) + "\", not the file \"" +
                Absolute(Name + Ending) + "\" (give --scene " + Name + Ending + " for it)";
    return Course;
  }
  std::error_code Error;
  if (fs::is_directory(Name, Error)) throw TError("Unable to read the scene \"" + Name + "\": a folder");
  throw TError("Unable to find the scene \"" + Name + "\"; looked in \"" + Absolute(Name) +
               "\" and \"" + Absolute(Course) + "\"");
}

std::string AuthorDriveFile(const std::string& Course) {
  if (Course.size() <= Ending.size() ||
      Course.compare(Course.size() - Ending.size(), Ending.size(), Ending) != 0)
    return "";
  return Course.substr(0, Course.size() - Ending.size()) + ".author.rec";
}
