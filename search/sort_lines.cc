#include "search/sort_lines.h"

#include <array>
#include <new>
#include <string_view>
#include <utility>

#include "search/two_threads.h"

namespace quillane {

namespace {

// Distinct entries a run keeps at most unless a quarter of its lines show an
// entry seen before: enough for the pools that collections draw their lists
// from, small enough to stay in the processor's cache.
constexpr size_t kMostSingleEntries = size_t{1} << 16;
// Nor when almost every one of a run's first lines shows an entry of its own.
constexpr size_t kFirstLines = size_t{1} << 14;
// Units of the longest line and partner kept in an entry table.
constexpr size_t kLongestKeptEntry = 256;
// Bytes of collation key held per fiche's tail: the whole key of most tails,
// the start of long ones.
constexpr size_t kTailKeyBytes = 256;

uint64_t BigEndian(const unsigned char* bytes) {
  uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = (word << 8) | bytes[i];
  return word;
}

}  // namespace

SortLines::SortLines(const RawResults& raw, const CodePage& code_page, const Collation& collation)
    : raw_(raw),
      code_page_(code_page),
      collation_(collation),
      shared_(raw, code_page),
      order_(collation, shared_.separators),
      count_(raw.size()),
      items_(HugePageAllocator<SortItem>().allocate(count_), ItemsFree{count_}),
      second_run_start_(count_ >= 2 * kLinesPerThread ? count_ / 2 : count_),
      entries_{ShownEntries(std::min(kMostSingleEntries, second_run_start_)),
               ShownEntries(std::min(kMostSingleEntries, count_ - second_run_start_))} {
  if (raw.chunks.size() >= kChunkLimit) throw std::bad_alloc();
  RankTails();
  const bool both = second_run_start_ < count_;
  RunOnTwoThreads(both, [&](int part) {
    PrepareItems(part == 0 ? 0 : second_run_start_, part == 0 ? second_run_start_ : count_, part);
  });
  std::vector<uint32_t> second_ids;
  if (both) second_ids = SharedEntryIds(entries_[0], entries_[1]);
  RunOnTwoThreads(both, [&](int part) {
    if (part == 1) {
      for (size_t i = second_run_start_; i < count_; ++i) {
        uint32_t& entry = items_[i].entry;
        if (entry != ShownEntries::kNone) entry = second_ids[entry];
      }
    }
    SortRun(part);
  });
}

void SortLines::RankTails() {
  if (!order_.TailDecidesTies()) return;
  const size_t fiches = shared_.fiches.size();
  const auto tail_of = [&](size_t f) {
    return ResultLine::TailOf(shared_.fiches[f][0], shared_.fiches[f][1], shared_.separators);
  };
  // The start of each tail's collation key, all in one buffer: most tails are
  // told by it, and a long title costs no more than a short one.
  struct Tail {
    size_t key_at;
    uint32_t key_length;
    uint32_t fiche;
  };
  std::vector<Tail> tails(fiches);
  std::vector<unsigned char> keys;
  keys.reserve(fiches * 64);
  for (size_t f = 0; f < fiches; ++f) {
    const size_t at = keys.size();
    keys.resize(at + kTailKeyBytes);
    const auto tail = tail_of(f);
    const size_t length = collation_.SortKeyPrefix(tail, keys.data() + at, kTailKeyBytes);
    keys.resize(at + length);
    tails[f] = {at, static_cast<uint32_t>(length), static_cast<uint32_t>(f)};
  }
  const auto key_of = [&](const Tail& tail) {
    return std::string_view(reinterpret_cast<const char*>(keys.data()) + tail.key_at,
                            tail.key_length);
  };
  // Complete keys that are equal leave the code units; equal starts, the collator,
  // given each tail in one piece: it passes over a long common start many times
  // faster than through pieces.
  std::u16string x, y;
  const auto join = [&](uint32_t fiche, std::u16string& text) {
    text.clear();
    for (const std::u16string_view piece : tail_of(fiche)) text += piece;
  };
  std::sort(tails.begin(), tails.end(), [&](const Tail& a, const Tail& b) {
    const int c = key_of(a).compare(key_of(b));
    if (c != 0) return c < 0;
    if (a.key_length < kTailKeyBytes) {
      return order_.Less(tail_of(a.fiche), a.fiche, tail_of(b.fiche), b.fiche, true);
    }
    join(a.fiche, x);
    join(b.fiche, y);
    return order_.Less(std::array{std::u16string_view(x)}, a.fiche,
                       std::array{std::u16string_view(y)}, b.fiche, false);
  });
  fiche_ranks_.resize(fiches);
  tail_of_rank_.resize(fiches);
  fiche_of_rank_.resize(fiches);
  for (uint32_t k = 0; k < fiches; ++k) {
    fiche_of_rank_[k] = tails[k].fiche;
    fiche_ranks_[tails[k].fiche] = k;
    const bool same = k > 0 && key_of(tails[k]) == key_of(tails[k - 1]) &&
                      ResultLine::Same(tail_of(tails[k].fiche), tail_of(tails[k - 1].fiche));
    tail_of_rank_[k] = same ? tail_of_rank_[k - 1] : k;
  }
}

bool SortLines::LessByText(const SortItem& a, const SortItem& b) const {
  const ResultRecord a_record = RecordOf(a);
  const ResultRecord b_record = RecordOf(b);
  if (!tail_of_rank_.empty() && a_record.line == b_record.line &&
      a_record.partner == b_record.partner) {
    // The same entry, not told by the items (see PrepareItems): the tail decides.
    return a.fiche_rank < b.fiche_rank;
  }
  return order_.Less(PartsOf(a_record), a_record.fiche, PartsOf(b_record), b_record.fiche,
                     a.key_length < kPrefixBytes);
}

std::vector<uint32_t> SortLines::SharedEntryIds(const ShownEntries& first,
                                                const ShownEntries& second) {
  std::vector<uint32_t> ids(second.size());
  for (uint32_t id = 0; id < ids.size(); ++id) {
    const uint32_t same = first.Find(second.Line(id), second.Partner(id));
    ids[id] = same != ShownEntries::kNone ? same : static_cast<uint32_t>(first.size() + id);
  }
  return ids;
}

void SortLines::SortRun(int part) {
  SortItem* const begin = items_.get() + (part == 0 ? 0 : second_run_start_);
  SortItem* const end = items_.get() + (part == 0 ? second_run_start_ : count_);
  SortItem* const kept_end =
      std::remove_if(begin, end, [](const SortItem& item) { return item.dropped; });
  // Sorted by key prefixes first, which reads no text; then each stretch of equal
  // prefixes by the whole order: most of them show one entry from many fiches,
  // ordered by their fiches' ranks, and the texts of the others stay in the cache
  // while they are compared, where one sort of all would fetch them again for
  // every comparison.
  std::sort(begin, kept_end, PrefixLess);
  for (SortItem* stretch = begin; stretch != kept_end;) {
    SortItem* stretch_end = stretch + 1;
    while (stretch_end != kept_end && SamePrefix(*stretch, *stretch_end)) ++stretch_end;
    if (stretch_end - stretch > 1) {
      std::sort(stretch, stretch_end,
                [this](const SortItem& a, const SortItem& b) { return Less(a, b); });
    }
    stretch = stretch_end;
  }
  runs_[part] = std::span<const SortItem>(begin, kept_end);
}

void SortLines::PrepareItems(size_t begin, size_t end, int part) {
  if (begin == end) return;
  ShownEntries& entries = entries_[part];
  ShownText shown(code_page_);
  std::vector<RecordChunk>& changed_chunks = changed_chunks_[part];
  unsigned char key[kPrefixBytes];
  RawResults::Reader reader(raw_, begin);
  size_t run_start = begin;  // the first item of the current fiche's results
  uint32_t run_fiche = 0;
  bool run_changed = false;  // whether the code page changed any of them
  bool keep_entries = true;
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
    std::u16string_view line = record.line, partner = record.partner;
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
      const ResultRecord kept = ReadRecord(Where(item));
      line = kept.line;
      partner = kept.partner;
      run_changed = true;
    }
    item.dropped = false;
    item.fiche_rank = fiche_ranks_.empty() ? record.fiche : fiche_ranks_[record.fiche];
    // Entries are kept while they recur; a table of millions of entries seen
    // once or twice would cost more than it spares. Once a run shows too many,
    // its items keep none and the table's memory goes back. Long entries are
    // never kept: copies of distinct ones would cost what their lines cost, and
    // lines of one of them still find it the same entry by their texts.
    const size_t lines = i - begin;
    if (keep_entries &&
        ((lines == kFirstLines && 16 * entries.size() > 15 * lines) ||
         (entries.size() >= kMostSingleEntries && 4 * entries.size() > 3 * lines))) {
      keep_entries = false;
      for (size_t j = begin; j < i; ++j) items_[j].entry = ShownEntries::kNone;
      entries = ShownEntries(0);
    }
    if (!keep_entries || line.size() + partner.size() > kLongestKeptEntry) {
      item.entry = ShownEntries::kNone;
    } else {
      item.entry = entries.Intern(line, partner);
      if (entries.KeyOf(item.entry, item.high, item.low)) {
        item.key_length = kPrefixBytes;
        continue;
      }
    }
    std::fill(key, key + kPrefixBytes, 0);
    size_t units_seen;
    const RawResults::Parts parts = PartsOf({record.fiche, line, partner});
    item.key_length = collation_.SortKeyPrefix(parts, key, kPrefixBytes, &units_seen) & 0x1F;
    item.high = BigEndian(key);
    item.low = BigEndian(key + 8);
    // A prefix that depends on no more than the start that every line of the
    // entry shows (ResultLine::kSharedStart) is that of every line that shows it.
    if (item.entry != ShownEntries::kNone && units_seen <= ResultLine::SharedStartUnits(parts)) {
      entries.SetKey(item.entry, item.high, item.low);
    }
  }
  CloseFicheRun(run_start, end, run_changed);
}

void SortLines::CloseFicheRun(size_t begin, size_t end, bool changed) {
  if (!changed || end - begin < 2) return;
  ShownEntries seen;
  for (size_t i = begin; i < end; ++i) {
    const ResultRecord record = ReadRecord(Where(items_[i]));
    const size_t before = seen.size();
    seen.Intern(record.line, record.partner);
    items_[i].dropped = seen.size() == before;
  }
}

}  // namespace quillane
