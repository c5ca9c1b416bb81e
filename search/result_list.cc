#include "search/result_list.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace quillane {

const char16_t kResultHintLine[] =
    u"Double-clic pour ouvrir la fiche / Double-click to open the file.";
const char16_t kNoSearchCaption[] = u"Résultats / Results:";

namespace {

std::u16string Decimal(uint64_t n) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n != 0);
  return digits;
}

// The collation key of one shown line: the first bytes held inline so that most
// comparisons never leave the array; the whole key lives in a shared arena.
struct Keyed {
  uint64_t prefix;  // the key's first 8 bytes, big-endian, zero-padded
  uint64_t start;   // the whole key in the arena
  uint32_t length;
  uint32_t record;  // index in the raw results: walk order breaks the last ties
};

uint64_t BigEndianPrefix(std::string_view key) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
  }
  return prefix;
}

}  // namespace

std::u16string_view ResultList::FileListItem(size_t k) const {
  return k == 0 ? std::u16string_view(kResultHintLine) : std::u16string_view(results[k - 1]);
}

std::string_view ResultList::FileListPath(size_t k) const {
  return k == 0 ? std::string_view() : std::string_view(paths[k - 1]);
}

ResultList BuildResultList(const RawResults& raw, const CodePage& code_page,
                           const Collation& collation) {
  // The sorter holds each line as ANSI text and orders it as text of the code
  // page: the shown text, From ANSI of To ANSI, is what is compared. Its key
  // (the collation, then the code units) is computed once per line.
  std::string ansi;
  std::u16string shown;
  std::string arena;
  std::vector<Keyed> keyed(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    code_page.ToAnsi(raw.Line(i), ansi);
    code_page.FromAnsi(ansi, shown);
    const std::string key = collation.SortKey(shown);
    keyed[i] = {BigEndianPrefix(key), arena.size(), static_cast<uint32_t>(key.size()),
                static_cast<uint32_t>(i)};
    arena += key;
  }
  const auto key_of = [&](const Keyed& k) {
    return std::string_view(arena).substr(k.start, k.length);
  };
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = key_of(a).compare(key_of(b));
    if (c != 0) return c < 0;
    return a.record < b.record;
  });

  // Identical shown texts have identical keys, so they stand together; the first,
  // the earliest found, is kept.
  ResultList list;
  list.header = raw.header;
  const Keyed* last = nullptr;
  for (const Keyed& k : keyed) {
    if (last && last->prefix == k.prefix && key_of(*last) == key_of(k)) continue;
    last = &k;
    code_page.ToAnsi(raw.Line(k.record), ansi);
    list.results.push_back(code_page.FromAnsi(ansi));
    list.paths.push_back(raw.Path(k.record));
  }

  const std::u16string n = Decimal(list.results.size());
  const std::u16string t = Decimal(raw.term_count);
  list.caption =
      n + u" résultats (sur " + t + u" termes) / " + n + u" results (over " + t + u" terms):";
  return list;
}

}  // namespace quillane
