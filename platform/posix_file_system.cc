#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/path.h"

namespace quillane {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

class PosixFolder : public Folder {
 public:
  PosixFolder(std::string path, FileDescriptor fd) : Folder(std::move(path)), fd_(std::move(fd)) {}
  int fd() const { return fd_.get(); }

 private:
  FileDescriptor fd_;
};

int FdOf(const Folder& folder) { return static_cast<const PosixFolder&>(folder).fd(); }

// An open that failed for want of descriptors or memory throws; any other
// failure is the folder's or file's own.
int Checked(int fd) {
  if (fd < 0) ThrowIfRunOut(errno);
  return fd;
}

std::unique_ptr<Folder> MakeFolder(std::string path, int fd) {
  if (Checked(fd) < 0) return nullptr;
  return std::make_unique<PosixFolder>(std::move(path), FileDescriptor(fd));
}

// Errors by which openat2 itself is refused (an old kernel, a seccomp filter),
// not the opening.
bool Openat2Unsupported(int error) { return error == ENOSYS || error == EPERM || error == E2BIG; }

// `relative_path` below `root_fd`, one name at a time, none of them a link.
int OpenEachNameWithoutLinks(int root_fd, const std::string& relative_path) {
  FileDescriptor current;
  int at = root_fd;
  size_t start = 0;
  while (start <= relative_path.size()) {
    size_t end = relative_path.find('/', start);
    if (end == std::string::npos) end = relative_path.size();
    const std::string name = relative_path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    FileDescriptor next(Checked(openat(at, name.c_str(), kFolderFlags | O_NOFOLLOW)));
    if (!next.valid()) return -1;
    current = std::move(next);
    at = current.get();
  }
  return current.valid() ? current.Release() : -1;
}

}  // namespace

std::unique_ptr<Folder> PosixFileSystem::OpenFolder(const std::string& path) {
  if (path.size() >= PATH_MAX) return nullptr;
  return MakeFolder(path, open(path.c_str(), kFolderFlags));
}

std::unique_ptr<Folder> PosixFileSystem::OpenFolderBelow(const Folder& root,
                                                         const std::string& relative_path) {
  std::string path = ChildPath(root.path(), relative_path);
  if (path.size() >= PATH_MAX || relative_path.empty()) return nullptr;
  static std::atomic<bool> openat2_refused{false};
  if (!openat2_refused) {
    struct open_how how = {};
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    const long fd = syscall(SYS_openat2, FdOf(root), relative_path.c_str(), &how, sizeof how);
    // EAGAIN: a rename elsewhere raced with the lookup; the names one at a time
    // do not care.
    if (fd >= 0 || !(Openat2Unsupported(errno) || errno == EAGAIN)) {
      return MakeFolder(std::move(path), static_cast<int>(fd));
    }
    if (errno != EAGAIN) openat2_refused = true;
  }
  return MakeFolder(std::move(path), OpenEachNameWithoutLinks(FdOf(root), relative_path));
}

std::unique_ptr<Folder> PosixFileSystem::MakeFolderBelow(const Folder& folder,
                                                         const std::string& name) {
  std::string path = ChildPath(folder.path(), name);
  if (path.size() >= PATH_MAX) return nullptr;
  if (mkdirat(FdOf(folder), name.c_str(), 0777) != 0 && errno != EEXIST) {
    ThrowIfRunOut(errno);
    return nullptr;
  }
  return MakeFolder(std::move(path), openat(FdOf(folder), name.c_str(), kFolderFlags | O_NOFOLLOW));
}

std::optional<FolderId> PosixFileSystem::IdentityOf(const Folder& folder) {
  struct stat st;
  if (fstat(FdOf(folder), &st) != 0) return std::nullopt;
  return FolderId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::vector<FolderId> PosixFileSystem::IdentitiesUpward(const Folder& folder) {
  std::vector<FolderId> identities;
  FileDescriptor current(Checked(openat(FdOf(folder), ".", kFolderFlags)));
  struct stat st;
  while (current.valid() && fstat(current.get(), &st) == 0) {
    const FolderId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    // The root is its own parent.
    if (!identities.empty() && identities.back() == id) break;
    identities.push_back(id);
    current = FileDescriptor(Checked(openat(current.get(), "..", kFolderFlags)));
  }
  return identities;
}

bool PosixFileSystem::List(const Folder& folder, NameFilter keep_file, FolderListing& listing) {
  listing.folders.clear();
  listing.files.clear();
  // The listing reads through its own descriptor, so that the folder's stays
  // free for the reads that follow.
  FileDescriptor own(Checked(openat(FdOf(folder), ".", kFolderFlags)));
  if (!own.valid()) return false;
  DIR* dir = fdopendir(own.get());
  if (dir == nullptr) {
    ThrowIfRunOut(errno);
    return false;
  }
  own.Release();
  const int fd = dirfd(dir);
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    const std::string_view name_view(name);
    unsigned char type = entry->d_type;
    struct stat st;
    if (type == DT_UNKNOWN) {
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
             : S_ISLNK(st.st_mode) ? DT_LNK
                                   : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      if (name[0] != '.') listing.folders.emplace_back(name_view);
    } else if (keep_file(name_view)) {
      // A link to a file is read; a link to a folder is never walked.
      if (type == DT_REG ||
          (type == DT_LNK && fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode))) {
        listing.files.emplace_back(name_view);
      }
    }
  }
  closedir(dir);
  if (error != 0) {
    listing.folders.clear();
    listing.files.clear();
    ThrowIfRunOut(error);
  }
  return error == 0;
}

ReadFailure PosixFileSystem::ReadFileInto(const Folder& folder, const std::string& name,
                                          ReadBuffer& buffer, const SizeCheck& may_read) {
  if (folder.path().size() + 1 + name.size() >= PATH_MAX) {
    buffer.Resize(0, 0);
    return ReadFailure::kCannotOpen;
  }
  return ReadWholeFile(FdOf(folder), name, buffer, UINT64_MAX, may_read);
}

ReadFailure PosixFileSystem::ReadPathInto(const std::string& path, ReadBuffer& buffer,
                                          uint64_t max_bytes, const SizeCheck& may_read) {
  if (path.size() >= PATH_MAX) {
    buffer.Resize(0, 0);
    return ReadFailure::kCannotOpen;
  }
  return ReadWholeFile(AT_FDCWD, path, buffer, max_bytes, may_read);
}

PathKind PosixFileSystem::KindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    ThrowIfRunOut(errno);
    return PathKind::kNothing;
  }
  return S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kOther;
}

size_t PosixFileSystem::NameLimit(const Folder& folder) {
  struct statvfs st;
  if (fstatvfs(FdOf(folder), &st) != 0 || st.f_namemax == 0) return NAME_MAX;
  return st.f_namemax;
}

bool PosixFileSystem::FileExists(const Folder& folder, const std::string& name) {
  struct stat st;
  return fstatat(FdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
}

NewFileResult PosixFileSystem::CreateNewFile(const Folder& folder, const std::string& name,
                                             std::string_view bytes) {
  return WriteNewFile(FdOf(folder), name, bytes);
}

std::unique_ptr<PendingFile> PosixFileSystem::StartNewFile(const Folder& folder) {
  return quillane::StartNewFile(FdOf(folder));
}

namespace {

class PosixPendingFolder : public PendingFolder {
 public:
  PosixPendingFolder(std::unique_ptr<HiddenFolder> hidden, std::unique_ptr<Folder> folder)
      : hidden_(std::move(hidden)), folder_(std::move(folder)) {}
  const Folder& folder() const override { return *folder_; }
  NewFileResult Place(const std::string& name) override { return hidden_->Place(name); }

 private:
  std::unique_ptr<HiddenFolder> hidden_;
  std::unique_ptr<Folder> folder_;
};

}  // namespace

std::unique_ptr<PendingFolder> PosixFileSystem::StartNewFolder(const Folder& folder) {
  if (ChildPath(folder.path(), ".quillane-0000000000-0000000000.tmp").size() >= PATH_MAX) {
    return nullptr;
  }
  std::unique_ptr<HiddenFolder> hidden = HiddenFolder::Create(FdOf(folder));
  if (!hidden) return nullptr;
  std::unique_ptr<Folder> inside =
      MakeFolder(ChildPath(folder.path(), hidden->name()), fcntl(hidden->fd(), F_DUPFD_CLOEXEC, 0));
  if (!inside) return nullptr;
  return std::make_unique<PosixPendingFolder>(std::move(hidden), std::move(inside));
}

std::optional<std::string> PosixFileSystem::WorkingFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      // Outside the process's root (after a chroot) the kernel answers
      // "(unreachable)/...": no folder that can be used.
      if (buffer.empty() || buffer.front() != '/') return std::nullopt;
      return buffer;
    }
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

size_t PosixFileSystem::HandlesLeft() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) {
    // Without /proc, only the standard streams are counted.
    if (errno == EMFILE || errno == ENFILE) return 0;
    return static_cast<size_t>(limit.rlim_cur) - std::min<size_t>(limit.rlim_cur, 3);
  }
  size_t held = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++held;
  }
  closedir(dir);
  held -= std::min<size_t>(held, 1);  // the listing's own
  return static_cast<size_t>(limit.rlim_cur) - std::min<size_t>(limit.rlim_cur, held);
}

bool PosixFileSystem::OpensWait(const std::string& path) {
  // Magic numbers of statfs's f_type (linux/magic.h and the file systems' own).
  static constexpr uint32_t kWaiting[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE (sshfs, rclone, gvfs...)
      0x01021997,  // 9p
      0x5346414F,  // AFS
      0x00C36400,  // Ceph
      0x73757245,  // Coda
      0x0BD00BD0,  // Lustre
  };
  struct statfs about;
  if (statfs(path.c_str(), &about) != 0) return false;
  const auto type = static_cast<uint32_t>(about.f_type);
  return std::find(std::begin(kWaiting), std::end(kWaiting), type) != std::end(kWaiting);
}

}  // namespace quillane
