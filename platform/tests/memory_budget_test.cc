#include "platform/memory_budget.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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

TEST(MemoryBudgetTest, NeverMoreThanTheAddressSpaceLeft) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  EXPECT_GT(MemoryBudget(), 0u);
  AddressSpaceLimit limit(256 * kMiB);
  EXPECT_LE(MemoryBudget(), 256 * kMiB);
  EXPECT_GT(MemoryBudget(), 128 * kMiB);
  EXPECT_FALSE(MemoryFits(300 * kMiB));
  EXPECT_TRUE(MemoryFits(1 * kMiB));
}

// With a memory factor a file is refused before it is read when its size times
// the factor does not fit, although the file alone would.
TEST(MemoryBudgetTest, ReadWholeFileRefusesWhatWouldNotFitTimesTheFactor) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  TempFolder folder;
  const std::string path = folder / "big";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 100 * kMiB), 0);  // sparse: nothing written
  close(fd);
  std::string bytes = "old";
  AddressSpaceLimit limit(256 * kMiB);
  EXPECT_EQ(ReadWholeFile(path, bytes, UINT64_MAX, 3), ReadFailure::kTooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadWholeFile(path, bytes, UINT64_MAX, 1), ReadFailure::kNone);
  EXPECT_EQ(bytes.size(), 100 * kMiB);
}

}  // namespace
}  // namespace quillane
