// How many CPUs this process may run on.
#ifndef QUILLANE_PLATFORM_CPU_COUNT_H_
#define QUILLANE_PLATFORM_CPU_COUNT_H_

#include <cstddef>

namespace quillane {

// The CPUs of this process's affinity mask (sched_getaffinity), which taskset,
// cgroup cpusets and containers narrow; the online CPUs when the mask cannot
// be read. At least 1.
size_t UsableCpuCount();

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_CPU_COUNT_H_
