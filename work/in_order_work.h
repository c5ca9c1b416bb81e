// Work made on several threads and taken in order on the calling thread.
#ifndef QUILLANE_WORK_IN_ORDER_WORK_H_
#define QUILLANE_WORK_IN_ORDER_WORK_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace quillane {

// How far the work may run ahead of the item taken next: at most `items`
// items started and not yet taken, and no new item started while the results
// waiting to be taken hold more than `bytes` (the next item to take is always
// started).
struct WorkWindow {
  size_t items;
  size_t bytes;
};

// Makes the results of the items 0 .. count - 1 and hands each to
// `take(i, result)` on the calling thread, in item order.
//  - `new_worker()` makes a worker for each thread that makes items;
//    `worker(i, alone)` makes the result of item i and never throws. It may
//    give nothing back when it is not `alone` (for want of memory while others
//    work): item i is then made again on the calling thread, alone, once no
//    other item is being made.
//  - With `threads` at most 1 every item is made on the calling thread, alone,
//    just before it is taken. Otherwise `threads` - 1 threads make items in
//    order, within `window`, and so does the calling thread whenever the next
//    item to take is not ready (or when no thread could be started);
//    `held(result)` is the bytes a result holds.
// When `take` throws, no item is started any more; the items being made are
// finished and dropped, the threads have ended, and the exception goes on.
template <typename Result, typename NewWorker, typename Held, typename Take>
void MakeInOrder(size_t count, size_t threads, WorkWindow window, NewWorker new_worker, Held held,
                 Take take) {
  auto own_worker = new_worker();
  if (threads <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i) {
      std::optional<Result> result = own_worker(i, true);
      take(i, *result);
    }
    return;
  }

  std::mutex mutex;
  std::condition_variable made;       // the calling thread waits for an item
  std::condition_variable may_start;  // the threads wait for room
  std::vector<std::optional<Result>> slots(window.items);
  std::vector<bool> done(window.items, false);
  size_t next_start = 0;
  size_t next_take = 0;
  size_t making = 0;
  size_t held_bytes = 0;
  bool alone = false;  // the calling thread makes an item alone
  bool stop = false;
  // Who waits, so that nobody is woken for nothing.
  bool taker_waits = false;
  size_t starters_waiting = 0;

  auto may_start_one = [&] {
    return !alone && next_start < count && next_start < next_take + window.items &&
           (held_bytes <= window.bytes || next_start == next_take);
  };
  // Makes the next item with `worker`; called and left with `lock` held.
  auto make_next = [&](auto& worker, std::unique_lock<std::mutex>& lock) {
    const size_t i = next_start++;
    ++making;
    lock.unlock();
    std::optional<Result> result = worker(i, false);
    lock.lock();
    --making;
    if (result) held_bytes += held(*result);
    slots[i % window.items] = std::move(result);
    done[i % window.items] = true;
  };

  auto run = [&] {
    auto worker = new_worker();
    std::unique_lock lock(mutex);
    for (;;) {
      ++starters_waiting;
      may_start.wait(lock, [&] { return stop || next_start == count || may_start_one(); });
      --starters_waiting;
      if (stop || next_start == count) return;
      make_next(worker, lock);
      if (taker_waits) made.notify_one();
    }
  };

  std::vector<std::thread> pool;
  struct Joiner {
    std::mutex& mutex;
    bool& stop;
    std::condition_variable& may_start;
    std::vector<std::thread>& pool;
    ~Joiner() {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      may_start.notify_all();
      for (std::thread& thread : pool) thread.join();
    }
  } joiner{mutex, stop, may_start, pool};
  // A thread that cannot be started (no memory for its stack) leaves its work to
  // the others; the calling thread alone gets every item made.
  try {
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(run);
  } catch (const std::system_error&) {
  }

  for (size_t i = 0; i < count; ++i) {
    std::unique_lock lock(mutex);
    const size_t slot = i % window.items;
    while (!done[slot]) {
      if (may_start_one()) {
        make_next(own_worker, lock);
        continue;
      }
      taker_waits = true;
      made.wait(lock, [&] { return done[slot] || may_start_one(); });
      taker_waits = false;
    }
    std::optional<Result> result = std::move(slots[slot]);
    slots[slot].reset();
    done[slot] = false;
    if (result) held_bytes -= held(*result);
    ++next_take;
    if (!result) {
      alone = true;
      taker_waits = true;
      made.wait(lock, [&] { return making == 0; });
      taker_waits = false;
      lock.unlock();
      result = own_worker(i, true);
      lock.lock();
      alone = false;
    }
    const bool wake = starters_waiting > 0 && may_start_one();
    lock.unlock();
    if (wake) may_start.notify_one();
    take(i, *result);
  }
}

}  // namespace quillane

#endif  // QUILLANE_WORK_IN_ORDER_WORK_H_
