// The result list that a search shows: the sorted, de-duplicated results memo,
// the result file list and the count caption.
#ifndef QUILLANE_SEARCH_RESULT_LIST_H_
#define QUILLANE_SEARCH_RESULT_LIST_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "search/result_lines.h"
#include "search/search_fiches.h"

namespace quillane {

// "Double-clic pour ouvrir la fiche / Double-click to open the file."
extern const char16_t kResultHintLine[];
// The count caption before any search: "Résultats / Results:".
extern const char16_t kNoSearchCaption[];

struct ResultList {
  // Line 0 of the results memo: the raw header, unchanged.
  std::u16string header;
  // The distinct result lines in sort order, as shown: each after To ANSI (of
  // the text composed to NFC) and From ANSI, so lines that differ only in
  // composition are one result; with the real path of each one's fiche.
  ResultLines results;
  // "N résultats (sur T termes) / N results (over T terms):".
  std::u16string caption;

  // The results memo: the header, then the results.
  size_t MemoLineCount() const { return results.size() + 1; }
  std::u16string MemoLine(size_t k) const { return k == 0 ? header : results[k - 1]; }
  size_t MemoLineLength(size_t k) const { return k == 0 ? header.size() : results.Length(k - 1); }
  // The result file list: the hint line, then the results; item k (k >= 1) is
  // memo line k. The hint line's path is empty.
  size_t FileListCount() const { return results.size() + 1; }
  std::u16string FileListItem(size_t k) const;
  std::string_view FileListPath(size_t k) const;
};

// Sorts the raw results by the collation of their shown text (ties by code units,
// then by walk order), keeps the first of each run of identical shown texts, and
// words the caption.
ResultList BuildResultList(const RawResults& raw, const CodePage& code_page,
                           const Collation& collation);

// "N résultats (sur T termes) / N results (over T terms):".
std::u16string CountCaption(uint64_t results, uint64_t terms);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_RESULT_LIST_H_
