// Reading a whole file into memory: the one reader of fiches, KVTML files and
// the settings file.
#ifndef QUILLANE_PLATFORM_READ_FILE_H_
#define QUILLANE_PLATFORM_READ_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Memory that a read fills, sized by the reader as it learns the file's size, so
// that a file can go straight where its caller wants it: no copy, and no zero
// fill of memory that the read overwrites anyway.
class ReadBuffer {
 public:
  // Makes room for `size` bytes and returns it; the first `kept` bytes (kept <=
  // the size asked for last) are kept, the others may hold anything. When a
  // read ends, the last size asked for is the number of bytes read (0 after a
  // failure). May throw std::bad_alloc.
  virtual char* Resize(size_t kept, size_t size) = 0;

 protected:
  ~ReadBuffer() = default;
};

// A ReadBuffer that is a string (zero-filled as it grows: for small files).
class StringReadBuffer final : public ReadBuffer {
 public:
  explicit StringReadBuffer(std::string& bytes) : bytes_(bytes) {}
  char* Resize(size_t kept, size_t size) override;

 private:
  std::string& bytes_;
};

// Whether a file of `size` bytes may be read at all: the memory it would take.
using SizeCheck = std::function<bool(uint64_t size)>;

// Reads the whole file `name` of the open folder `folder_fd` (AT_FDCWD: a path)
// into `buffer`. A symbolic link
// is followed. Only regular files are read, opened without blocking, so that a
// name can never block or feed endless bytes; a file larger than `max_bytes`
// is not read. A file that grows while it is read is read to its end.
// A file whose size `may_read` (when given) refuses is kTooLarge before
// anything is read.
// A file that shrinks while it is read gives the bytes that were there; nothing
// is ever written past the room asked for.
// Returns kNone on success; otherwise the buffer is resized to 0. Running out
// of descriptors is no failure of the file's: it throws (ThrowIfRunOut).
ReadFailure ReadWholeFile(int folder_fd, const std::string& name, ReadBuffer& buffer,
                          uint64_t max_bytes = UINT64_MAX, const SizeCheck& may_read = {});

// The same for a path, into `bytes`, replacing what it held.
ReadFailure ReadWholeFile(const std::string& path, std::string& bytes,
                          uint64_t max_bytes = UINT64_MAX);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_READ_FILE_H_
