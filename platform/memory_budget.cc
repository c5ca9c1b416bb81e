#include "platform/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/system_files.h"

namespace quillane {

namespace {

constexpr uint64_t kUnlimited = UINT64_MAX;

uint64_t MemAvailable(const std::string& system_root) {
  const std::optional<uint64_t> kilobytes =
      FieldValue(ReadSystemFile(system_root + "/proc/meminfo"), "MemAvailable");
  return kilobytes ? *kilobytes * 1024 : kUnlimited;
}

uint64_t AddressSpaceRoom(const std::string& system_root) {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  // statm: the size of the whole address space first, in pages.
  const std::optional<uint64_t> pages =
      LeadingNumber(ReadSystemFile(system_root + "/proc/self/statm"));
  const uint64_t mapped = pages ? *pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
  return limit.rlim_cur - std::min<uint64_t>(limit.rlim_cur, mapped);
}

// The room of one cgroup level; kUnlimited when it has no limit or no files.
uint64_t LevelRoom(const std::string& level) {
  std::optional<uint64_t> limit = LeadingNumber(ReadSystemFile(level + "/memory.max"));
  std::string_view usage_file = "/memory.current", reclaimable_key = "inactive_file";
  if (!limit) {
    limit = LeadingNumber(ReadSystemFile(level + "/memory.limit_in_bytes"));
    if (!limit) return kUnlimited;
    usage_file = "/memory.usage_in_bytes";
    reclaimable_key = "total_inactive_file";
  }
  const std::string stat = ReadSystemFile(level + "/memory.stat");
  if (const std::optional<uint64_t> above = FieldValue(stat, "hierarchical_memory_limit")) {
    limit = std::min(*limit, *above);
  }
  const uint64_t usage = LeadingNumber(ReadSystemFile(level + std::string(usage_file))).value_or(0);
  const uint64_t reclaimable = FieldValue(stat, reclaimable_key).value_or(0);
  const uint64_t held = usage - std::min(usage, reclaimable);
  return *limit - std::min(*limit, held);
}

}  // namespace

uint64_t CgroupMemoryBudget(const std::string& top, const std::string& folder) {
  uint64_t budget = kUnlimited;
  ForEachCgroupLevel(
      top, folder, [&](const std::string& level) { budget = std::min(budget, LevelRoom(level)); });
  return budget;
}

unsigned ThreadsThatFit(unsigned wanted) {
  // A stack of RLIMIT_STACK (8 MB by default) and a malloc arena (64 MB).
  constexpr uint64_t kThreadAddresses = uint64_t{72} << 20;
  const uint64_t room = AddressSpaceRoom("");
  if (room == kUnlimited) return std::max(1u, wanted);
  const uint64_t more = room / 2 / kThreadAddresses;
  return static_cast<unsigned>(std::clamp<uint64_t>(more + 1, 1, std::max(1u, wanted)));
}

namespace {

// The process's memory cgroup folder. The budget is read again and again while
// files are read; the folder stays where it is, so the real one is looked for
// in mountinfo once it has been found.
CgroupFolder MemoryCgroupFolder(const std::string& system_root) {
  if (!system_root.empty()) return OwnCgroupFolder(system_root, "memory");
  static std::mutex mutex;
  static CgroupFolder found;
  std::lock_guard lock(mutex);
  if (found.folder.empty()) found = OwnCgroupFolder("", "memory");
  return found;
}

}  // namespace

uint64_t MemoryBudget(const std::string& system_root) {
  uint64_t budget = std::min(MemAvailable(system_root), AddressSpaceRoom(system_root));
  const CgroupFolder cgroup = MemoryCgroupFolder(system_root);
  if (!cgroup.folder.empty()) {
    budget = std::min(budget, CgroupMemoryBudget(cgroup.top, cgroup.folder));
  }
  return budget;
}

bool MemoryRoom::Reserve(uint64_t need) {
  constexpr auto kMaxAge = std::chrono::milliseconds(100);
  constexpr uint64_t kAlwaysAsk = uint64_t{16} << 20;
  std::unique_lock lock(mutex_);
  for (bool again = false;; again = true) {
    const auto now = std::chrono::steady_clock::now();
    const uint64_t left = budget_ - std::min(budget_, reserved_);
    if (again || !ever_read_ || now - read_at_ > kMaxAge ||
        need >= std::min(left / 4, kAlwaysAsk)) {
      budget_ = read_budget_();
      read_at_ = now;
      ever_read_ = true;
    }
    if (need <= budget_ - std::min(budget_, reserved_)) {
      reserved_ += need;
      return true;
    }
    // What others hold reserved is theirs only until they settle: wait for
    // that when the need would fit without it.
    if (reserved_ == 0 || need > budget_) return false;
    settled_.wait(lock);
  }
}

void MemoryRoom::Settle(uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    reserved_ -= std::min(reserved_, bytes);
    budget_ -= std::min(budget_, bytes);
  }
  settled_.notify_all();
}

bool MemoryReservation::Add(uint64_t need) {
  if (room_ == nullptr) return true;
  if (!room_->Reserve(need)) return false;
  held_ += need;
  return true;
}

void MemoryReservation::Settle() {
  if (room_ != nullptr && held_ != 0) room_->Settle(held_);
  held_ = 0;
}

}  // namespace quillane
