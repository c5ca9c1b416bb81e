// Runs the built `quillane` tool as a user would: its own process, a fresh
// settings folder, both streams captured, the real exit status.
#ifndef QUILLANE_TESTING_RUN_QUILLANE_H_
#define QUILLANE_TESTING_RUN_QUILLANE_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/resource_limits.h"
#include "testing/temp_folder.h"

namespace quillane {

struct QuillaneRun {
  int status;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct QuillaneOptions {
  std::string working_folder;  // empty: this process's
  // The tool starts in `working_folder`, which is then removed before it runs
  // (through /bin/sh), as when a user's folder is deleted under the terminal.
  bool working_folder_removed = false;
  std::string config_folder;  // the settings folder; empty: a fresh, empty one
  // When not 0, the largest file the tool may write (RLIMIT_FSIZE), with SIGXFSZ
  // ignored so that a write past it fails with EFBIG as on a full disk.
  rlim_t file_size_limit = 0;
  // When not 0, the tool's address space limit (RLIMIT_AS, through prlimit).
  rlim_t address_space_limit = 0;
  // A command that runs the tool: its arguments, then the tool's path and
  // arguments ({"/usr/bin/setpriv", "--reuid=65534", ...}); empty: none.
  std::vector<std::string> launcher;
  // LC_ALL of the tool's environment: the locale need not be installed (ICU
  // takes its name all the same).
  std::string locale = "C.UTF-8";
};

inline QuillaneRun RunQuillane(const std::vector<std::string>& args,
                               const QuillaneOptions& options = {}) {
  TempFolder folder;
  const std::string out_path = folder / "out", err_path = folder / "err";
  std::vector<std::string> argv = {QUILLANE_BINARY};
  if (options.working_folder_removed) {
    argv = {"/bin/sh", "-c", "rmdir \"$PWD\" && exec \"$0\" \"$@\"", QUILLANE_BINARY};
  }
  if (options.address_space_limit != 0) {
    argv.insert(argv.begin(),
                {"/usr/bin/prlimit", "--as=" + std::to_string(options.address_space_limit)});
  }
  argv.insert(argv.begin(), options.launcher.begin(), options.launcher.end());
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argv_c;
  for (std::string& arg : argv) argv_c.push_back(arg.data());
  argv_c.push_back(nullptr);
  std::string config_env =
      "XDG_CONFIG_HOME=" +
      (options.config_folder.empty() ? folder.MakeFolder("config") : options.config_folder);
  std::string lc_all = "LC_ALL=" + options.locale;
  char* envp[] = {config_env.data(), lc_all.data(), nullptr};

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (!options.working_folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&files, options.working_folder.c_str());
  }
  pid_t pid;
  int spawned;
  {
    // The limit and the ignored signal pass to the child; this process has its
    // own back right after the start.
    std::optional<FileSizeLimit> limit;
    if (options.file_size_limit != 0) limit.emplace(options.file_size_limit);
    spawned = posix_spawn(&pid, argv_c[0], &files, nullptr, argv_c.data(), envp);
  }
  int status = -1;
  if (spawned == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&files);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.Read("out"), folder.Read("err")};
}

}  // namespace quillane

#endif  // QUILLANE_TESTING_RUN_QUILLANE_H_
