// Reading the system's own files of /proc and /sys, and finding the cgroup
// folder of this process for a controller: what the memory budget and the CPU
// count are read from.
#ifndef QUILLANE_PLATFORM_SYSTEM_FILES_H_
#define QUILLANE_PLATFORM_SYSTEM_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillane {

// The text of a file of /proc or /sys; empty when it cannot be read, even for
// want of descriptors or memory: what is read from it only tunes the work.
std::string ReadSystemFile(const std::string& path);

// The decimal number at the start of `text`, after blanks; nullopt when there
// is none ("max" in memory.max).
std::optional<uint64_t> LeadingNumber(std::string_view text);

// The number of the line "KEY N" or "KEY: N ..." of `text`.
std::optional<uint64_t> FieldValue(std::string_view text, std::string_view key);

// The cgroup folder of this process for `controller` ("memory", "cpu"), with
// the mount point of its hierarchy; empty when there is none. Version 1 where
// that controller is mounted, else version 2. The system's files are read
// below `system_root`: "" for the real ones, a folder that mimics them for
// tests.
struct CgroupFolder {
  std::string top;
  std::string folder;
};
CgroupFolder OwnCgroupFolder(const std::string& system_root, std::string_view controller);

// Calls `level` for `folder` and each of its ancestors up to and including
// `top`, the deepest first.
template <typename Level>
void ForEachCgroupLevel(const std::string& top, const std::string& folder, Level level) {
  std::string at = folder;
  for (;;) {
    level(at);
    const size_t slash = at.rfind('/');
    if (at.size() <= top.size() || slash == std::string::npos || slash < top.size()) break;
    at.resize(slash);
  }
}

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_SYSTEM_FILES_H_
