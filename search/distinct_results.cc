#include "search/distinct_results.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <span>
#include <vector>

#include "search/sort_lines.h"
#include "search/threads.h"

namespace quillane {

namespace {

// Sorted lines are visited in batches of this many: each batch's output is held
// until the batches before it are handed on, and its lines, read ahead, stay in
// the processor's cache until they are visited.
constexpr size_t kBatchLines = 2048;

// A lane is started for at most this many batches: fewer would not pay for
// starting its thread.
constexpr size_t kLeastBatchesOfALane = 2;

// Units of text a lane visits before it hands them on, even in the middle of its
// batch: batches of long lines are not held whole.
constexpr size_t kMostHeldUnits = size_t{1} << 18;

constexpr size_t kNone = SIZE_MAX;

// Visits, in order, the distinct results of the merged order from `from` to `to`,
// `order` being room for them; returns how many. A line is a duplicate when it
// shows the same text as the one before it, which may lie before `from`.
size_t VisitBatch(const SortLines& lines, Split from, Split to, std::vector<const SortItem*>& order,
                  const std::function<void(const RawResults::Parts&, size_t fiche)>& visit) {
  const std::span<const SortItem> first = lines.run(0), second = lines.run(1);
  order.clear();
  const SortItem* a = first.data() + from.first;
  const SortItem* const a_end = first.data() + to.first;
  const SortItem* b = second.data() + from.second;
  const SortItem* const b_end = second.data() + to.second;
  while (a != a_end && b != b_end) order.push_back(lines.Less(*b, *a) ? b++ : a++);
  for (; a != a_end; ++a) order.push_back(a);
  for (; b != b_end; ++b) order.push_back(b);

  const SortItem* last = from.first > 0 ? &first[from.first - 1] : nullptr;
  if (from.second > 0 && (!last || lines.Less(*last, second[from.second - 1]))) {
    last = &second[from.second - 1];
  }
  RawResults::Parts last_parts;
  if (last) last_parts = lines.Of(*last);
  // Lines are read in sort order, all over the raw buffer: their first units are
  // read ahead in a loop of independent loads, which overlap, where each load of
  // the visits would wait alone. (On 855,000 results of a tree of distinct entries
  // the visit took 18% of the time without it, 9% with it.) The empty asm keeps
  // the loads, whose value is otherwise unused.
  char16_t touched = 0;
  for (const SortItem* item : order) touched |= lines.Touch(*item);
  asm volatile("" : : "r"(touched));
  constexpr size_t kAhead = 16;
  size_t distinct = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k + kAhead < order.size()) lines.Prefetch(*order[k + kAhead]);
    const SortItem& item = *order[k];
    const ResultRecord record = lines.RecordOf(item);
    const RawResults::Parts parts = lines.PartsOf(record);
    if (last && lines.SameText(*last, last_parts, item, parts)) continue;
    last = &item;
    last_parts = parts;
    ++distinct;
    visit(parts, record.fiche);
  }
  return distinct;
}

// Where each batch of the merged order starts, and where the last ends.
std::vector<Split> BatchSplits(const SortLines& lines) {
  std::vector<Split> splits;
  for (size_t position = 0; position < lines.size(); position += kBatchLines) {
    splits.push_back(lines.SplitAt(position));
  }
  splits.push_back({lines.run(0).size(), lines.run(1).size()});
  return splits;
}

}  // namespace

// The sorter holds each line as ANSI text, compared as text of the code page: its
// shown text. Each line's key prefix is computed once (half of them on a second
// thread for big lists, which also sorts its half); only lines whose prefixes are
// equal are compared through the collator. The two sorted halves are merged as
// they are read.
size_t ForEachDistinctResult(
    const RawResults& raw, const CodePage& code_page, const Collation& collation,
    const std::function<void(const RawResults::Parts& shown, size_t fiche)>& visit) {
  const SortLines lines(raw, code_page, collation);
  const std::vector<Split> splits = BatchSplits(lines);
  std::vector<const SortItem*> order;
  size_t distinct = 0;
  for (size_t batch = 0; batch + 1 < splits.size(); ++batch) {
    distinct += VisitBatch(lines, splits[batch], splits[batch + 1], order, visit);
  }
  return distinct;
}

size_t ForEachDistinctResultOnLanes(
    const RawResults& raw, const CodePage& code_page, const Collation& collation, size_t lanes,
    const std::function<void(const RawResults::Parts& shown, size_t fiche, size_t lane)>& visit,
    const std::function<void(size_t lane)>& batch_done) {
  const SortLines lines(raw, code_page, collation);
  const std::vector<Split> splits = BatchSplits(lines);
  const size_t batches = splits.size() - 1;
  lanes = std::clamp<size_t>(batches / kLeastBatchesOfALane, 1, std::max<size_t>(lanes, 1));
  // A batch is handed on by whichever lane finds it next in turn once visited,
  // so that handing on goes from batch to batch without waiting for the lanes
  // that visited them to wake up; each lane waits until its batch is handed on.
  std::mutex mutex;
  size_t next_batch = 0;
  size_t turn = 0;                            // the batch whose batch_done comes next
  bool handing_on = false;                    // a lane is handing on visited batches
  bool failed = false;                        // a lane stopped on an exception: the others stop too
  std::vector<size_t> taker(batches, kNone);  // the lane visiting each batch
  std::vector<bool> visited(batches, false);  // whether its lane is done with it
  std::vector<std::condition_variable> woken(lanes);  // a lane's batch handed on or in turn
  std::vector<size_t> distinct(lanes, 0);
  // Thrown in a lane that waits for its turn when another lane has failed.
  struct OtherLaneFailed {};
  // Hands on the batches from `turn` while they are visited. REQUIRES: `lock`
  // held, no lane handing on.
  const auto hand_on_visited = [&](std::unique_lock<std::mutex>& lock) {
    handing_on = true;
    while (!failed && turn < batches && visited[turn]) {
      const size_t lane = taker[turn];
      lock.unlock();
      batch_done(lane);
      lock.lock();
      ++turn;
      woken[lane].notify_one();
      if (turn < batches && taker[turn] != kNone) woken[taker[turn]].notify_one();
    }
    handing_on = false;
  };
  auto lane_work = [&](size_t lane) {
    std::vector<const SortItem*> order;
    size_t batch = 0;
    bool in_turn = false;  // whether every earlier batch is handed on
    size_t held = 0;       // units visited since the lane last handed on
    // In the course of a batch: waits for its turn, then hands on what it holds.
    const auto hand_on_held = [&] {
      if (!in_turn) {
        std::unique_lock lock(mutex);
        woken[lane].wait(lock, [&] { return turn == batch || failed; });
        if (failed) throw OtherLaneFailed();
        in_turn = true;
      }
      batch_done(lane);
      held = 0;
    };
    const auto visit_in_lane = [&](const RawResults::Parts& shown, size_t fiche) {
      visit(shown, fiche, lane);
      for (const std::u16string_view part : shown) held += part.size();
      if (held > kMostHeldUnits) hand_on_held();
    };
    try {
      for (;;) {
        {
          const std::lock_guard lock(mutex);
          if (failed || next_batch == batches) return;
          batch = next_batch++;
          taker[batch] = lane;
        }
        in_turn = false;
        held = 0;
        distinct[lane] += VisitBatch(lines, splits[batch], splits[batch + 1], order, visit_in_lane);
        std::unique_lock lock(mutex);
        visited[batch] = true;
        if (!handing_on && turn == batch) hand_on_visited(lock);
        woken[lane].wait(lock, [&] { return turn > batch || failed; });
        if (failed) return;
      }
    } catch (const OtherLaneFailed&) {
      return;
    } catch (...) {
      const std::lock_guard lock(mutex);
      failed = true;
      for (std::condition_variable& other : woken) other.notify_all();
      throw;
    }
  };
  RunOnThreads(lanes, lane_work);
  return std::accumulate(distinct.begin(), distinct.end(), size_t{0});
}

}  // namespace quillane
