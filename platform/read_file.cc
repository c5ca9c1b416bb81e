#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "platform/file_descriptor.h"
#include "platform/memory_budget.h"

namespace quillane {

const char* ReadFailureText(ReadFailure failure) {
  switch (failure) {
    case ReadFailure::kNone:
      return "read";
    case ReadFailure::kMissing:
      return "no such file";
    case ReadFailure::kCannotOpen:
      return "cannot be opened";
    case ReadFailure::kNotRegular:
      return "not a regular file";
    case ReadFailure::kTooLarge:
      return "too large";
    case ReadFailure::kReadError:
      return "read error";
  }
  return "";
}

ReadFailure ReadWholeFile(int folder_fd, const std::string& name, std::string& bytes,
                          uint64_t max_bytes, unsigned memory_factor) {
  bytes.clear();
  const FileDescriptor file(
      openat(folder_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) {
    if (errno == ENOENT) return ReadFailure::kMissing;
    return errno == ENXIO ? ReadFailure::kNotRegular : ReadFailure::kCannotOpen;
  }
  struct stat st;
  if (fstat(file.get(), &st) != 0) return ReadFailure::kCannotOpen;
  if (!S_ISREG(st.st_mode)) return ReadFailure::kNotRegular;
  const auto size_now = static_cast<uint64_t>(st.st_size);
  if (size_now > max_bytes) return ReadFailure::kTooLarge;
  if (memory_factor != 0) {
    const uint64_t need =
        size_now > UINT64_MAX / memory_factor ? UINT64_MAX : size_now * memory_factor;
    if (!MemoryFits(need)) return ReadFailure::kTooLarge;
  }
  try {
    // One byte more than the size, so that the end is seen without a second
    // round when the file did not grow.
    size_t size = 0;
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    for (;;) {
      if (size == bytes.size()) {
        if (size > max_bytes) {
          bytes.clear();
          return ReadFailure::kTooLarge;
        }
        bytes.resize(bytes.size() * 2);
      }
      const ssize_t n = read(file.get(), bytes.data() + size, bytes.size() - size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        bytes.clear();
        return ReadFailure::kReadError;
      }
      if (n == 0) break;
      size += static_cast<size_t>(n);
    }
    if (size > max_bytes) {
      bytes.clear();
      return ReadFailure::kTooLarge;
    }
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    bytes = std::string();
    return ReadFailure::kTooLarge;
  } catch (const std::length_error&) {
    bytes = std::string();
    return ReadFailure::kTooLarge;
  }
  return ReadFailure::kNone;
}

ReadFailure ReadWholeFile(const std::string& path, std::string& bytes, uint64_t max_bytes,
                          unsigned memory_factor) {
  return ReadWholeFile(AT_FDCWD, path, bytes, max_bytes, memory_factor);
}

}  // namespace quillane
