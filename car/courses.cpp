#include "car/courses.h"

#include <filesystem>
#include <system_error>

#include "xml/error.h"

namespace fs = std::filesystem;

namespace {

const std::string Ending = ".scene";

bool IsFile(const std::string& Path) {
  std::error_code Error;
  return fs::is_regular_file(Path, Error);
}

// Path as a user can find it from anywhere.
std::string Absolute(const std::string& Path) {
  std::error_code Error;
  const fs::path Full = fs::absolute(Path, Error);
  return Error ? Path : Full.lexically_normal().string();
}

}  // namespace

std::string CoursesFolder(const std::string& MediaFolder) {
  std::string Folder = MediaFolder;
  while (!Folder.empty() && Folder.back() == '/') Folder.pop_back();
  const size_t Slash = Folder.rfind('/');
  // "obj/" gives "courses/"; "/usr/share/car/obj/" gives "/usr/share/car/courses/".
  return (Slash == std::string::npos ? std::string() : Folder.substr(0, Slash + 1)) + "courses/";
}

bool MayNameCourse(const std::string& Name) {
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
