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
  // `argv`, as they are: no shell sees them. Returns at once; nothing waits for the
  // program and a failure to start is not reported. An empty `argv` starts nothing.
  virtual void Start(const std::vector<std::string>& argv) = 0;
};

// posix_spawnp from a short-lived child, so that the program is re-parented and
// never left as a zombie of the caller.
class PosixLauncher : public Launcher {
 public:
  void Start(const std::vector<std::string>& argv) override;
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_LAUNCHER_H_
