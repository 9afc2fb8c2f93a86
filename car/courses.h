// Courses found by name: `--scene circuit` plays the course circuit.scene
// from the courses folder beside the media folder (courses/ in the source
// tree, PREFIX/share/car/courses/ when installed).
#pragma once

#include <cstdio>
#include <string>

// The courses folder, ending in "/", for the media folder MediaFolder (as
// FindMediaFolder gives it): its sibling "courses/".
std::string CoursesFolder(const std::string& MediaFolder);

// Whether a --scene argument may name a course: no slash and no ".scene"
// ending. Anything else is only ever a file.
bool MayNameCourse(const std::string& Name);

// The file --scene Name plays, for a Name that MayNameCourse: a file Name in
// the current folder, as any --scene FILE (then Warning says when a course
// of that name is passed over), else the course Name.scene (then Warning
// says when a file Name.scene in the current folder is passed over). Raises
// TError naming both places looked in when neither exists.
std::string FindCourse(const std::string& Name, const std::string& MediaFolder,
                       std::string& Warning);

// The author drive of the course file Course, NAME.author.rec beside
// NAME.scene; empty for a file not named so.
std::string AuthorDriveFile(const std::string& Course);

// What `car --courses` prints: a line for each course, first the *.scene
// files of the folder Installed (as CoursesFolder gives it; empty: none),
// then those of the current folder, each by name: its name, file, things,
// race and the best run kept in the folder Records (as UserRecordsFolder
// gives it; empty: none). A file that cannot be read is a line with its
// error; a kept run that cannot be read is passed over with a warning on Err.
std::string CoursesTable(const std::string& Installed, const std::string& Records, std::FILE* Err);
