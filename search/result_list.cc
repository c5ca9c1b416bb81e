#include "search/result_list.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "fiche/nfc.h"
#include "platform/huge_page_allocator.h"

namespace quillane {

const char16_t kResultHintLine[] =
    u"Double-clic pour ouvrir la fiche / Double-click to open the file.";
const char16_t kNoSearchCaption[] = u"Résultats / Results:";

namespace {

// Bytes of collation key held per line: most lines differ within them.
constexpr size_t kPrefixBytes = 16;
// Below this many lines a second thread is not worth starting.
constexpr size_t kLinesPerThread = 20'000;
// Sorted lines are visited in batches of this many: each batch's output is held
// until the batches before it are handed on, and its lines, read ahead, stay in
// the processor's cache until they are visited.
constexpr size_t kBatchLines = 2048;

std::u16string Decimal(uint64_t n) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n != 0);
  return digits;
}

// One line of the sorter: the start of its collation key, big-endian in two
// words so that comparing words compares bytes, and where its record is kept
// with the shown matching line and partner: a raw chunk, or a chunk of the texts
// that the code page changed. Millions of them are held at once: every byte
// counts. (With 12 bytes of key instead of 16, adjacent lines tie more often
// and the collator compares them: 4 bytes less cost a fifth more time.)
struct SortItem {
  uint64_t high;
  uint64_t low;
  uint32_t offset;
  uint32_t chunk : 24;
  uint32_t key_length : 5;  // < kPrefixBytes: the whole key
  uint32_t dropped : 1;     // not sorted: it shows the same text as an earlier one of its fiche
};
static_assert(sizeof(SortItem) == 24);
constexpr uint32_t kChunkLimit = uint32_t{1} << 24;

uint64_t BigEndian(const unsigned char* bytes) {
  uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = (word << 8) | bytes[i];
  return word;
}

// The shown form of texts, From ANSI of To ANSI (which composes them to NFC). Most texts come back
// unchanged and are shown as they are. The round trip of a result line is that of each of its
// parts: no part can end inside a character of the code page.
class ShownText {
 public:
  explicit ShownText(const CodePage& code_page)
      : code_page_(code_page), unit_kept_(0x10000, kUnknown) {}

  // The shown form of `text`: `text` itself, or a copy kept in `changed`, whose
  // elements never move.
  std::u16string_view Of(std::u16string_view text, std::deque<std::u16string>& changed) {
    return Kept(text) ? text : changed.emplace_back(back_);
  }
  // True when `line` and `partner` are their own shown forms; otherwise leaves
  // those forms in shown_line() and shown_partner().
  bool PairKept(std::u16string_view line, std::u16string_view partner) {
    const bool line_kept = Kept(line);
    std::swap(back_, line_back_);
    const bool partner_kept = Kept(partner);
    if (line_kept && partner_kept) return true;
    if (line_kept) line_back_ = line;
    if (partner_kept) back_ = partner;
    return false;
  }
  std::u16string_view shown_line() const { return line_back_; }
  std::u16string_view shown_partner() const { return back_; }

 private:
  enum : uint8_t { kUnknown, kKept, kChanged };

  // True when `text` is its own shown form; otherwise leaves that form in back_.
  // To ANSI takes a text in NFC character by character and each character's
  // bytes read back alone, so a text whose units each come back alone, and
  // compose with nothing before them, comes back whole: most texts need no
  // conversion.
  bool Kept(std::u16string_view text) {
    bool known_kept = true;
    for (char16_t unit : text) {
      uint8_t& kept = unit_kept_[unit];
      if (kept == kUnknown) {
        // A surrogate is never kept (a pair is one character, shown as "?"),
        // nor a unit that may compose with the one before it.
        kept = IsNfcStarter(unit) && RoundTrip({&unit, 1}) ? kKept : kChanged;
      }
      if (kept == kChanged) {
        known_kept = false;
        break;
      }
    }
    return known_kept || RoundTrip(text);
  }
  // Leaves the shown form of `text` in back_; true when it is `text` itself.
  bool RoundTrip(std::u16string_view text) {
    code_page_.ToAnsi(text, ansi_);
    code_page_.FromAnsi(ansi_, back_);
    return back_ == text;
  }

  const CodePage& code_page_;
  std::vector<uint8_t> unit_kept_;  // by UTF-16 unit: whether it comes back alone
  std::string ansi_;
  std::u16string back_;
  std::u16string line_back_;
};

// What every shown result line takes from outside its own matching line and
// partner: the shown separators, and the shown title and path of each fiche.
struct SharedParts {
  std::array<std::u16string_view, 4> separators;
  std::vector<std::array<std::u16string_view, 2>> fiches;  // title, path
  std::deque<std::u16string> changed;

  SharedParts(const SharedParts&) = delete;  // its views point into `changed`
  SharedParts& operator=(const SharedParts&) = delete;
  SharedParts(const RawResults& raw, const CodePage& code_page) {
    ShownText shown(code_page);
    const std::u16string_view after[4] = {kAfterLine, kAfterPartner, kAfterTitle, kAfterPath};
    for (int i = 0; i < 4; ++i) separators[i] = shown.Of(after[i], changed);
    fiches.reserve(raw.fiches.size());
    for (const RawResults::Fiche& fiche : raw.fiches) {
      fiches.push_back({shown.Of(fiche.title, changed), shown.Of(fiche.shown_path, changed)});
    }
  }
};

// Runs `work(0)` on this thread and, if `both`, `work(1)` on a second one;
// rethrows what either threw.
void RunOnTwoThreads(bool both, const std::function<void(int)>& work) {
  if (!both) return work(0);
  std::exception_ptr failure;
  std::thread helper([&] {
    try {
      work(1);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  try {
    work(0);
  } catch (...) {
    helper.join();
    throw;
  }
  helper.join();
  if (failure) std::rethrow_exception(failure);
}

// Where a batch of the merged order starts: how many lines of each run come before.
struct Split {
  size_t first;
  size_t second;
};

// Every record as a sort item, sorted in one or two runs (one per thread), and the
// shown text that each item stands for.
class SortLines {
 public:
  SortLines(const RawResults& raw, const CodePage& code_page, const Collation& collation)
      : raw_(raw),
        code_page_(code_page),
        collation_(collation),
        shared_(raw, code_page),
        count_(raw.size()),
        items_(HugePageAllocator<SortItem>().allocate(count_), ItemsFree{count_}),
        second_run_start_(count_ >= 2 * kLinesPerThread ? count_ / 2 : count_) {
    if (raw.chunks.size() >= kChunkLimit) throw std::bad_alloc();
    RankTails();
    RunOnTwoThreads(second_run_start_ < count_, [&](int part) {
      PrepareRun(part == 0 ? 0 : second_run_start_, part == 0 ? second_run_start_ : count_, part);
    });
  }
  SortLines(const SortLines&) = delete;
  SortLines& operator=(const SortLines&) = delete;

  // Run 0, then run 1 (empty when one thread did all).
  std::span<const SortItem> run(int part) const { return runs_[part]; }
  size_t size() const { return runs_[0].size() + runs_[1].size(); }

  // Where the record of `item` is kept, with its shown matching line and partner.
  const char16_t* Where(const SortItem& item) const {
    const uint32_t chunk = item.chunk;
    if (chunk < raw_.chunks.size()) return raw_.chunks[chunk].data() + item.offset;
    const uint32_t changed = chunk - static_cast<uint32_t>(raw_.chunks.size());
    return changed_chunks_[changed % 2][changed / 2].data() + item.offset;
  }
  ResultRecord RecordOf(const SortItem& item) const { return ReadRecord(Where(item)); }

  // The shown text of `item`, as the parts whose concatenation it is.
  RawResults::Parts Of(const SortItem& item) const { return PartsOf(RecordOf(item)); }
  RawResults::Parts PartsOf(const ResultRecord& record) const {
    const auto& fiche = shared_.fiches[record.fiche];
    const auto& separators = shared_.separators;
    return {record.line, separators[0], record.partner, separators[1],
            fiche[0],    separators[2], fiche[1],       separators[3]};
  }

  // The sort order: the collation of the shown text, its code units, then the
  // walk order of fiches (one fiche never shows the same text twice).
  bool Less(const SortItem& a, const SortItem& b) const {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (a.key_length != b.key_length) return a.key_length < b.key_length;
    const ResultRecord a_record = RecordOf(a);
    const ResultRecord b_record = RecordOf(b);
    if (!tail_ranks_.empty() && a_record.line == b_record.line &&
        a_record.partner == b_record.partner) {
      // The same entry from two fiches: their titles and paths decide, ranked once.
      const uint32_t a_rank = tail_ranks_[a_record.fiche], b_rank = tail_ranks_[b_record.fiche];
      if (a_rank != b_rank) return a_rank < b_rank;
      return a_record.fiche < b_record.fiche;
    }
    const RawResults::Parts x = PartsOf(a_record);
    const RawResults::Parts y = PartsOf(b_record);
    // Equal whole keys leave the code units; equal prefixes need the collator.
    const int c = a.key_length < kPrefixBytes ? CompareCodeUnits(x, y) : collation_.Compare(x, y);
    if (c != 0) return c < 0;
    return a_record.fiche < b_record.fiche;
  }

  // Whether two items, `a_parts` being the text of `a`, show the same text.
  bool SameText(const SortItem& a, const RawResults::Parts& a_parts, const SortItem& b,
                const RawResults::Parts& b_parts) const {
    // Lines whose key prefixes differ cannot be identical.
    return a.high == b.high && a.low == b.low && a.key_length == b.key_length &&
           CompareCodeUnits(a_parts, b_parts) == 0;
  }

  // Where the first `position` lines of the merged order end in each run.
  Split SplitAt(size_t position) const {
    const std::span<const SortItem> first = runs_[0], second = runs_[1];
    size_t low = position > second.size() ? position - second.size() : 0;
    size_t high = std::min(position, first.size());
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (Less(second[position - middle - 1], first[middle])) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return {low, position - low};
  }

  // Fetches ahead what Of(item) reads outside the item: its record's text and
  // fiche (the fiches' titles and paths, fewer, stay at hand). The record's
  // first units are already at hand.
  void Prefetch(const SortItem& item) const {
    const ResultRecord record = RecordOf(item);
    __builtin_prefetch(record.line.data() + record.line.size());
    __builtin_prefetch(&shared_.fiches[record.fiche]);
  }

 private:
  // Makes the items of records [begin, end), drops those that need no sorting
  // and sorts the others as run `part`.
  void PrepareRun(size_t begin, size_t end, int part) {
    PrepareItems(begin, end, part);
    SortItem* const kept_end = std::remove_if(items_.get() + begin, items_.get() + end,
                                              [](const SortItem& item) { return item.dropped; });
    std::sort(items_.get() + begin, kept_end,
              [this](const SortItem& a, const SortItem& b) { return Less(a, b); });
    runs_[part] = std::span<const SortItem>(items_.get() + begin, kept_end);
  }

  // The order of the fiches by what their result lines show after the partner,
  // " (", title, "·", path, "¸)": of two results that show the same matching line
  // and partner, that order is their order, as that start common to both
  // cancels. (The tail starts with a blank, which joins no character before it.)
  // With a collation where common starts do not cancel, or separators the code
  // page changes, no ranks are made and every tie goes to the collator.
  void RankTails() {
    const auto& separators = shared_.separators;
    if (!collation_.CommonStartsCancel() || separators[1] != kAfterPartner) return;
    const size_t fiches = shared_.fiches.size();
    std::vector<std::pair<std::string, std::u16string>> keys(fiches);  // sort key, tail
    for (size_t f = 0; f < fiches; ++f) {
      std::u16string& tail = keys[f].second;
      tail.append(separators[1]).append(shared_.fiches[f][0]).append(separators[2]);
      tail.append(shared_.fiches[f][1]).append(separators[3]);
      keys[f].first = collation_.SortKey(tail);
    }
    std::vector<uint32_t> order(fiches);
    for (size_t f = 0; f < fiches; ++f) order[f] = static_cast<uint32_t>(f);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    tail_ranks_.resize(fiches);
    for (size_t k = 0; k < fiches; ++k) {
      const bool same = k > 0 && keys[order[k]] == keys[order[k - 1]];
      tail_ranks_[order[k]] = k == 0 ? 0 : tail_ranks_[order[k - 1]] + (same ? 0 : 1);
    }
  }

  void PrepareItems(size_t begin, size_t end, int part) {
    if (begin == end) return;
    ShownText shown(code_page_);
    std::vector<RecordChunk>& changed_chunks = changed_chunks_[part];
    unsigned char key[kPrefixBytes];
    RawResults::Reader reader(raw_, begin);
    size_t run_start = begin;  // the first item of the current fiche's results
    uint32_t run_fiche = 0;
    bool run_changed = false;  // whether the code page changed any of them
    for (size_t i = begin; i < end; ++i) {
      const RecordPlace place = reader.place();
      const ResultRecord record = reader.Next();
      if (i > begin && record.fiche != run_fiche) {
        CloseFicheRun(run_start, i, run_changed);
        run_start = i;
        run_changed = false;
      }
      run_fiche = record.fiche;
      SortItem& item = items_[i];
      if (shown.PairKept(record.line, record.partner)) {
        item.chunk = place.chunk;
        item.offset = place.offset;
      } else {
        const RecordPlace changed =
            AppendRecord(changed_chunks, record.fiche, shown.shown_line(), shown.shown_partner());
        const size_t chunk = raw_.chunks.size() + 2 * size_t{changed.chunk} + part;
        if (chunk >= kChunkLimit) throw std::bad_alloc();
        item.chunk = static_cast<uint32_t>(chunk);
        item.offset = changed.offset;
        run_changed = true;
      }
      item.dropped = false;
      std::fill(key, key + kPrefixBytes, 0);
      item.key_length = collation_.SortKeyPrefix(Of(item), key, kPrefixBytes) & 0x1F;
      item.high = BigEndian(key);
      item.low = BigEndian(key + 8);
    }
    CloseFicheRun(run_start, end, run_changed);
  }

  // The search keeps no two alike records of one fiche (RawResults): only the
  // code page can make two of them alike. Marks, among the items [begin, end) of
  // one fiche's results, those that show the same line and partner as an earlier
  // one: their whole shown text is the same (they differ only by characters the
  // code page lacks), so the first alone is sorted. Without this, many such
  // results under a long title would make the sort compare that title again and
  // again.
  void CloseFicheRun(size_t begin, size_t end, bool changed) {
    if (!changed || end - begin < 2) return;
    const std::span<SortItem> run(items_.get() + begin, end - begin);
    size_t slots = 4;
    while (slots < 2 * run.size()) slots *= 2;
    std::vector<size_t> kept(slots, 0);  // 1 + the index in `run` of a kept item
    const std::hash<std::u16string_view> hash;
    // The shown line and partner, back to back, and the line's length.
    auto pair = [this](const SortItem& item) {
      const ResultRecord record = RecordOf(item);
      return std::make_pair(
          std::u16string_view(record.line.data(), record.line.size() + record.partner.size()),
          record.line.size());
    };
    for (size_t k = 0; k < run.size(); ++k) {
      SortItem& item = run[k];
      const auto item_pair = pair(item);
      size_t slot = (hash(item_pair.first) + item_pair.second) & (slots - 1);
      bool seen = false;
      for (; kept[slot] != 0 && !seen; slot = (slot + 1) & (slots - 1)) {
        seen = pair(run[kept[slot] - 1]) == item_pair;
      }
      if (seen) {
        item.dropped = true;
      } else {
        kept[slot] = k + 1;
      }
    }
  }

  const RawResults& raw_;
  const CodePage& code_page_;
  const Collation& collation_;
  const SharedParts shared_;
  std::vector<uint32_t> tail_ranks_;  // by fiche; empty when ties go to the collator
  const size_t count_;
  struct ItemsFree {
    size_t count;
    void operator()(SortItem* items) const {
      HugePageAllocator<SortItem>().deallocate(items, count);
    }
  };
  // One per record, written before it is read: never zero-filled.
  const std::unique_ptr<SortItem[], ItemsFree> items_;
  const size_t second_run_start_;  // the first record of run 1
  std::span<const SortItem> runs_[2];
  // By run: the shown records that the code page changed. Chunk k of run p is
  // item chunk raw chunks + 2k + p.
  std::vector<RecordChunk> changed_chunks_[2];
};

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

std::u16string ResultList::FileListItem(size_t k) const {
  return k == 0 ? std::u16string(kResultHintLine) : results[k - 1];
}

std::string_view ResultList::FileListPath(size_t k) const {
  return k == 0 ? std::string_view() : results.Path(k - 1);
}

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

size_t ForEachDistinctResultOnTwoThreads(
    const RawResults& raw, const CodePage& code_page, const Collation& collation,
    const std::function<void(const RawResults::Parts& shown, size_t fiche, int lane)>& visit,
    const std::function<void(int lane)>& batch_done) {
  const SortLines lines(raw, code_page, collation);
  const std::vector<Split> splits = BatchSplits(lines);
  const size_t batches = splits.size() - 1;
  std::atomic<size_t> next_batch = 0;
  std::mutex mutex;
  std::condition_variable turn_changed;
  size_t turn = 0;      // the batch whose batch_done comes next
  bool failed = false;  // a lane stopped on an exception: the other stops too
  size_t distinct[2] = {0, 0};
  auto lane_work = [&](int lane) {
    std::vector<const SortItem*> order;
    const auto visit_in_lane = [&](const RawResults::Parts& shown, size_t fiche) {
      visit(shown, fiche, lane);
    };
    try {
      for (size_t batch; (batch = next_batch++) < batches;) {
        distinct[lane] += VisitBatch(lines, splits[batch], splits[batch + 1], order, visit_in_lane);
        {
          std::unique_lock lock(mutex);
          turn_changed.wait(lock, [&] { return turn == batch || failed; });
          if (failed) return;
        }
        batch_done(lane);
        {
          const std::lock_guard lock(mutex);
          ++turn;
        }
        turn_changed.notify_all();
      }
    } catch (...) {
      {
        const std::lock_guard lock(mutex);
        failed = true;
      }
      turn_changed.notify_all();
      throw;
    }
  };
  RunOnTwoThreads(batches > 1, lane_work);
  return distinct[0] + distinct[1];
}

std::u16string CountCaption(uint64_t results, uint64_t terms) {
  const std::u16string n = Decimal(results);
  const std::u16string t = Decimal(terms);
  return n + u" résultats (sur " + t + u" termes) / " + n + u" results (over " + t + u" terms):";
}

ResultList BuildResultList(const RawResults& raw, const CodePage& code_page,
                           const Collation& collation) {
  ResultList list;
  list.header = raw.header;
  ForEachDistinctResult(raw, code_page, collation,
                        [&](const RawResults::Parts& shown, size_t fiche) {
                          list.results.Add(shown, fiche, raw.fiches[fiche].path);
                        });
  list.caption = CountCaption(list.results.size(), raw.term_count);
  return list;
}

}  // namespace quillane
