// The raw result buffer of a search: what the walk found, in the order found,
// before the result list sorts it and drops duplicates.
#ifndef QUILLANE_SEARCH_RAW_RESULTS_H_
#define QUILLANE_SEARCH_RAW_RESULTS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/fiche_lines.h"
#include "platform/huge_page_allocator.h"
#include "search/result_line.h"

namespace quillane {

// One result line as it is kept: the index of its fiche, its matching line and
// its partner line. The title and path are its fiche's.
struct ResultRecord {
  uint32_t fiche;
  std::u16string_view line;
  std::u16string_view partner;
};

// Records kept back to back in chunks of code units, so that a growing buffer is
// never copied and a record costs a few units beside its text: its fiche index
// (one unit below 0x8000, else two, the first from 0x8000), the lengths of its
// line and of its partner (one unit, line * 256 + partner, for a line below 128
// and a partner below 256, as most are; else five: 0x8000 + the line's high
// half, its low half, the partner's two halves), then the units of both.
using RecordChunk =
    std::basic_string<char16_t, std::char_traits<char16_t>, HugePageAllocator<char16_t>>;

// Where a record is kept: a chunk and the offset of its first unit there.
struct RecordPlace {
  uint32_t chunk;
  uint32_t offset;
};

// Appends a record to the last of `chunks`, or to a new one when it does not fit
// there; returns its place. Throws std::bad_alloc for a fiche index, or a line and
// partner, of 2^31 or more.
RecordPlace AppendRecord(std::vector<RecordChunk>& chunks, uint32_t fiche, std::u16string_view line,
                         std::u16string_view partner);

// The record whose first unit is at `at`; it ends where its partner ends.
inline ResultRecord ReadRecord(const char16_t* at) {
  ResultRecord record;
  record.fiche = *at++;
  if (record.fiche >= 0x8000) record.fiche = (record.fiche - 0x8000) << 16 | *at++;
  uint32_t line_length = *at++;
  uint32_t partner_length;
  if (line_length < 0x8000) {
    partner_length = line_length & 0xFF;
    line_length >>= 8;
  } else {
    line_length = (line_length - 0x8000) << 16 | *at++;
    partner_length = static_cast<uint32_t>(at[0]) << 16 | at[1];
    at += 2;
  }
  record.line = {at, line_length};
  record.partner = {at + line_length, partner_length};
  return record;
}

// The header line, then one record per result line, in the order the walk found
// them. A result line is kept as its parts: its matching line and partner line,
// copied, and its fiche's title and path, held once for all the results of that
// fiche. So memory grows with what was read and found, never with a title's
// length times its fiche's results.
class RawResults {
 public:
  // A fiche that gave results; its texts are kept by the raw results, back to
  // back with those of the other fiches.
  struct Fiche {
    std::string_view path;           // the real path (file-system bytes)
    std::u16string_view title;       // its line 0
    std::u16string_view shown_path;  // the path as its result lines show it
  };
  // A result line as its parts (ResultLine).
  using Parts = ResultLine::Parts;

  RawResults() = default;
  RawResults(RawResults&&) = default;
  RawResults& operator=(RawResults&&) = default;
  RawResults(const RawResults&) = delete;  // its fiches' views point into its own store
  RawResults& operator=(const RawResults&) = delete;

  // Reads the records in walk order, from a given one on.
  class Reader {
   public:
    Reader(const RawResults& raw, size_t first);
    // Where the next record is kept.
    RecordPlace place() const { return place_; }
    // The next record; moves past it.
    ResultRecord Next();

   private:
    const RawResults& raw_;
    RecordPlace place_;
  };

  // "Résultats de la recherche sur / Results for: " + the word + ".".
  std::u16string header;
  // The records, in walk order.
  std::vector<RecordChunk> chunks;
  std::vector<Fiche> fiches;
  // Count div 2 summed over every fiche read.
  uint64_t term_count = 0;
  // False when the root folder could not be entered: the header is then the only
  // line and the term count is 0.
  bool root_entered = false;

  size_t size() const { return count_; }
  // Record i; each call reads from the nearest of every 64th place kept.
  ResultRecord Record(size_t i) const { return Reader(*this, i).Next(); }
  // The parts of result line i; valid until the next addition.
  Parts LineParts(size_t i) const;
  // Result line i put together.
  std::u16string Line(size_t i) const;
  // The real path of the fiche of record i.
  std::string_view Path(size_t i) const { return fiches[Record(i).fiche].path; }

  // Adds the fiche at the real path `path`, whose lines are `lines`, with the
  // result line of each line d of `matches` (increasing, >= 1): line d, its
  // partner (line d + 1 for odd d, d - 1 for even d) and the fiche's title and
  // path. A line and partner that the fiche gave before give the same result
  // line again, which the result list would drop: they are not kept. Nothing is
  // added when `matches` is empty.
  void AddFicheResults(std::string_view path, const FicheLines& lines,
                       const std::vector<size_t>& matches);

  // The same in two steps: a fiche with its title (its shown path made from
  // `path`: UTF-8 with ill-formed bytes as U+FFFD, control characters as "?"),
  // then any records of it, in walk order.
  uint32_t AddFiche(std::string_view path, std::u16string_view title);
  void Add(uint32_t fiche, std::u16string_view line, std::u16string_view partner);

 private:
  static constexpr size_t kPlaceEvery = 64;

  size_t count_ = 0;
  std::vector<RecordPlace> places_;  // of records 0, kPlaceEvery, 2 * kPlaceEvery...
  std::vector<RecordChunk> fiche_texts_;
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_RAW_RESULTS_H_
