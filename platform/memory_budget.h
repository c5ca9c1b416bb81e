// How much memory this process can still take: the room that decides whether a
// big file may be read at all.
#ifndef QUILLANE_PLATFORM_MEMORY_BUDGET_H_
#define QUILLANE_PLATFORM_MEMORY_BUDGET_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

// At most `wanted` threads, and no more than fit under the address-space limit
// (ulimit -v): each thread beyond the first takes addresses for its stack and
// its allocator's arena (about 72 MB on 64-bit Linux), and those of all the
// threads may take at most half the room left, so that the files still fit.
// At least 1.
unsigned ThreadsThatFit(unsigned wanted);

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

// The memory that reads, and what is built from them, may take, shared by
// every thread that reads: each reserves what it is about to allocate before it
// does, and settles once that memory is in use (the budget then counts it) or
// given up, so that readers that ask at once never together take more than the
// room. A need that would fit but for what others hold reserved waits for them
// to settle, so that what is read does not depend on what other threads read
// at the time. Cheap enough to be asked for every file: the budget is read
// again only when it is older than a tenth of a second, when the need is 16 MiB
// or more or a quarter of what is left, and before any refusal. Thread-safe.
class MemoryRoom {
 public:
  // `read_budget` tells the bytes this process can still take.
  explicit MemoryRoom(std::function<uint64_t()> read_budget = [] { return MemoryBudget(); })
      : read_budget_(std::move(read_budget)) {}

  // Reserves `need` when it fits in the budget less what is reserved, waiting
  // while it would fit without what others hold; false, with nothing reserved,
  // when it does not fit. A caller must hold nothing reserved while it asks.
  bool Reserve(uint64_t need);
  // Gives back `bytes` reserved: they are in use now, or were never taken.
  // Until the budget is read again they count as in use.
  void Settle(uint64_t bytes);

 private:
  const std::function<uint64_t()> read_budget_;
  std::mutex mutex_;
  std::condition_variable settled_;
  uint64_t budget_ = 0;
  uint64_t reserved_ = 0;
  std::chrono::steady_clock::time_point read_at_;
  bool ever_read_ = false;
};

// What one reader holds reserved in a room until it settles or ends. Without a
// room, anything fits.
class MemoryReservation {
 public:
  explicit MemoryReservation(MemoryRoom* room) : room_(room) {}
  ~MemoryReservation() { Settle(); }
  MemoryReservation(const MemoryReservation&) = delete;
  MemoryReservation& operator=(const MemoryReservation&) = delete;

  // Reserves `need` more (MemoryRoom::Reserve); false, with nothing more
  // reserved, when it does not fit. REQUIRES: it holds nothing (Settle first).
  bool Add(uint64_t need);
  // Add(`times` times `size`), saturated.
  bool AddTimes(uint64_t size, unsigned times) {
    return Add(times != 0 && size > UINT64_MAX / times ? UINT64_MAX : size * times);
  }
  // Gives back all it holds: the memory it was for is in use now, or given up.
  void Settle();

 private:
  MemoryRoom* const room_;
  uint64_t held_ = 0;
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_MEMORY_BUDGET_H_
