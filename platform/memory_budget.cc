#include "platform/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <new>
#include <optional>
#include <string_view>

#include "platform/error.h"
#include "platform/read_file.h"

namespace quillane {

namespace {

constexpr uint64_t kUnlimited = UINT64_MAX;

// The text of a file of /proc or /sys; empty when it cannot be read, even for
// want of descriptors: the budget only guards reads, which then go on by
// themselves.
std::string ReadSystemFile(const std::string& path) {
  std::string text;
  try {
    ReadWholeFile(path, text);
  } catch (const RunOutError&) {
    text.clear();
  } catch (const std::bad_alloc&) {
    text.clear();
  }
  return text;
}

// The decimal number at the start of `text`, after blanks; nullopt when there
// is none ("max" in memory.max).
std::optional<uint64_t> LeadingNumber(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

// Calls `line` for each line of `text` until it returns true.
template <typename Line>
void ForEachLine(std::string_view text, Line line) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (line(text.substr(at, end - at))) return;
    at = end + 1;
  }
}

// The number of the line "KEY N" or "KEY: N ..." of `text`.
std::optional<uint64_t> FieldValue(std::string_view text, std::string_view key) {
  std::optional<uint64_t> value;
  ForEachLine(text, [&](std::string_view line) {
    if (line.size() > key.size() && line.starts_with(key) &&
        (line[key.size()] == ' ' || line[key.size()] == ':')) {
      value = LeadingNumber(line.substr(key.size() + 1));
      return true;
    }
    return false;
  });
  return value;
}

// The first N blank-separated fields of `text` into `fields`; false when it has
// fewer.
template <size_t N>
bool SplitBlanks(std::string_view text, std::string_view (&fields)[N]) {
  size_t at = 0;
  for (std::string_view& field : fields) {
    if (at > text.size()) return false;
    const size_t blank = std::min(text.find(' ', at), text.size());
    field = text.substr(at, blank - at);
    at = blank + 1;
  }
  return true;
}

// Whether the comma-separated `list` holds `item`.
bool ListHolds(std::string_view list, std::string_view item) {
  for (size_t at = 0; at <= list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    if (list.substr(at, comma - at) == item) return true;
    at = comma + 1;
  }
  return false;
}

// The folder of this process's memory cgroup, with the mount point of its
// hierarchy; empty when there is none. Version 1 where its memory controller
// is mounted, else version 2.
std::pair<std::string, std::string> OwnCgroupFolder(const std::string& system_root) {
  // /proc/self/cgroup: ID:CONTROLLERS:PATH, "0::PATH" for version 2.
  std::string_view v1_path, v2_path;
  const std::string cgroups = ReadSystemFile(system_root + "/proc/self/cgroup");
  ForEachLine(cgroups, [&](std::string_view line) {
    const size_t first = line.find(':');
    const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    if (line.starts_with("0::")) v2_path = line.substr(3);
    if (ListHolds(line.substr(first + 1, second - first - 1), "memory")) {
      v1_path = line.substr(second + 1);
    }
    return false;
  });
  const bool version1 = !v1_path.empty();
  const std::string_view path = version1 ? v1_path : v2_path;
  if (path.empty()) return {};
  // mountinfo: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS ... - TYPE SOURCE SUPER-OPTIONS
  std::pair<std::string, std::string> found;
  const std::string mounts = ReadSystemFile(system_root + "/proc/self/mountinfo");
  ForEachLine(mounts, [&](std::string_view line) {
    const size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) return false;
    std::string_view mount[5], filesystem[3];
    if (!SplitBlanks(line.substr(0, dash), mount) ||
        !SplitBlanks(line.substr(dash + 3), filesystem)) {
      return false;
    }
    const std::string_view root = mount[3], type = filesystem[0], super = filesystem[2];
    if (version1 ? type != "cgroup" || !ListHolds(super, "memory") : type != "cgroup2") {
      return false;
    }
    std::string_view relative = path;
    if (root != "/") {
      if (!relative.starts_with(root)) return false;
      relative.remove_prefix(root.size());
    }
    std::string top = system_root + std::string(mount[4]);
    std::string folder = top;
    if (!relative.empty() && relative != "/") folder += relative;
    found = {std::move(top), std::move(folder)};
    return true;
  });
  return found;
}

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
  std::string level = folder;
  for (;;) {
    budget = std::min(budget, LevelRoom(level));
    const size_t slash = level.rfind('/');
    if (level.size() <= top.size() || slash == std::string::npos || slash < top.size()) break;
    level.resize(slash);
  }
  return budget;
}

uint64_t MemoryBudget(const std::string& system_root) {
  uint64_t budget = std::min(MemAvailable(system_root), AddressSpaceRoom(system_root));
  const auto [top, folder] = OwnCgroupFolder(system_root);
  if (!folder.empty()) budget = std::min(budget, CgroupMemoryBudget(top, folder));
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
