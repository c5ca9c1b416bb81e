#include "search/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillane {
namespace {

TEST(RunOnThreadsTest, RunsEveryPartOnceAndRethrowsTheLowestFailure) {
  for (const size_t count : {0, 1, 2, 9}) {
    std::vector<std::atomic<int>> runs(count);
    RunOnThreads(count, [&](size_t part) { ++runs[part]; });
    for (size_t part = 0; part < count; ++part) EXPECT_EQ(runs[part], 1) << count;
  }
  try {
    RunOnThreads(6, [](size_t part) {
      if (part >= 3) throw std::runtime_error(std::to_string(part));
    });
    FAIL() << "nothing thrown";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "3");
  }
}

}  // namespace
}  // namespace quillane
