#include "search/result_list.h"

#include "search/distinct_results.h"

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

}  // namespace

std::u16string ResultList::FileListItem(size_t k) const {
  return k == 0 ? std::u16string(kResultHintLine) : results[k - 1];
}

std::string_view ResultList::FileListPath(size_t k) const {
  return k == 0 ? std::string_view() : results.Path(k - 1);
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
