#include "platform/new_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/new_folder.h"

namespace quillane {

namespace {

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The file to remove when a signal ends the process; written before `armed` is
// set, so that the handler never sees half a name.
int pending_folder = -1;
char pending_name[NAME_MAX + 1];
volatile sig_atomic_t armed = 0;

void RemovePendingAndDie(int signal_number) {
  if (armed) unlinkat(pending_folder, pending_name, 0);
  RemovePendingFolderOnSignal();
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void InstallCleanupHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal_number : kCleanupSignals) {
      struct sigaction current;
      if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
        continue;  // ignored, or someone else's handler: leave it
      }
      struct sigaction action = {};
      action.sa_handler = RemovePendingAndDie;
      sigemptyset(&action.sa_mask);
      sigaction(signal_number, &action, nullptr);
    }
  });
}

std::string NextTemporaryName() {
  static std::atomic<unsigned> counter{0};
  return ".quillane-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

bool RenameUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

namespace {

// Creates a new hidden file in the folder (hidden, so no listing takes it in);
// returns its descriptor and sets `name`, or -1.
int CreateTemporary(int folder_fd, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = NextTemporaryName();
    const int fd = openat(folder_fd, name.c_str(), kCreateFlags, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      ThrowIfRunOut(errno);
      return -1;
    }
  }
  return -1;
}

// Errors by which a file system says it lacks hard links (FAT answers link
// with EPERM), rather than that the call failed.
bool LinkUnsupported(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// Writes all of `bytes` to `fd`, retrying short and interrupted writes.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// WriteAll, then closes `fd` (either way). False on any failure, the close's
// included.
bool WriteAndClose(int fd, std::string_view bytes) {
  const bool written = WriteAll(fd, bytes);
  return close(fd) == 0 && written;
}

NewFileResult WriteExclusive(int folder_fd, const std::string& name, std::string_view bytes) {
  const int fd = openat(folder_fd, name.c_str(), kCreateFlags, 0666);
  if (fd < 0) {
    ThrowIfRunOut(errno);
    return errno == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
  }
  const RemoveOnSignal guard(folder_fd, name);
  if (WriteAndClose(fd, bytes)) return NewFileResult::kWritten;
  unlinkat(folder_fd, name.c_str(), 0);
  return NewFileResult::kFailed;
}

NewFileResult WriteThroughTemporary(int folder_fd, const std::string& name, std::string_view bytes,
                                    PlaceMethod method) {
  std::string temporary;
  const int fd = CreateTemporary(folder_fd, temporary);
  if (fd < 0) return NewFileResult::kFailed;
  const RemoveOnSignal guard(folder_fd, temporary);
  const auto drop_temporary = [&] { unlinkat(folder_fd, temporary.c_str(), 0); };
  if (!WriteAndClose(fd, bytes)) {
    drop_temporary();
    return NewFileResult::kFailed;
  }
  if (method == PlaceMethod::kRenameNoReplace) {
    if (renameat2(folder_fd, temporary.c_str(), folder_fd, name.c_str(), RENAME_NOREPLACE) == 0) {
      return NewFileResult::kWritten;
    }
    const int error = errno;
    if (!RenameUnsupported(error)) {
      drop_temporary();
      return error == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
    }
  }
  const int error =
      linkat(folder_fd, temporary.c_str(), folder_fd, name.c_str(), 0) == 0 ? 0 : errno;
  drop_temporary();
  if (error == 0) return NewFileResult::kWritten;
  if (error == EEXIST) return NewFileResult::kTaken;
  if (LinkUnsupported(error)) return WriteExclusive(folder_fd, name, bytes);
  return NewFileResult::kFailed;
}

// A pending file written unnamed (O_TMPFILE), named by linkat through /proc.
class UnnamedPendingFile : public PendingFile {
 public:
  UnnamedPendingFile(int folder_fd, FileDescriptor file)
      : folder_fd_(folder_fd), file_(std::move(file)) {
    snprintf(proc_path_, sizeof proc_path_, "/proc/self/fd/%d", file_.get());
  }
  bool Write(std::string_view bytes) override { return WriteAll(file_.get(), bytes); }
  NewFileResult Place(const std::string& name) override {
    if (linkat(AT_FDCWD, proc_path_, folder_fd_, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return errno == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
    }
    // A failing close can mean lost data (network file systems): the name goes again.
    if (close(file_.Release()) != 0) {
      unlinkat(folder_fd_, name.c_str(), 0);
      return NewFileResult::kFailed;
    }
    return NewFileResult::kWritten;
  }

 private:
  int folder_fd_;
  FileDescriptor file_;
  char proc_path_[64];
};

// A pending file written under a hidden temporary name, then renamed without
// replacing, linked, or (kExclusive) copied to its name.
class TemporaryPendingFile : public PendingFile {
 public:
  TemporaryPendingFile(int folder_fd, FileDescriptor file, const std::string& temporary,
                       PlaceMethod method)
      : folder_fd_(folder_fd),
        file_(std::move(file)),
        temporary_(temporary),
        method_(method),
        guard_(folder_fd, temporary) {}
  ~TemporaryPendingFile() override {
    if (!temporary_.empty()) unlinkat(folder_fd_, temporary_.c_str(), 0);
  }
  bool Write(std::string_view bytes) override { return WriteAll(file_.get(), bytes); }
  NewFileResult Place(const std::string& name) override {
    if (file_.valid() && close(file_.Release()) != 0) return NewFileResult::kFailed;
    if (method_ == PlaceMethod::kRenameNoReplace) {
      if (renameat2(folder_fd_, temporary_.c_str(), folder_fd_, name.c_str(), RENAME_NOREPLACE) ==
          0) {
        temporary_.clear();
        return NewFileResult::kWritten;
      }
      if (!RenameUnsupported(errno)) {
        return errno == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
      }
      method_ = PlaceMethod::kLink;
    }
    if (method_ == PlaceMethod::kLink) {
      if (linkat(folder_fd_, temporary_.c_str(), folder_fd_, name.c_str(), 0) == 0) {
        return NewFileResult::kWritten;  // the temporary name goes with this object
      }
      if (!LinkUnsupported(errno)) {
        return errno == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
      }
      method_ = PlaceMethod::kExclusive;
    }
    return CopyTo(name);
  }

 private:
  NewFileResult CopyTo(const std::string& name) {
    FileDescriptor from(openat(folder_fd_, temporary_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.valid()) return NewFileResult::kFailed;
    const int to = openat(folder_fd_, name.c_str(), kCreateFlags, 0666);
    if (to < 0) return errno == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
    bool copied = true;
    {
      const RemoveOnSignal copy_guard(folder_fd_, name);
      char buffer[1 << 16];
      for (;;) {
        const ssize_t n = read(from.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0 || !WriteAll(to, std::string_view(buffer, static_cast<size_t>(n)))) {
          copied = false;
          break;
        }
      }
      copied = close(to) == 0 && copied;
      if (!copied) unlinkat(folder_fd_, name.c_str(), 0);
    }
    // The signal guard went with the copy's: the temporary name goes now.
    unlinkat(folder_fd_, temporary_.c_str(), 0);
    temporary_.clear();
    return copied ? NewFileResult::kWritten : NewFileResult::kFailed;
  }

  int folder_fd_;
  FileDescriptor file_;
  std::string temporary_;
  PlaceMethod method_;
  RemoveOnSignal guard_;
};

// kUnnamed; nothing when the file system or the system lacks O_TMPFILE or
// /proc, so that the next method is tried; null when it cannot be created.
std::optional<std::unique_ptr<PendingFile>> StartUnnamed(int folder_fd) {
  FileDescriptor file(openat(folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!file.valid()) {
    ThrowIfRunOut(errno);
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS) {
      return std::nullopt;
    }
    return nullptr;
  }
  char proc_path[64];
  snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", file.get());
  struct stat st;
  if (stat(proc_path, &st) != 0) return std::nullopt;
  return std::make_unique<UnnamedPendingFile>(folder_fd, std::move(file));
}

std::optional<NewFileResult> WriteUnnamed(int folder_fd, const std::string& name,
                                          std::string_view bytes) {
  std::optional<std::unique_ptr<PendingFile>> file = StartUnnamed(folder_fd);
  if (!file) return std::nullopt;
  if (!*file || !(*file)->Write(bytes)) return NewFileResult::kFailed;
  return (*file)->Place(name);
}

}  // namespace

std::unique_ptr<PendingFile> StartNewFile(int folder_fd, PlaceMethod first_method) {
  if (first_method == PlaceMethod::kUnnamed) {
    if (std::optional<std::unique_ptr<PendingFile>> file = StartUnnamed(folder_fd)) {
      return std::move(*file);
    }
    first_method = PlaceMethod::kRenameNoReplace;
  }
  std::string temporary;
  FileDescriptor file(CreateTemporary(folder_fd, temporary));
  if (!file.valid()) return nullptr;
  return std::make_unique<TemporaryPendingFile>(folder_fd, std::move(file), temporary,
                                                first_method);
}

RemoveOnSignal::RemoveOnSignal(int folder_fd, const std::string& name) {
  InstallCleanupHandlers();
  armed = 0;
  pending_folder = folder_fd;
  const size_t length = std::min(name.size(), sizeof pending_name - 1);
  std::memcpy(pending_name, name.data(), length);
  pending_name[length] = '\0';
  armed = 1;
}

RemoveOnSignal::~RemoveOnSignal() { armed = 0; }

NewFileResult WriteNewFile(int folder_fd, const std::string& name, std::string_view bytes,
                           PlaceMethod first_method) {
  if (first_method == PlaceMethod::kUnnamed) {
    if (const std::optional<NewFileResult> result = WriteUnnamed(folder_fd, name, bytes)) {
      return *result;
    }
    first_method = PlaceMethod::kRenameNoReplace;
  }
  if (first_method == PlaceMethod::kExclusive) return WriteExclusive(folder_fd, name, bytes);
  return WriteThroughTemporary(folder_fd, name, bytes, first_method);
}

}  // namespace quillane
