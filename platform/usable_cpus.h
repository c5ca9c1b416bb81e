// How many CPUs this process may run on.
#ifndef QUILLANE_PLATFORM_USABLE_CPUS_H_
#define QUILLANE_PLATFORM_USABLE_CPUS_H_

namespace quillane {

// The CPUs of this process's affinity mask (sched_getaffinity), which taskset,
// cgroup cpusets and containers narrow; the online CPUs when the mask cannot
// be read. At least 1.
unsigned UsableCpus();

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_USABLE_CPUS_H_
