#include "platform/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/file_io.h"

namespace quillane {

namespace {

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;

// Creates a new hidden file in the folder (hidden, so no listing takes it in);
// returns its descriptor and sets `name`, or -1.
int CreateTemporary(int folder_fd, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = ".quillane-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const int fd = openat(folder_fd, name.c_str(), kCreateFlags, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Errors by which a file system says it lacks renameat2's flag or hard links
// (FAT answers link with EPERM), rather than that the call failed.
bool RenameUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}
bool LinkUnsupported(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

NewFileResult WriteExclusive(int folder_fd, const std::string& name, std::string_view bytes) {
  const int fd = openat(folder_fd, name.c_str(), kCreateFlags, 0666);
  if (fd < 0) return errno == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
  if (WriteAndClose(fd, bytes)) return NewFileResult::kWritten;
  unlinkat(folder_fd, name.c_str(), 0);
  return NewFileResult::kFailed;
}

}  // namespace

NewFileResult WriteNewFile(int folder_fd, const std::string& name, std::string_view bytes,
                           PlaceMethod first_method) {
  if (first_method == PlaceMethod::kExclusive) return WriteExclusive(folder_fd, name, bytes);

  std::string temporary;
  const int fd = CreateTemporary(folder_fd, temporary);
  if (fd < 0) return NewFileResult::kFailed;
  const auto drop_temporary = [&] { unlinkat(folder_fd, temporary.c_str(), 0); };
  if (!WriteAndClose(fd, bytes)) {
    drop_temporary();
    return NewFileResult::kFailed;
  }

  if (first_method == PlaceMethod::kRenameNoReplace) {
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

}  // namespace quillane
