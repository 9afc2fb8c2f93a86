#include "xml/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "xml/error.h"
#include "xml/streams.h"

namespace {

// A descriptor closed when it goes, whatever failed on the way.
struct TDescriptor {
  int Fd;
  ~TDescriptor() {
    if (Fd >= 0) close(Fd);
  }
};

TError KindError(const std::string& Unable, const struct stat& Status) {
  return TError(Unable + NotRegularText(S_ISDIR(Status.st_mode)));
}

// The file a chain of links ends at, or File itself if it is no link.
std::string LinkEnd(std::string File) {
  namespace fs = std::filesystem;
  for (int Hop = 0; Hop < 40; ++Hop) {
    std::error_code None;
    const fs::path To = fs::read_symlink(File, None);
    if (None) break;
    File = (To.is_absolute() ? To : fs::path(File).parent_path() / To).string();
  }
  return File;
}

// The new file beside the one it replaces, so that the rename stays on one
// file system; removed unless it was renamed into place.
struct TPart {
  std::string Name;
  int Fd = -1;
  bool Placed = false;
  ~TPart() {
    if (Fd >= 0) close(Fd);
    if (!Placed && !Name.empty()) unlink(Name.c_str());
  }
};

}  // namespace

std::string StartOfFile(const std::string& File, size_t Count, const std::string& Unable) {
  struct stat Status;
  if (stat(File.c_str(), &Status) != 0) return "";
  if (!S_ISREG(Status.st_mode)) throw KindError(Unable, Status);
  // Non-blocking, should a FIFO take the file's place meanwhile.
  const TDescriptor In{open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (In.Fd < 0) throw TError(Unable + std::strerror(errno));
  if (fstat(In.Fd, &Status) != 0) throw TError(Unable + std::strerror(errno));
  if (!S_ISREG(Status.st_mode)) throw KindError(Unable, Status);
  std::string Start(Count, '\0');
  const ssize_t Read = pread(In.Fd, &Start[0], Count, 0);
  Start.resize(Read > 0 ? size_t(Read) : 0);
  return Start;
}

void WriteWholeFile(const std::string& File, const std::string& Bytes, const std::string& Unable) {
  const std::string Target = LinkEnd(File);
  TPart Part;
  // Never a file already there: one left by a write cut short is passed by.
  for (int N = 0; Part.Fd < 0; ++N) {
    const std::string Name = Target + (N ? "." + std::to_string(N) : "") + ".part";
    Part.Fd = open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Part.Fd >= 0) Part.Name = Name;
    else if (errno != EEXIST || N == 99) throw TError(Unable + std::strerror(errno));
  }
  struct stat Old;
  if (stat(Target.c_str(), &Old) == 0 && S_ISREG(Old.st_mode)) fchmod(Part.Fd, Old.st_mode & 07777);
  for (size_t Done = 0; Done < Bytes.size();) {
    const ssize_t Count = write(Part.Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) throw TError(Unable + (Count < 0 ? std::strerror(errno) : "nothing written"));
    Done += size_t(Count);
  }
  if (fsync(Part.Fd) != 0) throw TError(Unable + std::strerror(errno));
  const int Fd = Part.Fd;
  Part.Fd = -1;
  if (close(Fd) != 0) throw TError(Unable + std::strerror(errno));
  if (rename(Part.Name.c_str(), Target.c_str()) != 0) throw TError(Unable + std::strerror(errno));
  Part.Placed = true;
}
