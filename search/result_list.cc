#include "search/result_list.h"

#include <algorithm>
#include <deque>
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
// words so that comparing words compares bytes.
struct SortItem {
  uint64_t high;
  uint64_t low;
  const char16_t* text;  // the shown text
  uint32_t length;
  uint32_t key_length;  // < kPrefixBytes: the whole key
  uint32_t record;      // walk order breaks the last ties

  std::u16string_view shown() const { return {text, length}; }
};

uint64_t BigEndian(const unsigned char* bytes) {
  uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = (word << 8) | bytes[i];
  return word;
}

// The sort items of records [begin, end), with their shown text (From ANSI of
// To ANSI). Most lines come back unchanged: their shown text is the raw line; the
// others are kept in `changed`, whose elements never move.
void PrepareLines(const RawResults& raw, const CodePage& code_page, const Collation& collation,
                  size_t begin, size_t end, std::deque<std::u16string>& changed,
                  std::vector<SortItem, HugePageAllocator<SortItem>>& items) {
  std::string ansi;
  std::u16string round_trip;
  unsigned char key[kPrefixBytes];
  for (size_t i = begin; i < end; ++i) {
    std::u16string_view shown = raw.Line(i);
    code_page.ToAnsi(shown, ansi);
    code_page.FromAnsi(ansi, round_trip);
    if (round_trip != shown) shown = changed.emplace_back(round_trip);
    std::fill(key, key + kPrefixBytes, 0);
    const size_t key_length = collation.SortKeyPrefix(shown, key, kPrefixBytes);
    items[i] = {BigEndian(key),
                BigEndian(key + 8),
                shown.data(),
                static_cast<uint32_t>(shown.size()),
                static_cast<uint32_t>(key_length),
                static_cast<uint32_t>(i)};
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
    const std::function<void(std::u16string_view shown, size_t record)>& visit) {
  // The sorter holds each line as ANSI text, compared as text of the code page:
  // its shown text. Each line's key prefix is computed once (half of them on a
  // second thread for big lists); only lines whose prefixes are equal are
  // compared through the collator.
  const size_t count = raw.size();
  std::deque<std::u16string> changed[2];
  std::vector<SortItem, HugePageAllocator<SortItem>> items(count);
  if (count >= 2 * kLinesPerThread) {
    const size_t half = count / 2;
    std::thread helper(
        [&] { PrepareLines(raw, code_page, collation, half, count, changed[1], items); });
    PrepareLines(raw, code_page, collation, 0, half, changed[0], items);
    helper.join();
  } else {
    PrepareLines(raw, code_page, collation, 0, count, changed[0], items);
  }
  std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (a.key_length != b.key_length) return a.key_length < b.key_length;
    const std::u16string_view x = a.shown();
    const std::u16string_view y = b.shown();
    // Equal whole keys leave the code units; equal prefixes need the collator.
    const int c = a.key_length < kPrefixBytes ? x.compare(y) : collation.Compare(x, y);
    if (c != 0) return c < 0;
    return a.record < b.record;
  });

  // Identical shown texts now stand together; the first, the earliest found, is kept.
  // Lines are read in sort order, all over the raw buffer: fetch ahead.
  constexpr size_t kAhead = 8;
  size_t distinct = 0;
  const SortItem* last = nullptr;
  for (size_t k = 0; k < count; ++k) {
    if (k + kAhead < count) __builtin_prefetch(items[k + kAhead].text);
    const SortItem& item = items[k];
    // Lines whose key prefixes differ cannot be identical.
    if (last && last->high == item.high && last->low == item.low &&
        last->key_length == item.key_length && last->shown() == item.shown()) {
      continue;
    }
    last = &item;
    ++distinct;
    visit(item.shown(), item.record);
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
  ForEachDistinctResult(raw, code_page, collation, [&](std::u16string_view shown, size_t record) {
    list.results.emplace_back(shown);
    list.paths.push_back(raw.Path(record));
  });
  list.caption = CountCaption(list.results.size(), raw.term_count);
  return list;
}

}  // namespace quillane
