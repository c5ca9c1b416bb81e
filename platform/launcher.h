// Starting other programs: from an argument list, detached, never through a shell.
#ifndef QUILLANE_PLATFORM_LAUNCHER_H_
#define QUILLANE_PLATFORM_LAUNCHER_H_

#include <string>
#include <vector>

namespace quillane {

class Launcher {
 public:
  virtual ~Launcher() = default;

  // Starts `argv[0]` (looked up in PATH when it holds no "/") with the arguments
  // `argv`, as they are: no shell sees them. Returns once the program runs;
  // nothing waits for it to end. False when it could not be started (not
  // found, not executable); running out of processes or descriptors throws
  // (ThrowIfRunOut). An empty `argv` starts nothing and is true.
  virtual bool Start(const std::vector<std::string>& argv) = 0;
};

// posix_spawnp from a short-lived child, so that the program is re-parented and
// never left as a zombie of the caller; the child hands posix_spawnp's failure
// back through a close-on-exec pipe.
class PosixLauncher : public Launcher {
 public:
  bool Start(const std::vector<std::string>& argv) override;
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_LAUNCHER_H_
