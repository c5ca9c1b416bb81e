#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "platform/error.h"
#include "platform/file_descriptor.h"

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

char* StringReadBuffer::Resize(size_t /*kept*/, size_t size) {
  bytes_.resize(size);
  return bytes_.data();
}

ReadFailure ReadWholeFile(int folder_fd, const std::string& name, ReadBuffer& buffer,
                          uint64_t max_bytes, const SizeCheck& may_read) {
  buffer.Resize(0, 0);
  const FileDescriptor file(
      openat(folder_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) {
    ThrowIfRunOut(errno);
    if (errno == ENOENT) return ReadFailure::kMissing;
    return errno == ENXIO ? ReadFailure::kNotRegular : ReadFailure::kCannotOpen;
  }
  struct stat st;
  if (fstat(file.get(), &st) != 0) {
    ThrowIfRunOut(errno);
    return ReadFailure::kCannotOpen;
  }
  if (!S_ISREG(st.st_mode)) return ReadFailure::kNotRegular;
  const auto size_now = static_cast<uint64_t>(st.st_size);
  if (size_now > max_bytes) return ReadFailure::kTooLarge;
  if (may_read && !may_read(size_now)) return ReadFailure::kTooLarge;
  try {
    // One byte more than the size, so that the end is seen without a second
    // round when the file did not grow.
    size_t size = 0;
    size_t room = static_cast<size_t>(st.st_size) + 1;
    char* data = buffer.Resize(0, room);
    for (;;) {
      if (size == room) {
        if (size > max_bytes) {
          buffer.Resize(0, 0);
          return ReadFailure::kTooLarge;
        }
        room *= 2;
        data = buffer.Resize(size, room);
      }
      const ssize_t n = read(file.get(), data + size, room - size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ThrowIfRunOut(errno);
        buffer.Resize(0, 0);
        return ReadFailure::kReadError;
      }
      if (n == 0) break;
      size += static_cast<size_t>(n);
    }
    if (size > max_bytes) {
      buffer.Resize(0, 0);
      return ReadFailure::kTooLarge;
    }
    buffer.Resize(size, size);
  } catch (const std::bad_alloc&) {
    buffer.Resize(0, 0);
    return ReadFailure::kTooLarge;
  } catch (const std::length_error&) {
    buffer.Resize(0, 0);
    return ReadFailure::kTooLarge;
  }
  return ReadFailure::kNone;
}

ReadFailure ReadWholeFile(const std::string& path, std::string& bytes, uint64_t max_bytes) {
  StringReadBuffer buffer(bytes);
  const ReadFailure failure = ReadWholeFile(AT_FDCWD, path, buffer, max_bytes);
  if (failure == ReadFailure::kTooLarge) bytes = std::string();  // gives the memory back
  return failure;
}

}  // namespace quillane
