#include "platform/new_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"
#include "platform/new_file.h"

namespace quillane {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// The pending folder that a signal removes; written before `armed` is set, so
// that the handler never sees half a name.
int pending_parent = -1;
char pending_name[NAME_MAX + 1];
char signal_path[PATH_MAX];
volatile sig_atomic_t armed = 0;

void Arm(int parent_fd, const std::string& name) {
  InstallCleanupHandlers();
  armed = 0;
  pending_parent = parent_fd;
  std::memcpy(pending_name, name.c_str(), name.size() + 1);
  armed = 1;
}

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Empties the open folder `fd` of its files and empty folders. Returns the
// length of the name of a sub-folder that still holds something, copied to
// `below` (room for NAME_MAX + 1), or 0 when none was met.
size_t EmptyFolder(int fd, char* below) {
  alignas(8) char buffer[2048];
  for (;;) {
    const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) return 0;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (entry->d_type != DT_DIR && unlinkat(fd, name, 0) == 0) continue;
      if (unlinkat(fd, name, AT_REMOVEDIR) == 0) continue;
      if (errno != ENOTEMPTY && errno != EEXIST) continue;
      const size_t length = std::strlen(name);
      std::memcpy(below, name, length + 1);
      return length;
    }
  }
}

}  // namespace

bool RemoveTree(int parent_fd, const char* name, char* path) {
  const size_t root_length = std::strlen(name);
  if (root_length >= PATH_MAX) return false;
  std::memcpy(path, name, root_length + 1);
  size_t length = root_length;
  // Each folder is emptied a few times at most: names added while it is
  // read may be missed by one reading.
  int tries = 0;
  for (;;) {
    const int fd = openat(parent_fd, path, kFolderFlags);
    if (fd < 0) return false;
    char below[NAME_MAX + 1];
    const size_t below_length = EmptyFolder(fd, below);
    close(fd);
    if (below_length != 0) {
      if (length + 1 + below_length >= PATH_MAX) return false;
      path[length] = '/';
      std::memcpy(path + length + 1, below, below_length + 1);
      length += 1 + below_length;
      tries = 0;
      continue;
    }
    if (unlinkat(parent_fd, path, AT_REMOVEDIR) != 0) {
      if (errno != ENOTEMPTY || ++tries == 3) return false;
      continue;
    }
    if (length == root_length) return true;
    while (path[length] != '/') --length;
    path[length] = '\0';
    tries = 0;
  }
}

void RemovePendingFolderOnSignal() {
  if (armed) RemoveTree(pending_parent, pending_name, signal_path);
}

std::unique_ptr<HiddenFolder> HiddenFolder::Create(int parent_fd) {
  FileDescriptor parent(fcntl(parent_fd, F_DUPFD_CLOEXEC, 0));
  if (!parent.valid()) {
    ThrowIfRunOut(errno);
    return nullptr;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = NextTemporaryName();
    if (mkdirat(parent.get(), name.c_str(), 0777) != 0) {
      if (errno == EEXIST) continue;
      ThrowIfRunOut(errno);
      return nullptr;
    }
    Arm(parent.get(), name);
    FileDescriptor fd(openat(parent.get(), name.c_str(), kFolderFlags));
    if (!fd.valid()) {
      const int error = errno;
      armed = 0;
      unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
      ThrowIfRunOut(error);
      return nullptr;
    }
    return std::unique_ptr<HiddenFolder>(
        new HiddenFolder(std::move(parent), std::move(name), std::move(fd)));
  }
  return nullptr;
}

HiddenFolder::HiddenFolder(FileDescriptor parent, std::string name, FileDescriptor fd)
    : parent_(std::move(parent)), name_(std::move(name)), fd_(std::move(fd)) {}

HiddenFolder::~HiddenFolder() {
  if (placed_) return;
  fd_.Reset();
  char path[PATH_MAX];
  RemoveTree(parent_.get(), name_.c_str(), path);
  armed = 0;
}

NewFileResult HiddenFolder::Place(const std::string& name) {
  if (renameat2(parent_.get(), name_.c_str(), parent_.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
    placed_ = true;
    armed = 0;
    return NewFileResult::kWritten;
  }
  if (!RenameUnsupported(errno))
    return errno == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
  // The claim: mkdirat never replaces anything; a rename over an empty folder
  // replaces it in one step.
  if (mkdirat(parent_.get(), name.c_str(), 0700) != 0) {
    return errno == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
  }
  if (renameat(parent_.get(), name_.c_str(), parent_.get(), name.c_str()) == 0) {
    placed_ = true;
    armed = 0;
    return NewFileResult::kWritten;
  }
  unlinkat(parent_.get(), name.c_str(), AT_REMOVEDIR);
  return NewFileResult::kFailed;
}

}  // namespace quillane
