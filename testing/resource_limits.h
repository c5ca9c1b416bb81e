// Making writing fail as on a full disk (a small tmpfs mounted for the test
// where the test may mount, or a file size limit for this process), and making
// a big allocation fail (an address space limit).
#ifndef QUILLANE_TESTING_RESOURCE_LIMITS_H_
#define QUILLANE_TESTING_RESOURCE_LIMITS_H_

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

namespace quillane {

// True in a build with AddressSanitizer. Its runtime, and UndefinedBehavior-
// Sanitizer's type checks, need descriptors of their own: a process left with
// none to spare reports false findings instead of running the code under test.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// A tmpfs of `size` mounted on the empty folder `path` while this lives.
// error() is empty when it is mounted, else why not (not root, no mount right).
class SmallDisk {
 public:
  SmallDisk(const std::string& path, const std::string& size) : path_(path) {
    if (mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) !=
        0) {
      error_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (error_.empty()) umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const std::string& error() const { return error_; }

  // Fills the disk with the file `name`, then gives `room` bytes back: what is
  // left for the job. Returns false when the disk would not fill.
  bool FillLeaving(const std::string& name, off_t room) const {
    const int fd =
        open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string block(4096, 'f');
    off_t size = 0;
    for (;;) {
      const ssize_t n = write(fd, block.data(), block.size());
      if (n <= 0) break;
      size += n;
    }
    const bool full = errno == ENOSPC && size > room;
    const bool cut = full && ftruncate(fd, size - room) == 0;
    close(fd);
    return cut;
  }

 private:
  std::string path_;
  std::string error_;
};

// While this lives, a write that would make a file of this process larger than
// `bytes` fails with EFBIG (SIGXFSZ is ignored instead of ending the process).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_limit_);
    rlimit limit = saved_limit_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &saved_action_);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_limit_);
    sigaction(SIGXFSZ, &saved_action_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_limit_;
  struct sigaction saved_action_;
};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kUnderAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// While this lives, this process may map at most `room` bytes more than it has
// mapped now: a larger allocation throws std::bad_alloc. (Not with
// AddressSanitizer, which maps far more than any such limit.)
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(rlim_t room) {
    getrlimit(RLIMIT_AS, &saved_limit_);
    rlimit limit = saved_limit_;
    limit.rlim_cur = MappedNow() + room;
    setrlimit(RLIMIT_AS, &limit);
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_limit_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  // VmSize of /proc/self/status, in bytes.
  static rlim_t MappedNow() {
    std::ifstream status("/proc/self/status");
    std::string key;
    rlim_t kilobytes = 0;
    while (status >> key) {
      if (key == "VmSize:") {
        status >> kilobytes;
        break;
      }
    }
    return kilobytes * 1024;
  }

  rlimit saved_limit_;
};

}  // namespace quillane

#endif  // QUILLANE_TESTING_RESOURCE_LIMITS_H_
