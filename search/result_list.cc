#include "search/result_list.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <span>
#include <thread>

#include "search/huge_page_allocator.h"

namespace quillane {

const char16_t kResultHintLine[] =
    u"Double-clic pour ouvrir la fiche / Double-click to open the file.";
const char16_t kNoSearchCaption[] = u"Résultats / Results:";

namespace {

// Bytes of collation key held per line: most lines differ within them.
constexpr size_t kPrefixBytes = 16;
// Below this many lines a second thread is not worth starting.
constexpr size_t kLinesPerThread = 20'000;

std::u16string Decimal(uint64_t n) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n != 0);
  return digits;
}

// One line of the sorter: the start of its collation key, big-endian in two
// words so that comparing words compares bytes, and its shown matching line and
// partner, back to back (its title and path are its fiche's).
struct SortItem {
  uint64_t high;
  uint64_t low;
  const char16_t* text;
  uint32_t line_length;
  uint32_t partner_length;
  uint32_t record;      // walk order breaks the last ties
  uint32_t fiche;       // its record's, kept here: records are read in walk order only
  uint32_t key_length;  // < kPrefixBytes: the whole key
};

// The record of an item that is not sorted.
constexpr uint32_t kDropped = UINT32_MAX;

uint64_t BigEndian(const unsigned char* bytes) {
  uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = (word << 8) | bytes[i];
  return word;
}

// The shown form of texts, From ANSI of To ANSI. Most texts come back unchanged
// and are shown as they are; the others are kept in `changed`, whose elements
// never move. The round trip of a result line is that of each of its parts: no
// part can end inside a character of the code page.
class ShownText {
 public:
  ShownText(const CodePage& code_page, std::deque<std::u16string>& changed)
      : code_page_(code_page), changed_(changed) {}

  std::u16string_view Of(std::u16string_view text) {
    return RoundTrip(text) ? text : changed_.emplace_back(back_);
  }
  // The shown `line` and `partner`, back to back in one view: where the raw
  // record keeps them when both are kept.
  std::u16string_view OfPair(std::u16string_view line, std::u16string_view partner,
                             uint32_t& line_length, uint32_t& partner_length) {
    const bool line_kept = RoundTrip(line);
    std::swap(back_, line_back_);
    const bool partner_kept = RoundTrip(partner);
    if (line_kept && partner_kept) {
      line_length = static_cast<uint32_t>(line.size());
      partner_length = static_cast<uint32_t>(partner.size());
      return {line.data(), line.size() + partner.size()};
    }
    line_length = static_cast<uint32_t>(line_back_.size());
    partner_length = static_cast<uint32_t>(back_.size());
    std::u16string& pair = changed_.emplace_back(line_back_);
    pair += back_;
    return pair;
  }

 private:
  // Leaves the shown form of `text` in back_; true when it is `text` itself.
  bool RoundTrip(std::u16string_view text) {
    code_page_.ToAnsi(text, ansi_);
    code_page_.FromAnsi(ansi_, back_);
    return back_ == text;
  }

  const CodePage& code_page_;
  std::deque<std::u16string>& changed_;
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
    ShownText shown(code_page, changed);
    const std::u16string_view after[4] = {kAfterLine, kAfterPartner, kAfterTitle, kAfterPath};
    for (int i = 0; i < 4; ++i) separators[i] = shown.Of(after[i]);
    fiches.reserve(raw.fiches.size());
    for (const RawResults::Fiche& fiche : raw.fiches) {
      fiches.push_back({shown.Of(fiche.title), shown.Of(fiche.shown_path)});
    }
  }

  RawResults::Parts Of(const SortItem& item) const {
    const std::u16string_view pair(item.text, item.line_length + item.partner_length);
    const auto& fiche = fiches[item.fiche];
    return {pair.substr(0, item.line_length),
            separators[0],
            pair.substr(item.line_length),
            separators[1],
            fiche[0],
            separators[2],
            fiche[1],
            separators[3]};
  }
};

// Marks, among the items of one fiche's results, those that show the same line
// and partner as an earlier one: their whole shown text is the same (they differ
// only by characters the code page lacks), so the first alone is sorted. Without
// this, many such results under a long title would make the sort compare that
// title again and again.
void DropRepeatedPairs(std::span<SortItem> run) {
  size_t slots = 4;
  while (slots < 2 * run.size()) slots *= 2;
  std::vector<size_t> kept(slots, 0);  // 1 + the index in `run` of a kept item
  const std::hash<std::u16string_view> hash;
  auto pair = [](const SortItem& item) {
    return std::u16string_view(item.text, item.line_length + item.partner_length);
  };
  for (size_t k = 0; k < run.size(); ++k) {
    SortItem& item = run[k];
    size_t slot = (hash(pair(item)) + item.line_length) & (slots - 1);
    bool seen = false;
    for (; kept[slot] != 0 && !seen; slot = (slot + 1) & (slots - 1)) {
      const SortItem& other = run[kept[slot] - 1];
      seen = other.line_length == item.line_length && pair(other) == pair(item);
    }
    if (seen) {
      item.record = kDropped;
    } else {
      kept[slot] = k + 1;
    }
  }
}

// The sort items of records [begin, end), with their shown text; items that
// cannot be shown are marked kDropped.
void PrepareLines(const RawResults& raw, const SharedParts& shared, const CodePage& code_page,
                  const Collation& collation, size_t begin, size_t end,
                  std::deque<std::u16string>& changed,
                  std::vector<SortItem, HugePageAllocator<SortItem>>& items) {
  ShownText shown(code_page, changed);
  unsigned char key[kPrefixBytes];
  size_t run_start = begin;  // the first item of the current fiche's results
  bool run_changed = false;  // whether the code page changed any of them
  for (size_t i = begin; i < end; ++i) {
    const RawResults::Parts raw_parts = raw.LineParts(i);
    SortItem& item = items[i];
    item.text =
        shown.OfPair(raw_parts[0], raw_parts[2], item.line_length, item.partner_length).data();
    item.record = static_cast<uint32_t>(i);
    item.fiche = raw.records[i].fiche;
    const RawResults::Parts parts = shared.Of(item);
    std::fill(key, key + kPrefixBytes, 0);
    item.key_length = static_cast<uint32_t>(collation.SortKeyPrefix(parts, key, kPrefixBytes));
    item.high = BigEndian(key);
    item.low = BigEndian(key + 8);
    // The search keeps no two alike records of one fiche (RawResults): only the
    // code page can make two of them alike.
    run_changed = run_changed || item.text != raw_parts[0].data();
    if (i + 1 == end || raw.records[i + 1].fiche != item.fiche) {
      if (run_changed && i > run_start) {
        DropRepeatedPairs(std::span<SortItem>(items.data() + run_start, i + 1 - run_start));
      }
      run_start = i + 1;
      run_changed = false;
    }
  }
}

}  // namespace

std::u16string_view ResultList::FileListItem(size_t k) const {
  return k == 0 ? std::u16string_view(kResultHintLine) : std::u16string_view(results[k - 1]);
}

std::string_view ResultList::FileListPath(size_t k) const {
  return k == 0 ? std::string_view() : std::string_view(paths[k - 1]);
}

size_t ForEachDistinctResult(
    const RawResults& raw, const CodePage& code_page, const Collation& collation,
    const std::function<void(const RawResults::Parts& shown, size_t record)>& visit) {
  // The sorter holds each line as ANSI text, compared as text of the code page:
  // its shown text. Each line's key prefix is computed once (half of them on a
  // second thread for big lists); only lines whose prefixes are equal are
  // compared through the collator.
  const size_t count = raw.size();
  const SharedParts shared(raw, code_page);
  std::deque<std::u16string> changed[2];
  std::vector<SortItem, HugePageAllocator<SortItem>> items(count);
  if (count >= 2 * kLinesPerThread) {
    const size_t half = count / 2;
    std::thread helper(
        [&] { PrepareLines(raw, shared, code_page, collation, half, count, changed[1], items); });
    PrepareLines(raw, shared, code_page, collation, 0, half, changed[0], items);
    helper.join();
  } else {
    PrepareLines(raw, shared, code_page, collation, 0, count, changed[0], items);
  }
  std::erase_if(items, [](const SortItem& item) { return item.record == kDropped; });
  std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (a.key_length != b.key_length) return a.key_length < b.key_length;
    const RawResults::Parts x = shared.Of(a);
    const RawResults::Parts y = shared.Of(b);
    // Equal whole keys leave the code units; equal prefixes need the collator.
    const int c = a.key_length < kPrefixBytes ? CompareCodeUnits(x, y) : collation.Compare(x, y);
    if (c != 0) return c < 0;
    return a.record < b.record;
  });

  // Identical shown texts now stand together; the first, the earliest found, is kept.
  // Lines are read in sort order, all over the raw buffer and the fiches: fetch
  // ahead, a fiche's entry before its title and path.
  constexpr size_t kAhead = 8;
  size_t distinct = 0;
  const SortItem* last = nullptr;
  RawResults::Parts last_parts;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k + 2 * kAhead < items.size())
      __builtin_prefetch(&shared.fiches[items[k + 2 * kAhead].fiche]);
    if (k + kAhead < items.size()) {
      const SortItem& ahead = items[k + kAhead];
      __builtin_prefetch(ahead.text);
      __builtin_prefetch(shared.fiches[ahead.fiche][0].data());
      __builtin_prefetch(shared.fiches[ahead.fiche][1].data());
    }
    const SortItem& item = items[k];
    const RawResults::Parts parts = shared.Of(item);
    // Lines whose key prefixes differ cannot be identical.
    if (last && last->high == item.high && last->low == item.low &&
        last->key_length == item.key_length && CompareCodeUnits(last_parts, parts) == 0) {
      continue;
    }
    last = &item;
    last_parts = parts;
    ++distinct;
    visit(parts, item.record);
  }
  return distinct;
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
  list.results.reserve(raw.size());
  list.paths.reserve(raw.size());
  ForEachDistinctResult(raw, code_page, collation,
                        [&](const RawResults::Parts& shown, size_t record) {
                          std::u16string& line = list.results.emplace_back();
                          size_t length = 0;
                          for (std::u16string_view part : shown) length += part.size();
                          line.reserve(length);
                          for (std::u16string_view part : shown) line += part;
                          list.paths.push_back(raw.Path(record));
                        });
  list.caption = CountCaption(list.results.size(), raw.term_count);
  return list;
}

}  // namespace quillane
