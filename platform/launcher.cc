#include "platform/launcher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace quillane {

void PosixLauncher::Start(const std::vector<std::string>& argv) {
  if (argv.empty()) return;
  // Everything the child needs is prepared before fork.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return;
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attr, &no_signals);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

  // The intermediate child spawns the program and ends at once; the program is
  // then adopted by init (or a subreaper), which reaps it.
  const pid_t child = fork();
  if (child == 0) {
    pid_t program;
    posix_spawnp(&program, args[0], nullptr, &attr, args.data(), environ);
    _exit(0);
  }
  if (child > 0) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawnattr_destroy(&attr);
}

}  // namespace quillane
