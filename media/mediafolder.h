// Where the meshes and textures are: "obj/" below the current folder when
// it holds the program's media (its chassis mesh), so a source tree runs as
// it is and an unrelated obj/ (build output, say) hides nothing; otherwise the copy installed
// beside the program, PREFIX/share/car/obj/ for a program in PREFIX/bin,
// found from the program's own path so an installed tree can be moved.
#pragma once

#include <string>

// The media folder, ending in "/", for a program whose executable is the
// file ProgramFile (empty when unknown: then only the current folder counts).
// "obj/" itself when the current folder's obj/ holds "chassis.mesh", so paths and messages read
// as before. Raises TError naming every folder looked in when none exists.
std::string FindMediaFolder(const std::string& ProgramFile);

// The same for this process, whose executable /proc/self/exe names.
std::string FindMediaFolder();
