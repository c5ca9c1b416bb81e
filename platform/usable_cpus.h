// How many CPUs this process may run on at once: what every thread count
// follows, so that a search pinned to two CPUs, or in a container with a CPU
// quota, starts no more threads than it can run.
#ifndef QUILLANE_PLATFORM_USABLE_CPUS_H_
#define QUILLANE_PLATFORM_USABLE_CPUS_H_

#include <string>

namespace quillane {

// The smallest of the CPUs of this process's affinity mask (sched_getaffinity)
// and of its cgroup's CPU quota (CgroupCpuQuota); at least 1. The system's
// files are read below `system_root`: "" for the real ones, a folder that
// mimics them for tests.
unsigned UsableCpus(const std::string& system_root = "");

// The CPU quota of the cgroup folder `folder` and its ancestors up to and
// including `top`, in whole CPUs rounded up (at least 1): the smallest over
// the levels that set one. Version 2: cpu.max, "QUOTA PERIOD" or "max PERIOD";
// version 1: cpu.cfs_quota_us over cpu.cfs_period_us, -1 for none. 0 when no
// level sets a quota.
unsigned CgroupCpuQuota(const std::string& top, const std::string& folder);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_USABLE_CPUS_H_
