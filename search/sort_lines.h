// The sort of a search's results: every record as a small sort item holding
// the start of its shown text's collation key and the entry it shows, sorted in
// one run, or two on two threads for big lists. Items compare in the order of
// result lines (ResultOrder) of their shown texts. Only equal key starts of
// different entries (or of entries not kept) read the texts; the many lines of
// one entry compare their fiches' ranks.
#ifndef QUILLANE_SEARCH_SORT_LINES_H_
#define QUILLANE_SEARCH_SORT_LINES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "platform/huge_page_allocator.h"
#include "search/raw_results.h"
#include "search/result_line.h"
#include "search/shown_entries.h"
#include "search/shown_text.h"

namespace quillane {

// Bytes of collation key held per line: most lines differ within them.
constexpr size_t kPrefixBytes = 16;
// Below this many lines a second thread is not worth starting.
constexpr size_t kLinesPerThread = 20'000;

// One line of the sorter: the start of its collation key, big-endian in two
// words so that comparing words compares bytes; where its record is kept with
// the shown matching line and partner: a raw chunk, or a chunk of the texts that
// the code page changed; which entry it shows and the rank of its fiche, so that
// the many lines that show one entry are sorted without reading their texts.
// Millions of them are held at once: every byte counts. (With 12 bytes of key
// instead of 16, adjacent lines tie more often and the collator compares them:
// 4 bytes less cost a fifth more time.)
struct SortItem {
  uint64_t high;
  uint64_t low;
  uint32_t offset;
  uint32_t chunk : 24;
  uint32_t key_length : 5;  // < kPrefixBytes: the whole key
  uint32_t dropped : 1;     // not sorted: it shows the same text as an earlier one of its fiche
  // The shown matching line and partner: equal for lines that show the same
  // ones, unless ShownEntries::kNone (a run of too many distinct entries).
  uint32_t entry;
  // Its fiche's place in the order of the fiches' tails (see RankTails), or
  // the fiche's index when they are not ranked.
  uint32_t fiche_rank;
};
static_assert(sizeof(SortItem) == 32);
constexpr uint32_t kChunkLimit = uint32_t{1} << 24;

// Where a batch of the merged order starts: how many lines of each run come before.
struct Split {
  size_t first;
  size_t second;
};

// Every record as a sort item, sorted in one or two runs (one per thread), and the
// shown text that each item stands for.
class SortLines {
 public:
  SortLines(const RawResults& raw, const CodePage& code_page, const Collation& collation);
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
  // The record of `item`. Once sorted, the line and partner of an item with an
  // entry are read from the entry table, which stays in the cache, and the
  // fiche from the item: its record, all over memory, is never read.
  ResultRecord RecordOf(const SortItem& item) const {
    if (item.entry == ShownEntries::kNone) return ReadRecord(Where(item));
    const uint32_t fiche =
        fiche_of_rank_.empty() ? item.fiche_rank : fiche_of_rank_[item.fiche_rank];
    const auto [table, id] = EntryOf(item.entry);
    return {fiche, table->Line(id), table->Partner(id)};
  }

  // The shown text of `item`, as the parts whose concatenation it is.
  RawResults::Parts Of(const SortItem& item) const { return PartsOf(RecordOf(item)); }
  RawResults::Parts PartsOf(const ResultRecord& record) const {
    const auto& fiche = shared_.fiches[record.fiche];
    return ResultLine::Of(record.line, record.partner, fiche[0], fiche[1], shared_.separators);
  }

  // Reads the first units of what Of(item) reads outside the item, and
  // returns one: the loads of many items overlap where each alone would wait.
  char16_t Touch(const SortItem& item) const {
    if (item.entry == ShownEntries::kNone) return *Where(item);
    const auto [table, id] = EntryOf(item.entry);
    return table->FirstUnit(id);
  }

  // The order of key prefixes alone, which reads no text.
  static bool PrefixLess(const SortItem& a, const SortItem& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return a.key_length < b.key_length;
  }
  static bool SamePrefix(const SortItem& a, const SortItem& b) {
    return a.high == b.high && a.low == b.low && a.key_length == b.key_length;
  }

  // The order of result lines (ResultOrder) of the items' shown texts.
  bool Less(const SortItem& a, const SortItem& b) const {
    if (!SamePrefix(a, b)) return PrefixLess(a, b);
    // The same entry from two fiches: the tail decides, ranked once.
    if (SameRankedEntry(a, b)) return a.fiche_rank < b.fiche_rank;
    return LessByText(a, b);
  }

  // Whether two items, `a_parts` being the text of `a`, show the same text.
  bool SameText(const SortItem& a, const RawResults::Parts& a_parts, const SortItem& b,
                const RawResults::Parts& b_parts) const {
    // The entry leads the line: one entry and the same tail are the same line.
    if (SameRankedEntry(a, b)) return tail_of_rank_[a.fiche_rank] == tail_of_rank_[b.fiche_rank];
    // Lines whose key prefixes differ cannot be identical.
    return SamePrefix(a, b) && ResultLine::Same(a_parts, b_parts);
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

  // Fetches ahead what Of(item) reads outside the item: its text and fiche
  // (the fiches' titles and paths, fewer, stay at hand). The first units of
  // its text are already at hand (Touch).
  void Prefetch(const SortItem& item) const {
    const ResultRecord record = RecordOf(item);
    __builtin_prefetch(record.line.data() + record.line.size());
    __builtin_prefetch(&shared_.fiches[record.fiche]);
  }

 private:
  // Whether two items show one kept entry and their fiches' tails are ranked
  // (the order's tail decides ties).
  bool SameRankedEntry(const SortItem& a, const SortItem& b) const {
    return a.entry == b.entry && a.entry != ShownEntries::kNone && !tail_of_rank_.empty();
  }
  // The table that keeps the entry of a shared id, and its id there.
  std::pair<const ShownEntries*, uint32_t> EntryOf(uint32_t id) const {
    const auto first = static_cast<uint32_t>(entries_[0].size());
    return id < first ? std::make_pair(&entries_[0], id) : std::make_pair(&entries_[1], id - first);
  }
  // Less for items of equal key prefixes: reads their texts.
  bool LessByText(const SortItem& a, const SortItem& b) const;
  // Ranks the fiches by their tails (ResultLine::TailOf) when the order's tail
  // decides ties: of two results that show the same entry, that order is their
  // order. Otherwise no ranks are made and every tie goes to the collator.
  void RankTails();
  // Makes the items of records [begin, end) as run `part`, each entry of the run
  // kept once in its table, and marks those that need no sorting. Their entry
  // ids are the run's own until shared.
  void PrepareItems(size_t begin, size_t end, int part);
  // Gives the entries of run 1 the ids of the equal ones of run 0, and the others
  // ids of their own: run 0's count plus their id in run 1.
  static std::vector<uint32_t> SharedEntryIds(const ShownEntries& first,
                                              const ShownEntries& second);
  // Drops the items of run `part` that need no sorting and sorts the others.
  void SortRun(int part);
  // The search keeps no two alike records of one fiche (RawResults): only the
  // code page can make two of them alike. Marks, among the items [begin, end) of
  // one fiche's results, those that show the same line and partner as an earlier
  // one: their whole shown text is the same (they differ only by characters the
  // code page lacks), so the first alone is sorted.
  void CloseFicheRun(size_t begin, size_t end, bool changed);

  const RawResults& raw_;
  const CodePage& code_page_;
  const Collation& collation_;
  const SharedParts shared_;
  const ResultOrder order_;            // of the shown texts, with their shown separators
  std::vector<uint32_t> fiche_ranks_;  // by fiche; empty when ties go to the collator
  // By fiche rank: the first rank of the fiches whose tails are the same text,
  // and the fiche.
  std::vector<uint32_t> tail_of_rank_;
  std::vector<uint32_t> fiche_of_rank_;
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
  ShownEntries entries_[2];        // by run
  std::span<const SortItem> runs_[2];
  // By run: the shown records that the code page changed. Chunk k of run p is
  // item chunk raw chunks + 2k + p.
  std::vector<RecordChunk> changed_chunks_[2];
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_SORT_LINES_H_
