// Reading a whole file into memory: the one reader of fiches, KVTML files and
// the settings file.
#ifndef QUILLANE_PLATFORM_READ_FILE_H_
#define QUILLANE_PLATFORM_READ_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillane {

// Why a read failed.
enum class ReadFailure {
  kNone,
  kMissing,     // no file of that name (or a link to nothing)
  kCannotOpen,  // no access, a link loop, a name or path too long
  kNotRegular,  // a folder, a pipe, a device, a socket: never opened for reading
  kTooLarge,    // larger than the limit, or than the memory that can be had
  kReadError,   // the read itself failed (an I/O error)
};

// A short English text for `failure` ("not a regular file", "too large", ...).
const char* ReadFailureText(ReadFailure failure);

// Reads the whole file `name` of the open folder `folder_fd` (AT_FDCWD: a path)
// into `bytes`, replacing what it held and reusing its capacity. A symbolic link
// is followed. Only regular files are read, opened without blocking, so that a
// name can never block or feed endless bytes; a file larger than `max_bytes`
// is not read. A file that grows while it is read is read to its end.
// Returns kNone on success; otherwise `bytes` is empty.
ReadFailure ReadWholeFile(int folder_fd, const std::string& name, std::string& bytes,
                          uint64_t max_bytes = UINT64_MAX);

// The same for a path.
ReadFailure ReadWholeFile(const std::string& path, std::string& bytes,
                          uint64_t max_bytes = UINT64_MAX);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_READ_FILE_H_
