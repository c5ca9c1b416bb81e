/*
 * Runs MakeInOrder with workers of uneven speed and checks the order of the results, how far work
 * runs ahead, the second try made alone and the way out when take throws. Workers run on several
 * threads, so the counters they share with take are atomic; the plain vectors are only touched on
 * the calling thread, by take or by a worker told it is alone.
 */
#include "work/in_order_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillane {
namespace {

// Items that take a little while, some longer than others, so that threads
// overtake each other.
void Work(size_t i) {
  // Item 7 sleeps 300 microseconds while 8 and 9 sleep 20, so later items tend to be finished
  // first.
  std::this_thread::sleep_for(std::chrono::microseconds(i % 7 == 0 ? 300 : 20));
}

TEST(MakeInOrder, TakesEveryResultInOrderWithinTheWindow) {
  // 1 takes the path without threads, 2 adds one thread to the calling one, and 8 is more than the
  // window of 5 can keep busy.
  for (size_t threads : {1, 2, 3, 8}) {
    constexpr size_t kCount = 400;
    std::atomic<size_t> started_ahead{0};  // the most items started past the one taken
    std::atomic<size_t> taken{0};
    std::vector<size_t> order;
    MakeInOrder<std::string>(
        kCount, threads, WorkWindow{5, 1 << 20},
        [&] {
          return [&](size_t i, bool) {
            // Cannot wrap below zero: an item being made has not been taken, so taken is at most
            // i. While item 9 is handed over, taken may still be 9 though items up to 14 may
            // start, which gives 14 - 9 = 5.
            size_t ahead = i - taken.load();
            size_t seen = started_ahead.load();
            // Keeps the maximum without a lock: a failed exchange reloads seen, and the loop ends
            // once another thread has stored a value at least as large.
            while (ahead > seen && !started_ahead.compare_exchange_weak(seen, ahead)) {
            }
            Work(i);
            return std::optional<std::string>(std::to_string(i));
          };
        },
        [](const std::string& s) { return s.size(); },
        [&](size_t i, std::string& result) {
          EXPECT_EQ(result, std::to_string(i));
          order.push_back(i);
          taken = i + 1;
        });
    ASSERT_EQ(order.size(), kCount) << threads;
    for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(order[i], i) << threads;
    // Seen from the item started: the one taken last may not have told yet.
    EXPECT_LE(started_ahead.load(), 5u) << threads;
  }
}

TEST(MakeInOrder, HeldBytesStopNewItemsButNeverTheNextOne) {
  std::atomic<size_t> taken{0};
  std::atomic<size_t> most_ahead{0};
  MakeInOrder<std::string>(
      60, 4, WorkWindow{16, 1000},
      [&] {
        return [&](size_t i, bool) {
          const size_t ahead = i - taken.load();
          size_t seen = most_ahead.load();
          while (ahead > seen && !most_ahead.compare_exchange_weak(seen, ahead)) {
          }
          Work(i);
          // One waiting result, 600 bytes, still lets items start; a second makes 1200 and stops
          // them.
          return std::optional<std::string>(std::string(600, 'x'));
        };
      },
      [](const std::string& s) { return s.size(); },
      [&](size_t i, std::string&) { taken = i + 1; });
  // Taking a result gives its bytes back, so the limit slows the work but does not stall it before
  // item 60.
  EXPECT_EQ(taken.load(), 60u);
  // 600 bytes each, 1000 at most held: two results waiting stop new items, so
  // no more are ahead than those, the four being made and the one taken last
  // (the window alone would allow 16).
  EXPECT_LE(most_ahead.load(), 7u);
}

TEST(MakeInOrder, AnItemShortOfMemoryIsMadeAgainAloneOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> making{0};
  std::vector<size_t> alone_items;
  std::vector<size_t> order;
  MakeInOrder<size_t>(
      100, 4, WorkWindow{8, 1 << 20},
      [&] {
        return [&](size_t i, bool alone) -> std::optional<size_t> {
          if (alone) {
            // making counts the shared attempts only; it must be zero here because MakeInOrder
            // starts nothing new and waits for the running items before it calls a worker alone.
            EXPECT_EQ(making.load(), 0) << i;
            EXPECT_EQ(std::this_thread::get_id(), caller);
            alone_items.push_back(i);
            return i;
          }
          ++making;
          Work(i);
          --making;
          // Fails items 3, 13 and so on up to 93, ten in all, on the first try only.
          if (i % 10 == 3) return std::nullopt;
          return i;
        };
      },
      [](size_t) { return size_t{1}; },
      [&](size_t i, size_t& result) {
        EXPECT_EQ(result, i);
        order.push_back(i);
      });
  // Each failed item is made again once, when its turn to be taken comes, hence the rising order.
  EXPECT_EQ(alone_items, (std::vector<size_t>{3, 13, 23, 33, 43, 53, 63, 73, 83, 93}));
  ASSERT_EQ(order.size(), 100u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
}

TEST(MakeInOrder, AFailureInTakeEndsTheWorkAndGoesOn) {
  for (size_t threads : {1, 2, 8}) {
    std::atomic<size_t> last_started{0};
    std::vector<size_t> order;
    EXPECT_THROW(MakeInOrder<size_t>(
                     10000, threads, WorkWindow{6, 1 << 20},
                     [&] {
                       return [&](size_t i, bool) {
                         size_t seen = last_started.load();
                         while (i > seen && !last_started.compare_exchange_weak(seen, i)) {
                         }
                         Work(i);
                         return std::optional<size_t>(i);
                       };
                     },
                     [](size_t) { return size_t{1}; },
                     [&](size_t i, size_t&) {
                       // Thrown before the push, so order ends with the 50 items 0 to 49.
                       if (i == 50) throw std::runtime_error("stop");
                       order.push_back(i);
                     }),
                 std::runtime_error);
    EXPECT_EQ(order.size(), 50u) << threads;
    // Item 50 already counts as taken when take throws, so the window reaches from 51 to 56. The
    // threads are joined before the exception gets here, so the value is final.
    EXPECT_LE(last_started.load(), 50u + 6u) << threads;  // the window past item 50
  }
}

}  // namespace
}  // namespace quillane
