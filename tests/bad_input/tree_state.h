// What a folder tree holds, to show that a job lost or changed nothing; and the
// odd trees (deep chains, unreadable entries) that the bad-input tests build.
#ifndef QUILLANE_TESTS_BAD_INPUT_TREE_STATE_H_
#define QUILLANE_TESTS_BAD_INPUT_TREE_STATE_H_

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fiche/fiche_lines.h"
#include "platform/posix_file_system.h"
#include "testing/fiche_bytes.h"

namespace quillane {

// One entry as the file system has it: its type, and for a file its bytes
// (files above 4 MB by size only) and modification time; for a link its target.
struct EntryState {
  char type;  // 'f' file, 'd' folder, 'l' link, 'p' pipe, '?' other
  std::string bytes;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const EntryState&) const = default;
};

// Relative path ("a/b.fic") -> state, for every entry below a folder.
using TreeState = std::map<std::string, EntryState>;

namespace tree_state_internal {

inline EntryState StateAt(int folder_fd, const char* name) {
  EntryState state{'?', {}};
  struct stat st;
  if (fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return state;
  if (S_ISDIR(st.st_mode)) return {'d', {}};
  if (S_ISFIFO(st.st_mode)) return {'p', {}};
  if (S_ISLNK(st.st_mode)) {
    state.type = 'l';
    state.bytes.resize(PATH_MAX);
    const ssize_t n = readlinkat(folder_fd, name, state.bytes.data(), state.bytes.size());
    state.bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return state;
  }
  if (!S_ISREG(st.st_mode)) return state;
  state.type = 'f';
  state.size = st.st_size;
  state.mtime_ns = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  if (st.st_size <= (int64_t{4} << 20)) {
    const int fd = openat(folder_fd, name, O_RDONLY | O_CLOEXEC);
    state.bytes.resize(static_cast<size_t>(st.st_size));
    if (fd < 0 || read(fd, state.bytes.data(), state.bytes.size()) != st.st_size) {
      state.bytes = "<unreadable>";
    }
    if (fd >= 0) close(fd);
  }
  return state;
}

// Walks the folder open as `fd` (kept open); at most two descriptors at a time,
// whatever the depth, so that chains past the path length limit are read too.
inline void Walk(int& fd, const std::string& prefix, TreeState& out) {
  std::vector<std::string> names;
  if (DIR* dir = fdopendir(dup(fd))) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  for (const std::string& name : names) {
    const EntryState state = StateAt(fd, name.c_str());
    out[prefix + name] = state;
    if (state.type != 'd') continue;
    const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    close(fd);
    int walked = child;
    Walk(walked, prefix + name + "/", out);
    fd = openat(walked, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(walked);
  }
}

}  // namespace tree_state_internal

// Everything below `folder` (not the folder itself). Links are not followed.
inline TreeState StateOf(const std::string& folder) {
  TreeState state;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return state;
  tree_state_internal::Walk(fd, "", state);
  close(fd);
  return state;
}

// `after` without the entries named in `added` (which must all be there):
// what a job that only added those entries leaves equal to `before`.
inline TreeState WithoutAdded(TreeState after, const std::vector<std::string>& added) {
  for (const std::string& name : added) {
    if (after.erase(name) == 0) after["<missing added entry> " + name] = {'?', {}};
  }
  return after;
}

// Runs `argv` (found in PATH) and waits; its exit status, or -1.
inline int RunProgram(std::vector<std::string> argv) {
  std::vector<char*> argv_c;
  for (std::string& arg : argv) argv_c.push_back(arg.data());
  argv_c.push_back(nullptr);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, argv_c[0], nullptr, nullptr, argv_c.data(), environ) != 0) return -1;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Removes a tree of any depth (std::filesystem stops at the path length limit).
inline void RemoveTree(const std::string& path) { RunProgram({"rm", "-rf", "--", path}); }

// Opens `folder`/names[0]/names[1]/..., making the folders that are missing,
// through descriptors, so that the chain may go past the path length limit.
// Calls `at_each_level` with each level's descriptor. Returns the descriptor of
// the last level (the caller closes it), or -1.
inline int OpenChain(const std::string& folder, const std::vector<std::string>& names,
                     const std::function<void(int)>& at_each_level = {}) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& name : names) {
    mkdirat(fd, name.c_str(), 0755);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    if (fd >= 0 && at_each_level) at_each_level(fd);
  }
  return fd;
}

// Writes `bytes` as the new file `name` of the folder open as `folder_fd`.
inline bool WriteAt(int folder_fd, const std::string& name, const std::string& bytes) {
  const int fd = openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool written =
      fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) close(fd);
  return written;
}

// Makes the chain of OpenChain with the file `file_name` holding `bytes` at each
// level. Returns the path of the last level (which may be too long to use), or
// the empty string when something could not be made.
inline std::string MakeChain(const std::string& folder, const std::vector<std::string>& names,
                             const std::string& file_name, const std::string& bytes) {
  bool written = true;
  const int fd = OpenChain(
      folder, names, [&](int level) { written = WriteAt(level, file_name, bytes) && written; });
  if (fd < 0 || !written) return "";
  close(fd);
  std::string path = folder;
  for (const std::string& name : names) path += "/" + name;
  return path;
}

// Folder names of at most 200 bytes that bring a folder path of `from` bytes to
// exactly `to` bytes (REQUIRES: to >= from + 2).
inline std::vector<std::string> NamesToLength(size_t from, size_t to) {
  std::vector<std::string> names;
  while (from < to) {
    const size_t room = to - from - 1;  // after the "/"
    // Never leave less than two bytes, which a "/" and a name need.
    const size_t size = room <= 200 ? room : std::min<size_t>(200, room - 2);
    names.emplace_back(size, 'n');
    from += 1 + size;
  }
  return names;
}

// The lines of the fiche at `path` (windows-1252 for a fiche without mark).
inline std::vector<std::u16string> LinesOf(const std::string& path) {
  FicheLines fiche;
  PosixFileSystem file_system;
  fiche.Load(file_system, path, CodePage::Windows1252());
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < fiche.Count(); ++i) lines.emplace_back(fiche.Line(i));
  return lines;
}

// A file of `size` bytes that takes no room on disk: `head`, then zeros.
inline std::string MakeSparse(const std::string& path, const std::string& head, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool ok = write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                  ftruncate(fd, size) == 0;
  close(fd);
  return ok ? path : "";
}

// Ways to turn a listed file at a path into something that cannot be read as
// one: a link to /proc/self/mem (EIO even as root), a folder, a pipe.
using FileChange = std::pair<const char*, std::function<void(const std::string&)>>;
inline std::vector<FileChange> UnreadableReplacements() {
  return {
      {"unreadable link",
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_symlink("/proc/self/mem", p);
       }},
      {"folder",
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       }},
      {"pipe",
       [](const std::string& p) {
         std::filesystem::remove(p);
         mkfifo(p.c_str(), 0644);
       }},
  };
}

}  // namespace quillane

#endif  // QUILLANE_TESTS_BAD_INPUT_TREE_STATE_H_
