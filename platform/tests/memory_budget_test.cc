#include "platform/memory_budget.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/posix_file_system.h"
#include "platform/read_file.h"
#include "testing/resource_limits.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// A cgroup tree: a limit counts less the page cache that can be given back; a
// level without a limit ("max") or without files limits nothing; the smallest
// room of all levels up to the top wins.
TEST(CgroupMemoryBudgetTest, SmallestRoomOfTheLevelsWithALimit) {
  struct Level {
    const char* folder;
    const char* max;  // nullptr: no files at all
    const char* current;
    const char* stat;
  };
  struct Case {
    const char* name;
    std::vector<Level> levels;
    uint64_t budget;
  } cases[] = {
      {"no limit anywhere", {{"", "max\n", "100\n", ""}, {"a", "max\n", "100\n", ""}}, UINT64_MAX},
      {"own limit less the active memory",
       {{"a", "1048576000\n", "524288000\n", "anon 1\ninactive_file 104857600\nx 2\n"}},
       1000 * kMiB - 400 * kMiB},
      {"an ancestor's limit is smaller",
       {{"", nullptr, nullptr, nullptr},
        {"a", "629145600\n", "524288000\n", "inactive_file 0\n"},
        {"a/b", "max\n", "1\n", ""},
        {"a/b/c", "2147483648\n", "0\n", "inactive_file 0\n"}},
       100 * kMiB},
      {"using more than the limit leaves nothing", {{"a", "100\n", "300\n", ""}}, 0},
  };
  for (const Case& c : cases) {
    TempFolder top;
    std::string deepest = top.path();
    for (const Level& level : c.levels) {
      const std::string folder = std::string(level.folder).empty() ? "" : level.folder;
      deepest = folder.empty() ? top.path() : top.MakeFolder(folder);
      if (!level.max) continue;
      const std::string prefix = folder.empty() ? "" : folder + "/";
      top.Write(prefix + "memory.max", level.max);
      top.Write(prefix + "memory.current", level.current);
      top.Write(prefix + "memory.stat", level.stat);
    }
    EXPECT_EQ(CgroupMemoryBudget(top.path(), deepest), c.budget) << c.name;
  }
}

// Version 1 levels: the limit, or the hierarchical limit of memory.stat when
// smaller (ancestors that cannot be seen), less the usage that cannot be given
// back (total_inactive_file, which counts the levels below).
TEST(CgroupMemoryBudgetTest, Version1LimitsAndTheHierarchicalOne) {
  constexpr char kNoLimit[] = "9223372036854771712\n";
  struct Case {
    const char* name;
    const char* limit;
    const char* usage;
    const char* stat;
    uint64_t budget;
  } cases[] = {
      {"no limit anywhere", kNoLimit, "104857600\n",
       "hierarchical_memory_limit 9223372036854771712\ntotal_inactive_file 0\n",
       9223372036854771712u - 100 * kMiB},
      {"own limit less what cannot be given back", "209715200\n", "104857600\n",
       "inactive_file 1\nhierarchical_memory_limit 209715200\ntotal_inactive_file 41943040\n",
       200 * kMiB - 60 * kMiB},
      {"a hidden ancestor's limit is smaller", kNoLimit, "10485760\n",
       "hierarchical_memory_limit 209715200\ntotal_inactive_file 0\n", 190 * kMiB},
      {"usage past the limit leaves nothing", "100\n", "300\n", "total_inactive_file 100\n", 0},
  };
  for (const Case& c : cases) {
    TempFolder top;
    top.Write("a/memory.limit_in_bytes", c.limit);
    top.Write("a/memory.usage_in_bytes", c.usage);
    top.Write("a/memory.stat", c.stat);
    EXPECT_EQ(CgroupMemoryBudget(top.path(), top / "a"), c.budget) << c.name;
  }
}

// The whole budget from a system tree: the process's cgroup found through
// /proc/self/cgroup and /proc/self/mountinfo, version 1's memory controller
// before version 2, a mount whose root is the cgroup itself (a container).
TEST(MemoryBudgetTest, FindsTheOwnCgroupOfEitherVersion) {
  const std::string mounts =
      "31 22 0:28 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
      "35 31 0:32 /docker/c1 /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
      "41 31 0:38 / /sys/fs/cgroup/unified rw shared:9 - cgroup2 cgroup2 rw\n";
  struct Case {
    const char* name;
    const char* cgroups;
    uint64_t budget;
  } cases[] = {
      {"version 1", "4:memory:/docker/c1\n1:cpu:/\n0::/user\n", 100 * kMiB},
      {"version 1 among other controllers", "4:cpuacct,memory:/docker/c1\n0::/user\n", 100 * kMiB},
      {"version 2 alone", "1:cpu:/\n0::/user\n", 50 * kMiB},
      {"no memory cgroup", "1:cpu:/\n", 500 * kMiB},
  };
  for (const Case& c : cases) {
    TempFolder root;
    root.Write("proc/meminfo", "MemTotal: 1 kB\nMemAvailable: 512000 kB\n");
    root.Write("proc/self/cgroup", c.cgroups);
    root.Write("proc/self/mountinfo", mounts);
    root.Write("sys/fs/cgroup/memory/memory.limit_in_bytes", "104857600\n");
    root.Write("sys/fs/cgroup/memory/memory.usage_in_bytes", "0\n");
    root.Write("sys/fs/cgroup/unified/user/memory.max", "52428800\n");
    root.Write("sys/fs/cgroup/unified/user/memory.current", "0\n");
    EXPECT_EQ(MemoryBudget(root.path()), c.budget) << c.name;
  }
}

// Each thread beyond the first takes addresses for its stack and its
// allocator's arena: under a small address-space limit the work stays on one
// thread, so that the files it reads still fit; under a large one it spreads.
TEST(MemoryBudgetTest, ThreadsFitUnderTheAddressSpaceLimit) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  EXPECT_EQ(ThreadsThatFit(15), 15u);
  EXPECT_EQ(ThreadsThatFit(0), 1u);
  {
    AddressSpaceLimit limit(100 * kMiB);  // room above what is mapped now
    EXPECT_EQ(ThreadsThatFit(15), 1u);
  }
  {
    AddressSpaceLimit limit(400 * kMiB);
    EXPECT_EQ(ThreadsThatFit(15), 3u);
  }
  {
    AddressSpaceLimit limit(2048 * kMiB);
    EXPECT_EQ(ThreadsThatFit(15), 15u);
    EXPECT_EQ(ThreadsThatFit(3), 3u);
  }
}

TEST(MemoryBudgetTest, NeverMoreThanTheAddressSpaceLeft) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  EXPECT_GT(MemoryBudget(), 0u);
  AddressSpaceLimit limit(256 * kMiB);
  EXPECT_LE(MemoryBudget(), 256 * kMiB);
  EXPECT_GT(MemoryBudget(), 128 * kMiB);
  MemoryRoom room;
  EXPECT_FALSE(room.Reserve(300 * kMiB));
  EXPECT_TRUE(room.Reserve(1 * kMiB));
}

// Readers that ask at once share the room: what one holds reserved is not
// there for another until it settles, and a need that would fit but for it
// waits for that; one that does not fit at all is refused at once. A settled
// reservation counts as in use until the budget is read again, which it always
// is before a refusal.
TEST(MemoryRoomTest, ReservationsShareTheRoomUntilTheySettle) {
  std::atomic<uint64_t> budget = 100 * kMiB;
  MemoryRoom room([&] { return budget.load(); });
  MemoryReservation first(&room), second(&room);
  EXPECT_TRUE(first.Add(60 * kMiB));
  EXPECT_FALSE(second.Add(101 * kMiB));  // more than all there is
  EXPECT_TRUE(second.Add(40 * kMiB));
  second.Settle();  // given up

  // 40 MiB left: a need of 60 waits until the first settles.
  std::atomic<bool> waited_for_first = false;
  std::thread third([&] {
    MemoryReservation reservation(&room);
    EXPECT_TRUE(reservation.Add(60 * kMiB));
    EXPECT_TRUE(waited_for_first);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  waited_for_first = true;
  first.Settle();  // its memory was given up before it was taken
  third.join();

  // Memory in use is the budget's to count: 30 MiB left of 100.
  budget = 30 * kMiB;
  EXPECT_FALSE(second.Add(31 * kMiB));
  EXPECT_TRUE(second.Add(30 * kMiB));
  MemoryReservation unlimited(nullptr);
  EXPECT_TRUE(unlimited.Add(UINT64_MAX));
}

// A file is refused before it is read when the check given refuses its size,
// as a reservation of three times its size does, although the file alone
// would fit.
TEST(MemoryBudgetTest, ReadsRefuseWhatTheirReservationCannotHave) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  TempFolder folder;
  const std::string path = folder / "big";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 100 * kMiB), 0);  // sparse: nothing written
  close(fd);
  std::string bytes = "old";
  StringReadBuffer buffer(bytes);
  PosixFileSystem file_system;
  AddressSpaceLimit limit(256 * kMiB);
  for (const uint64_t factor : {3, 1}) {
    MemoryReservation reservation(&file_system.Memory());
    EXPECT_EQ(
        file_system.ReadPathInto(path, buffer, UINT64_MAX,
                                 [&](uint64_t size) { return reservation.Add(size * factor); }),
        factor == 3 ? ReadFailure::kTooLarge : ReadFailure::kNone);
    EXPECT_EQ(bytes.size(), factor == 3 ? 0 : 100 * kMiB);
  }
}

}  // namespace
}  // namespace quillane
