// The Lexifind search: the breadth-first folder walk below a root folder and the
// test of every entry line of every fiche for the search word.
#ifndef QUILLANE_SEARCH_SEARCH_FICHES_H_
#define QUILLANE_SEARCH_SEARCH_FICHES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "platform/file_system.h"
#include "search/huge_page_allocator.h"

namespace quillane {

// What a search needs from its caller.
struct SearchContext {
  const CodePage& code_page;   // the ANSI code page: matching and the fiches without BOM
  const Collation& collation;  // the order of each folder's fiches and sub-folders
  FileSystem& file_system;     // used from one worker thread at a time
  std::string current_folder;  // completes a relative root; the search never changes it
  // Called now and then (at least once per folder) on the calling thread, so that
  // a window can keep painting; may be empty.
  std::function<void()> progress;
  // Called on the calling thread, in walk order, for each fiche that cannot be
  // opened and each folder below the root that cannot be entered; may be empty.
  std::function<void(const std::string& path)> fiche_not_opened;
  std::function<void(const std::string& path)> folder_not_entered;
};

// The raw result buffer: the header line, then one record per matching fiche
// line, in the order the walk found them (duplicates included).
struct RawResults {
  struct Record {
    uint32_t chunk;  // where the result line is kept
    uint32_t offset;
    uint32_t length;
    uint32_t fiche;  // index of its fiche's path in `fiche_paths`
  };

  // "Résultats de la recherche sur / Results for: " + the word + ".".
  std::u16string header;
  // The result lines back to back, a huge page a chunk, so that a growing buffer
  // is never copied; read them through Line().
  using Chunk =
      std::basic_string<char16_t, std::char_traits<char16_t>, HugePageAllocator<char16_t>>;
  std::vector<Chunk> chunks;
  std::vector<Record, HugePageAllocator<Record>> records;
  // The real path (file-system bytes) of every fiche that gave a result.
  std::vector<std::string> fiche_paths;
  // Count div 2 summed over every fiche read.
  uint64_t term_count = 0;
  // False when the root folder could not be entered: the header is then the only
  // line and the term count is 0.
  bool root_entered = false;

  size_t size() const { return records.size(); }
  // The shown result line of record i: the matching line, " : ", its partner,
  // " (", the title, "·", the fiche's path, "¸)".
  std::u16string_view Line(size_t i) const {
    const Record& r = records[i];
    return std::u16string_view(chunks[r.chunk]).substr(r.offset, r.length);
  }
  // The real path of the fiche of record i.
  const std::string& Path(size_t i) const { return fiche_paths[records[i].fiche]; }
  // Appends a record of `line` for the fiche `fiche_paths[fiche]`.
  void Add(std::u16string_view line, uint32_t fiche);
};

// Searches every fiche below `root_folder` (made absolute and normal against
// the context's current folder by NormalPath) for `word`. Folders are walked as
// WalkFolders promises: breadth-first, each once, never through a symbolic link;
// each folder's fiches, then its sub-folders, in collation order of their names.
// A fiche that cannot be opened (or that could not fit in memory) is skipped
// alone: the rest of its folder and its sub-folders are searched as usual. A
// sub-folder that cannot be entered gives nothing. Both are reported through
// the context's callbacks only. Never throws for what it finds on disk.
// The result lines show a path as its bytes decoded as UTF-8 (ill-formed bytes as
// U+FFFD) with control characters as "?"; the record keeps the real path.
RawResults SearchFiches(std::u16string_view word, std::string_view root_folder,
                        const SearchContext& context);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_SEARCH_FICHES_H_
