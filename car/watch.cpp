#include "car/watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Quiet time after the last event before a change counts as saved.
const uint32_t SettleMs = 150;
const uint32_t Events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                        IN_MODIFY | IN_ATTRIB;

}  // namespace

TFileWatch::TFileWatch(const std::string& File, const std::string& Folder) {
  Descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (Descriptor < 0) return;
  const size_t Slash = File.rfind('/');
  FileName = Slash == std::string::npos ? File : File.substr(Slash + 1);
  const std::string FileFolder = Slash == std::string::npos ? "." : File.substr(0, Slash + 1);
  FileFolderWatch = inotify_add_watch(Descriptor, FileFolder.c_str(), Events | IN_ONLYDIR);
  if (!Folder.empty()) FolderWatch = inotify_add_watch(Descriptor, Folder.c_str(), Events | IN_ONLYDIR);
}

TFileWatch::~TFileWatch() {
  if (Descriptor >= 0) close(Descriptor);
}

bool TFileWatch::Changed() {
  bool Any = false;
  alignas(inotify_event) char Buffer[8192];
  for (;;) {
    const ssize_t Count = read(Descriptor, Buffer, sizeof Buffer);
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) return Any;
    for (ssize_t At = 0; At < Count;) {
      const inotify_event* Event = reinterpret_cast<const inotify_event*>(Buffer + At);
      At += ssize_t(sizeof(inotify_event) + Event->len);
      // The queue overflowed: something may have changed.
      if (Event->mask & IN_Q_OVERFLOW) Any = true;
      if (Event->wd == FolderWatch) Any = true;
      if (Event->wd == FileFolderWatch && Event->len > 0 && FileName == Event->name) Any = true;
    }
  }
}

bool TFileWatch::Settled(uint32_t Now) {
  if (Descriptor < 0) return false;
  if (Changed()) {
    Pending = true;
    LastChange = Now;
  }
  if (!Pending || Now - LastChange < SettleMs) return false;
  Pending = false;
  return true;
}
