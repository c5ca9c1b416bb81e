// A memory cgroup made for a test, below this process's own, where the test
// may make one (root, or a delegated cgroup): version 1 or version 2,
// whichever holds this process's memory controller.
#ifndef QUILLANE_TESTING_MEMORY_CGROUP_H_
#define QUILLANE_TESTING_MEMORY_CGROUP_H_

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace quillane {

class MemoryCgroup {
 public:
  // A cgroup limited to `bytes`; error() is empty when it was made, else why not.
  explicit MemoryCgroup(uint64_t bytes) {
    std::string own, mount, root, limit_file;
    if (!FindOwn(own, mount, root, limit_file)) {
      error_ = "no memory cgroup controller found";
      return;
    }
    std::string relative = own;
    if (root != "/" && own.starts_with(root)) relative = own.substr(root.size());
    const std::string parent = relative == "/" ? mount : mount + relative;
    path_ = parent + "/quillane-test-" + std::to_string(getpid());
    std::error_code error;
    if (!std::filesystem::create_directory(path_, error)) {
      error_ = "cannot make a cgroup in " + parent + ": " + error.message();
      path_.clear();
      return;
    }
    std::ofstream limit(path_ + "/" + limit_file);
    limit << bytes << std::flush;
    if (!limit) error_ = "cannot set " + path_ + "/" + limit_file;
  }
  ~MemoryCgroup() {
    if (!path_.empty()) rmdir(path_.c_str());
  }
  MemoryCgroup(const MemoryCgroup&) = delete;
  MemoryCgroup& operator=(const MemoryCgroup&) = delete;

  const std::string& error() const { return error_; }
  // The file that a process writes its id into to join the cgroup.
  std::string procs() const { return path_ + "/cgroup.procs"; }

 private:
  // This process's memory cgroup (`own`), the mount point and root of its
  // hierarchy, and the name of the limit's file there.
  static bool FindOwn(std::string& own, std::string& mount, std::string& root,
                      std::string& limit_file) {
    std::ifstream cgroups("/proc/self/cgroup");
    std::string v2;
    for (std::string line; std::getline(cgroups, line);) {
      const size_t first = line.find(':'), second = line.find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
      if (controllers.find(",memory,") != std::string::npos) own = line.substr(second + 1);
      if (line.starts_with("0::")) v2 = line.substr(3);
    }
    const bool version1 = !own.empty();
    if (!version1) own = v2;
    if (own.empty()) return false;
    limit_file = version1 ? "memory.limit_in_bytes" : "memory.max";
    // mountinfo: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS ... - TYPE SOURCE SUPER
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
      const size_t dash = line.find(" - ");
      if (dash == std::string::npos) continue;
      std::istringstream fields(line.substr(0, dash)), tail(line.substr(dash + 3));
      std::string id, parent, device, type, source, super;
      fields >> id >> parent >> device >> root >> mount;
      tail >> type >> source >> super;
      const bool memory = ("," + super + ",").find(",memory,") != std::string::npos;
      if (version1 ? type == "cgroup" && memory : type == "cgroup2") {
        return version1 || std::filesystem::exists(mount + own + "/memory.max");
      }
    }
    return false;
  }

  std::string path_;
  std::string error_;
};

}  // namespace quillane

#endif  // QUILLANE_TESTING_MEMORY_CGROUP_H_
