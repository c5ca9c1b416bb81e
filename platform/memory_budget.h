// How much memory this process can still take: the room that decides whether a
// big file may be read at all.
#ifndef QUILLANE_PLATFORM_MEMORY_BUDGET_H_
#define QUILLANE_PLATFORM_MEMORY_BUDGET_H_

#include <cstdint>
#include <string>

namespace quillane {

// The bytes this process can still take: the smallest of
//  - MemAvailable of /proc/meminfo;
//  - for its cgroup (version 2) and each ancestor with a limit, memory.max minus
//    what it uses that cannot be given back: memory.current less the
//    inactive_file of memory.stat;
//  - the room left under its address-space limit (RLIMIT_AS).
// A source that cannot be read limits nothing: UINT64_MAX when none can.
uint64_t MemoryBudget();

// The cgroup part alone, for the cgroup folder `folder` and its ancestors up to
// and including `top` (the mount point of the cgroup2 file system).
uint64_t CgroupMemoryBudget(const std::string& top, const std::string& folder);

// Whether `need` bytes fit in MemoryBudget(). Cheap enough to ask for every file:
// the budget is read again only when it is older than a tenth of a second, or
// when `need` is 16 MiB or more, or a quarter of the last reading. Thread-safe.
bool MemoryFits(uint64_t need);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_MEMORY_BUDGET_H_
