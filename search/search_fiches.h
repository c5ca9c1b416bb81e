// The Lexifind search: the breadth-first folder walk below a root folder and the
// test of every entry line of every fiche for the search word.
#ifndef QUILLANE_SEARCH_SEARCH_FICHES_H_
#define QUILLANE_SEARCH_SEARCH_FICHES_H_

#include <functional>
#include <string>
#include <string_view>

#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "platform/file_system.h"
#include "search/raw_results.h"

namespace quillane {

// What a search needs from its caller.
struct SearchContext {
  const CodePage& code_page;   // the ANSI code page: matching and the fiches without BOM
  const Collation& collation;  // the order of each folder's fiches and sub-folders
  FileSystem& file_system;     // used from several threads at once
  std::string current_folder;  // completes a relative root; the search never changes it
  // Called now and then (at least once per folder) on the calling thread, so that
  // a window can keep painting; may be empty.
  std::function<void()> progress;
  // Called on the calling thread, in walk order, for each fiche that cannot be
  // opened and each folder below the root that cannot be entered; may be empty.
  std::function<void(const std::string& path)> fiche_not_opened;
  std::function<void(const std::string& path)> folder_not_entered;
};

// Searches every fiche below `root_folder` (made absolute and normal against
// the context's current folder by NormalPath) for `word`. Folders are walked as
// WalkFolders promises: breadth-first, each once, never through a symbolic link;
// each folder's fiches, then its sub-folders, in collation order of their names.
// A fiche that cannot be opened (or that could not fit in memory) is skipped
// alone: the rest of its folder and its sub-folders are searched as usual. A
// sub-folder that cannot be entered gives nothing. Both are reported through
// the context's callbacks only. Never throws for what it finds on disk.
// It keeps few descriptors: the root, a few folders and one fiche a reader,
// fewer when the process has fewer left (FileSystem::HandlesLeft). Running out
// of descriptors or memory all the same stops it with the error that names
// the cause: never fewer results without an error.
// The result lines show a path as its bytes decoded as UTF-8 (ill-formed bytes as
// U+FFFD) with control characters as "?"; the record keeps the real path.
RawResults SearchFiches(std::u16string_view word, std::string_view root_folder,
                        const SearchContext& context);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_SEARCH_FICHES_H_
