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
// When `memory_factor` is not 0, a file that would need more memory than this
// process can still take (its size times `memory_factor`, see MemoryFits) is
// kTooLarge before anything is read; small files cost no system call for it.
// Returns kNone on success; otherwise `bytes` is empty.
ReadFailure ReadWholeFile(int folder_fd, const std::string& name, std::string& bytes,
                          uint64_t max_bytes = UINT64_MAX, unsigned memory_factor = 0);

// The same for a path.
ReadFailure ReadWholeFile(const std::string& path, std::string& bytes,
                          uint64_t max_bytes = UINT64_MAX, unsigned memory_factor = 0);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_READ_FILE_H_
