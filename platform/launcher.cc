#include "platform/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/error.h"
#include "platform/file_descriptor.h"

extern char** environ;

namespace quillane {

bool PosixLauncher::Start(const std::vector<std::string>& argv) {
  if (argv.empty()) return true;
  // Everything the child needs is prepared before fork.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) throw std::bad_alloc();
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attr, &no_signals);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    const int error = errno;
    posix_spawnattr_destroy(&attr);
    ThrowIfRunOut(error);
    return false;
  }
  FileDescriptor from_child(pipe_fds[0]);
  FileDescriptor to_parent(pipe_fds[1]);

  // The intermediate child spawns the program, writes why when it could not,
  // and ends at once; the program is then adopted by init (or a subreaper),
  // which reaps it. Neither keeps the pipe: it closes on exec and on exit.
  const pid_t child = fork();
  if (child == 0) {
    pid_t program;
    const int error = posix_spawnp(&program, args[0], nullptr, &attr, args.data(), environ);
    if (error != 0) (void)!write(to_parent.get(), &error, sizeof error);
    _exit(0);
  }
  const int fork_error = errno;
  posix_spawnattr_destroy(&attr);
  to_parent.Reset();
  if (child < 0) {
    ThrowIfRunOut(fork_error);
    return false;
  }
  int error = 0;
  ssize_t n;
  while ((n = read(from_child.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return n == 0;
}

}  // namespace quillane
