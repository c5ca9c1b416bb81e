// How much memory this process can still take: the room that decides whether a
// big file may be read at all.
#ifndef QUILLANE_PLATFORM_MEMORY_BUDGET_H_
#define QUILLANE_PLATFORM_MEMORY_BUDGET_H_

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace quillane {

// The bytes this process can still take: the smallest of
//  - MemAvailable of /proc/meminfo;
//  - the room of its memory cgroup and of the ancestors it can see
//    (CgroupMemoryBudget), version 1 where the memory controller is there,
//    else version 2;
//  - the room left under its address-space limit (RLIMIT_AS).
// A source that cannot be read (for want of descriptors too) limits nothing:
// UINT64_MAX when none can. The system's files are read below `system_root`:
// "" for the real ones, a folder that mimics them for tests.
uint64_t MemoryBudget(const std::string& system_root = "");

// The cgroup part alone, for the cgroup folder `folder` and its ancestors up
// to and including `top` (the mount point of its hierarchy): at each level
// with a limit, the limit less what the level holds that cannot be given back.
//  - Version 2: memory.max less memory.current, of which the inactive_file of
//    memory.stat can be given back.
//  - Version 1: memory.limit_in_bytes, or the hierarchical_memory_limit of
//    memory.stat when smaller (it holds the limits of ancestors that cannot be
//    seen, as inside a container), less memory.usage_in_bytes, of which the
//    total_inactive_file of memory.stat can be given back.
uint64_t CgroupMemoryBudget(const std::string& top, const std::string& folder);

// Tells whether a need fits in MemoryBudget(), cheaply enough to be asked for
// every file: the budget is read again only when it is older than a tenth of
// a second, or when the need is 16 MiB or more, or a quarter of the last
// reading. Thread-safe.
class MemoryRoom {
 public:
  explicit MemoryRoom(std::string system_root = "") : system_root_(std::move(system_root)) {}
  bool Fits(uint64_t need);

 private:
  const std::string system_root_;
  std::mutex mutex_;
  uint64_t budget_ = 0;
  std::chrono::steady_clock::time_point read_at_;
  bool ever_read_ = false;
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_MEMORY_BUDGET_H_
