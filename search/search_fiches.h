// The Lexifind search: the breadth-first folder walk below a root folder and the
// test of every entry line of every fiche for the search word.
#ifndef QUILLANE_SEARCH_SEARCH_FICHES_H_
#define QUILLANE_SEARCH_SEARCH_FICHES_H_

#include <functional>
#include <string>
#include <string_view>

#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "platform/folder_lister.h"
#include "search/raw_results.h"

namespace quillane {

// What a search needs from its caller.
struct SearchContext {
  const CodePage& code_page;   // the ANSI code page: matching and the fiches without BOM
  const Collation& collation;  // the order of each folder's fiches and sub-folders
  FolderLister& lister;        // the file system; used from one worker thread at a time
  std::string current_folder;  // completes a relative root; the search never changes it
  // Called now and then (at least once per folder) on the calling thread, so that
  // a window can keep painting; may be empty.
  std::function<void()> progress;
};

// The root folder's path for the folder text `root_folder` (file-system bytes):
// made absolute against `current_folder` when relative, "." and ".." and repeated
// "/" resolved by name (the file system is not asked), no trailing "/" except for
// "/". Letter case is kept. An empty text gives `current_folder`.
std::string RootFolderPath(std::string_view root_folder, std::string_view current_folder);

// Searches every fiche below `root_folder` (see RootFolderPath) for `word`.
// Folders are walked breadth-first; each folder's fiches, then its sub-folders,
// in collation order of their names (decoded from UTF-8; ties by bytes). A fiche
// that cannot be opened ends the work on its folder, silently: the fiches read
// before it keep their results and its sub-folders are not walked. A sub-folder
// that cannot be entered gives nothing. Never throws for what it finds on disk.
// The result lines show a path as its bytes decoded as UTF-8 (ill-formed bytes as
// U+FFFD) with control characters as "?"; the record keeps the real path.
RawResults SearchFiches(std::u16string_view word, std::string_view root_folder,
                        const SearchContext& context);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_SEARCH_FICHES_H_
