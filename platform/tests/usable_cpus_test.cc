#include "platform/usable_cpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace quillane {
namespace {

// Quotas of a cgroup and its ancestors, in both versions: whole CPUs rounded
// up, the smallest level wins, a level without a quota limits nothing.
TEST(CgroupCpuQuotaTest, SmallestQuotaOfTheLevelsRoundedUp) {
  struct Level {
    const char* file;  // below the level's folder
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, Level>> files;  // folder below top, file
    unsigned cpus;
  } cases[] = {
      {"version 2 without a quota", {{"a", {"cpu.max", "max 100000\n"}}}, 0},
      {"version 2, two and a half CPUs", {{"a", {"cpu.max", "250000 100000\n"}}}, 3},
      {"version 2, less than one CPU", {{"a", {"cpu.max", "5000 100000\n"}}}, 1},
      {"version 2, an ancestor's quota is smaller",
       {{"a", {"cpu.max", "200000 100000\n"}},
        {"a/b", {"cpu.max", "max 100000\n"}},
        {"a/b/c", {"cpu.max", "800000 100000\n"}}},
       2},
      {"version 1 without a quota",
       {{"a", {"cpu.cfs_quota_us", "-1\n"}}, {"a", {"cpu.cfs_period_us", "100000\n"}}},
       0},
      {"version 1, four CPUs",
       {{"a", {"cpu.cfs_quota_us", "400000\n"}}, {"a", {"cpu.cfs_period_us", "100000\n"}}},
       4},
      {"garbage limits nothing", {{"a", {"cpu.max", "lots\n"}}}, 0},
      {"a zero period limits nothing", {{"a", {"cpu.max", "100 0\n"}}}, 0},
  };
  for (const Case& c : cases) {
    TempFolder top;
    std::string deepest = top.path();
    for (const auto& [folder, level] : c.files) {
      deepest = top.MakeFolder(folder);
      top.Write(std::string(folder) + "/" + level.file, level.text);
    }
    EXPECT_EQ(CgroupCpuQuota(top.path(), deepest), c.cpus) << c.name;
  }
}

// The count from a system tree: the cgroup found through /proc/self/cgroup and
// mountinfo, version 1's cpu controller before version 2; the quota counts
// only when it is below the affinity mask.
TEST(UsableCpusTest, QuotaOfTheOwnCgroupBelowTheAffinityMask) {
  const std::string mounts =
      "31 22 0:28 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
      "35 31 0:32 /docker/c1 /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
      "41 31 0:38 / /sys/fs/cgroup/unified rw shared:9 - cgroup2 cgroup2 rw\n";
  cpu_set_t mask;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  const unsigned affinity = static_cast<unsigned>(CPU_COUNT(&mask));
  struct Case {
    const char* name;
    const char* cgroups;
    unsigned cpus;
  } cases[] = {
      {"version 1", "4:cpu,cpuacct:/docker/c1\n0::/user\n", 1},
      {"version 2 alone", "4:memory:/m\n0::/user\n", std::min(affinity, 2u)},
      {"no cgroup", "4:memory:/m\n", affinity},
  };
  for (const Case& c : cases) {
    TempFolder root;
    root.Write("proc/self/cgroup", c.cgroups);
    root.Write("proc/self/mountinfo", mounts);
    root.Write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "50000\n");
    root.Write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    root.Write("sys/fs/cgroup/unified/user/cpu.max", "200000 100000\n");
    EXPECT_EQ(UsableCpus(root.path()), c.cpus) << c.name;
  }
}

// Pinned to one CPU (as `taskset -c 3` pins a process), the count is 1
// whatever the machine has.
TEST(UsableCpusTest, FollowsTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = UsableCpus("/nonexistent");
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(pinned, 1u);
  EXPECT_EQ(UsableCpus("/nonexistent"), static_cast<unsigned>(CPU_COUNT(&before)));
}

}  // namespace
}  // namespace quillane
