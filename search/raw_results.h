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

namespace quillane {

// What a result line puts after each of its first four parts.
inline constexpr std::u16string_view kAfterLine = u" : ";
inline constexpr std::u16string_view kAfterPartner = u" (";
inline constexpr std::u16string_view kAfterTitle = u"\u00B7";  // "·", before the path
inline constexpr std::u16string_view kAfterPath = u"\u00B8)";  // "¸)"

// The header line, then one record per result line, in the order the walk found
// them. A result line is kept as its parts: its matching line and partner line,
// copied, and its fiche's title and path, held once for all the results of that
// fiche. So memory grows with what was read and found, never with a title's
// length times its fiche's results.
struct RawResults {
  // A fiche that gave results.
  struct Fiche {
    std::string path;           // the real path (file-system bytes)
    std::u16string title;       // its line 0
    std::u16string shown_path;  // the path as its result lines show it
  };
  struct Record {
    uint32_t chunk;  // where the matching line and its partner are kept, back to back
    uint32_t offset;
    uint32_t line_length;
    uint32_t partner_length;
    uint32_t fiche;  // index in `fiches`
  };
  // The matching line, " : ", its partner, " (", the title, "·", the shown path, "¸)".
  using Parts = std::array<std::u16string_view, 8>;

  // "Résultats de la recherche sur / Results for: " + the word + ".".
  std::u16string header;
  // The matching lines and partners back to back, a huge page a chunk, so that a
  // growing buffer is never copied.
  using Chunk =
      std::basic_string<char16_t, std::char_traits<char16_t>, HugePageAllocator<char16_t>>;
  std::vector<Chunk> chunks;
  // The records in blocks of a fixed size, so that millions of them are never
  // copied to a buffer twice as big as they grow.
  class RecordList {
   public:
    size_t size() const { return size_; }
    const Record& operator[](size_t i) const { return blocks_[i >> kBlockBits][i & kBlockMask]; }
    void push_back(const Record& record) {
      if ((size_ & kBlockMask) == 0) blocks_.emplace_back().reserve(kBlockMask + 1);
      blocks_.back().push_back(record);
      ++size_;
    }

   private:
    static constexpr size_t kBlockBits = 16;
    static constexpr size_t kBlockMask = (size_t{1} << kBlockBits) - 1;
    std::vector<std::vector<Record>> blocks_;
    size_t size_ = 0;
  };
  RecordList records;
  std::vector<Fiche> fiches;
  // Count div 2 summed over every fiche read.
  uint64_t term_count = 0;
  // False when the root folder could not be entered: the header is then the only
  // line and the term count is 0.
  bool root_entered = false;

  size_t size() const { return records.size(); }
  // The parts of result line i; valid until the next addition.
  Parts LineParts(size_t i) const;
  // Result line i put together.
  std::u16string Line(size_t i) const;
  // The real path of the fiche of record i.
  const std::string& Path(size_t i) const { return fiches[records[i].fiche].path; }

  // Adds the fiche at the real path `path`, whose lines are `lines`, with the
  // result line of each line d of `matches` (increasing, >= 1): line d, its
  // partner (line d + 1 for odd d, d - 1 for even d) and the fiche's title and
  // path. A line and partner that the fiche gave before give the same result
  // line again, which the result list would drop: they are not kept. Nothing is
  // added when `matches` is empty.
  void AddFicheResults(std::string path, const FicheLines& lines,
                       const std::vector<size_t>& matches);

  // The same in two steps: a fiche with its title (its shown path made from
  // `path`: UTF-8 with ill-formed bytes as U+FFFD, control characters as "?"),
  // then any records of it, in walk order.
  uint32_t AddFiche(std::string path, std::u16string title);
  void Add(uint32_t fiche, std::u16string_view line, std::u16string_view partner);
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_RAW_RESULTS_H_
