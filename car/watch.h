// Tells when a file or the files of a folder were saved, through inotify:
// the folder holding the file is watched, so that an editor that saves by
// writing a new file and renaming it over the old one is seen too.
#pragma once

#include <cstdint>
#include <string>

class TFileWatch {
 public:
  // Watches File and, when it exists, every file of Folder (empty: none).
  // A watch that cannot be set up (no inotify, no folder) tells nothing.
  TFileWatch(const std::string& File, const std::string& Folder);
  ~TFileWatch();
  TFileWatch(const TFileWatch&) = delete;
  TFileWatch& operator=(const TFileWatch&) = delete;

  // Whether anything watched changed and then stayed as it was for a
  // moment (a save is often several writes) by Now, in milliseconds of a
  // clock that only rises; true once for each such change.
  bool Settled(uint32_t Now);
  bool Watching() const { return Descriptor >= 0; }

 private:
  // Reads the events waiting; whether one concerns what is watched.
  bool Changed();
  int Descriptor = -1;
  int FileFolderWatch = -1, FolderWatch = -1;
  std::string FileName;  // within its folder
  bool Pending = false;
  uint32_t LastChange = 0;
};
