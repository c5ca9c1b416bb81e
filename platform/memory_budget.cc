#include "platform/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/read_file.h"

namespace quillane {

namespace {

constexpr uint64_t kUnlimited = UINT64_MAX;

std::string ReadSystemFile(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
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

// The number of the line "KEY N" or "KEY: N ..." of `text`.
std::optional<uint64_t> FieldValue(std::string_view text, std::string_view key) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.size() > key.size() && line.starts_with(key) &&
        (line[key.size()] == ' ' || line[key.size()] == ':')) {
      return LeadingNumber(line.substr(key.size() + 1));
    }
    at = end + 1;
  }
  return std::nullopt;
}

uint64_t MemAvailable() {
  const std::optional<uint64_t> kilobytes =
      FieldValue(ReadSystemFile("/proc/meminfo"), "MemAvailable");
  return kilobytes ? *kilobytes * 1024 : kUnlimited;
}

// The folder of this process's cgroup in the cgroup2 file system, with the
// mount point of that file system; empty when there is none.
std::pair<std::string, std::string> OwnCgroupFolder() {
  std::string path;
  const std::string cgroups = ReadSystemFile("/proc/self/cgroup");
  for (size_t at = 0; at < cgroups.size();) {
    const size_t end = std::min(cgroups.find('\n', at), cgroups.size());
    const std::string_view line(cgroups.data() + at, end - at);
    if (line.starts_with("0::")) path = line.substr(3);
    at = end + 1;
  }
  if (path.empty()) return {};
  // mountinfo: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS ... - TYPE SOURCE ...
  const std::string mounts = ReadSystemFile("/proc/self/mountinfo");
  for (size_t at = 0; at < mounts.size();) {
    const size_t end = std::min(mounts.find('\n', at), mounts.size());
    const std::string_view line(mounts.data() + at, end - at);
    at = end + 1;
    if (line.find(" - cgroup2 ") == std::string_view::npos) continue;
    std::string_view fields[5];
    size_t from = 0;
    for (std::string_view& field : fields) {
      const size_t blank = std::min(line.find(' ', from), line.size());
      field = line.substr(from, blank - from);
      from = blank + 1;
    }
    const std::string_view root = fields[3];
    std::string_view relative = path;
    if (root != "/") {
      if (!relative.starts_with(root)) continue;
      relative.remove_prefix(root.size());
    }
    std::string top(fields[4]);
    std::string folder = top;
    if (relative != "/") folder += relative;
    return {top, folder};
  }
  return {};
}

uint64_t AddressSpaceRoom() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  // statm: the size of the whole address space first, in pages.
  const std::optional<uint64_t> pages = LeadingNumber(ReadSystemFile("/proc/self/statm"));
  const uint64_t mapped = pages ? *pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
  return limit.rlim_cur - std::min<uint64_t>(limit.rlim_cur, mapped);
}

}  // namespace

uint64_t CgroupMemoryBudget(const std::string& top, const std::string& folder) {
  uint64_t budget = kUnlimited;
  std::string level = folder;
  for (;;) {
    const std::optional<uint64_t> max = LeadingNumber(ReadSystemFile(level + "/memory.max"));
    if (max) {
      const uint64_t current = LeadingNumber(ReadSystemFile(level + "/memory.current")).value_or(0);
      const uint64_t inactive =
          FieldValue(ReadSystemFile(level + "/memory.stat"), "inactive_file").value_or(0);
      const uint64_t held = current - std::min(current, inactive);
      budget = std::min(budget, *max - std::min(*max, held));
    }
    const size_t slash = level.rfind('/');
    if (level.size() <= top.size() || slash == std::string::npos || slash < top.size()) break;
    level.resize(slash);
  }
  return budget;
}

uint64_t MemoryBudget() {
  uint64_t budget = std::min(MemAvailable(), AddressSpaceRoom());
  const auto [top, folder] = OwnCgroupFolder();
  if (!folder.empty()) budget = std::min(budget, CgroupMemoryBudget(top, folder));
  return budget;
}

bool MemoryFits(uint64_t need) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kMaxAge = std::chrono::milliseconds(100);
  constexpr uint64_t kAlwaysAsk = uint64_t{16} << 20;
  static std::mutex mutex;
  static uint64_t budget = 0;
  static Clock::time_point read_at;
  static bool ever_read = false;
  const Clock::time_point now = Clock::now();
  std::lock_guard lock(mutex);
  if (!ever_read || now - read_at > kMaxAge || need >= std::min(budget / 4, kAlwaysAsk)) {
    budget = MemoryBudget();
    read_at = now;
    ever_read = true;
  }
  return need <= budget;
}

}  // namespace quillane
