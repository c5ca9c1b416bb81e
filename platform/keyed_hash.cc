#include "platform/keyed_hash.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"

namespace quillane {

namespace {

// Fills `bytes` from the kernel's random source, or returns false when the
// kernel has none (before Linux 3.17) or a failure that is not running out.
bool Draw(unsigned char* bytes, size_t size) {
  for (size_t got = 0; got < size;) {
    const ssize_t n = getrandom(bytes + got, size - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (errno == ENOSYS) {
      const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
      if (fd < 0) ThrowIfRunOut(errno);
      if (fd < 0) return false;
      while (got < size) {
        const ssize_t read_now = read(fd, bytes + got, size - got);
        if (read_now > 0) {
          got += static_cast<size_t>(read_now);
        } else if (read_now == 0 || errno != EINTR) {
          break;
        }
      }
      close(fd);
      return got == size;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

HashKey DrawHashKey() {
  unsigned char bytes[16];
  if (!Draw(bytes, sizeof bytes)) throw Error("Source aléatoire indisponible / No random source");
  HashKey key;
  std::memcpy(&key.k0, bytes, 8);
  std::memcpy(&key.k1, bytes + 8, 8);
  return key;
}

uint64_t HashText(std::u16string_view text) {
  return KeyedHash(ProcessHashKey()).Add(text).Finish();
}

uint64_t HashTexts(std::u16string_view first, std::u16string_view second) {
  KeyedHash hash(ProcessHashKey());
  hash.AddNumber(first.size());
  // The same bytes in one piece hash the same, with fewer steps.
  if (first.data() + first.size() == second.data()) {
    hash.Add(std::u16string_view(first.data(), first.size() + second.size()));
  } else {
    hash.Add(first).Add(second);
  }
  return hash.Finish();
}

}  // namespace quillane
