#include "search/sort_lines.h"

#include <functional>
#include <new>
#include <utility>

#include "search/two_threads.h"

namespace quillane {

namespace {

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
      count_(raw.size()),
      items_(HugePageAllocator<SortItem>().allocate(count_), ItemsFree{count_}),
      second_run_start_(count_ >= 2 * kLinesPerThread ? count_ / 2 : count_) {
  if (raw.chunks.size() >= kChunkLimit) throw std::bad_alloc();
  RankTails();
  RunOnTwoThreads(second_run_start_ < count_, [&](int part) {
    PrepareRun(part == 0 ? 0 : second_run_start_, part == 0 ? second_run_start_ : count_, part);
  });
}

void SortLines::RankTails() {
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
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  tail_ranks_.resize(fiches);
  for (size_t k = 0; k < fiches; ++k) {
    const bool same = k > 0 && keys[order[k]] == keys[order[k - 1]];
    tail_ranks_[order[k]] = k == 0 ? 0 : tail_ranks_[order[k - 1]] + (same ? 0 : 1);
  }
}

bool SortLines::LessByText(const SortItem& a, const SortItem& b) const {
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

bool SortLines::SortOneEntry(SortItem* begin, SortItem* end,
                             std::vector<std::pair<uint64_t, SortItem>>& by_tail) const {
  if (tail_ranks_.empty()) return false;
  const ResultRecord first = RecordOf(*begin);
  by_tail.clear();
  for (SortItem* item = begin; item != end; ++item) {
    const ResultRecord record = RecordOf(*item);
    if (record.line != first.line || record.partner != first.partner) return false;
    by_tail.emplace_back(uint64_t{tail_ranks_[record.fiche]} << 32 | record.fiche, *item);
  }
  std::sort(by_tail.begin(), by_tail.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t k = 0; k < by_tail.size(); ++k) begin[k] = by_tail[k].second;
  return true;
}

void SortLines::PrepareRun(size_t begin, size_t end, int part) {
  PrepareItems(begin, end, part);
  SortItem* const kept_end = std::remove_if(items_.get() + begin, items_.get() + end,
                                            [](const SortItem& item) { return item.dropped; });
  // Sorted by key prefixes first, which reads no text; then each stretch of equal
  // prefixes by the whole order. A stretch's texts (the same entry from many
  // fiches) stay in the cache while they are compared, where one sort of all
  // would fetch them again for every comparison.
  const auto prefix_less = [](const SortItem& a, const SortItem& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return a.key_length < b.key_length;
  };
  std::sort(items_.get() + begin, kept_end, prefix_less);
  std::vector<std::pair<uint64_t, SortItem>> by_tail;
  for (SortItem* stretch = items_.get() + begin; stretch != kept_end;) {
    SortItem* stretch_end = stretch + 1;
    while (stretch_end != kept_end && !prefix_less(*stretch, *stretch_end)) ++stretch_end;
    if (stretch_end - stretch > 1 && !SortOneEntry(stretch, stretch_end, by_tail)) {
      std::sort(stretch, stretch_end,
                [this](const SortItem& a, const SortItem& b) { return Less(a, b); });
    }
    stretch = stretch_end;
  }
  runs_[part] = std::span<const SortItem>(items_.get() + begin, kept_end);
}

void SortLines::PrepareItems(size_t begin, size_t end, int part) {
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

void SortLines::CloseFicheRun(size_t begin, size_t end, bool changed) {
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

}  // namespace quillane
