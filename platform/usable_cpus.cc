#include "platform/usable_cpus.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace quillane {

unsigned UsableCpus() {
  // The mask may be larger than cpu_set_t on machines with many CPUs.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
    const size_t size = CPU_ALLOC_SIZE(cpus);
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> mask(CPU_ALLOC(cpus),
                                                                [](cpu_set_t* m) { CPU_FREE(m); });
    if (!mask) break;
    CPU_ZERO_S(size, mask.get());
    if (sched_getaffinity(0, size, mask.get()) == 0) {
      return static_cast<unsigned>(std::max(1, CPU_COUNT_S(size, mask.get())));
    }
    if (errno != EINVAL) break;
  }
  return static_cast<unsigned>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace quillane
