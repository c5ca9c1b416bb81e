#include "platform/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/system_files.h"

namespace quillane {

namespace {

// The CPUs of the affinity mask; the machine's when the mask cannot be read.
unsigned AffinityCpus() {
  // A mask of CPU_SETSIZE bits covers 1,024 CPUs; larger machines need more.
  for (size_t cpus = CPU_SETSIZE; cpus <= (size_t{1} << 20); cpus *= 2) {
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    std::vector<uint8_t> storage(bytes);
    cpu_set_t* set = reinterpret_cast<cpu_set_t*>(storage.data());
    if (sched_getaffinity(0, bytes, set) == 0) {
      return static_cast<unsigned>(CPU_COUNT_S(bytes, set));
    }
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// The quota of one level as whole CPUs rounded up; 0 for none.
unsigned LevelQuota(const std::string& level) {
  std::optional<uint64_t> quota, period;
  const std::string max = ReadSystemFile(level + "/cpu.max");
  if (!max.empty()) {
    const size_t blank = max.find(' ');
    if (blank == std::string::npos) return 0;
    quota = LeadingNumber(max);  // nullopt for "max"
    period = LeadingNumber(std::string_view(max).substr(blank + 1));
  } else {
    // cfs_quota_us is -1 when no quota is set: no number is read then.
    quota = LeadingNumber(ReadSystemFile(level + "/cpu.cfs_quota_us"));
    period = LeadingNumber(ReadSystemFile(level + "/cpu.cfs_period_us"));
  }
  if (!quota || !period || *quota == 0 || *period == 0) return 0;
  return static_cast<unsigned>(
      std::clamp<uint64_t>((*quota + *period - 1) / *period, 1, UINT32_MAX));
}

}  // namespace

unsigned CgroupCpuQuota(const std::string& top, const std::string& folder) {
  unsigned cpus = 0;
  ForEachCgroupLevel(top, folder, [&](const std::string& level) {
    const unsigned quota = LevelQuota(level);
    if (quota != 0 && (cpus == 0 || quota < cpus)) cpus = quota;
  });
  return cpus;
}

unsigned UsableCpus(const std::string& system_root) {
  unsigned cpus = std::max(1u, AffinityCpus());
  const CgroupFolder cgroup = OwnCgroupFolder(system_root, "cpu");
  if (!cgroup.folder.empty()) {
    const unsigned quota = CgroupCpuQuota(cgroup.top, cgroup.folder);
    if (quota != 0) cpus = std::min(cpus, quota);
  }
  return cpus;
}

}  // namespace quillane
