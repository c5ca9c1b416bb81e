// The breadth-first folder walk of a search, apart from what it does with fiches.
#ifndef QUILLANE_SEARCH_FOLDER_WALK_H_
#define QUILLANE_SEARCH_FOLDER_WALK_H_

#include <string>
#include <vector>

#include "fiche/collation.h"
#include "platform/folder_lister.h"

namespace quillane {

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Each folder taken off the queue, with whether it could be entered and listed.
  virtual void OnFolder(const std::string& path, bool entered) = 0;
  // Each fiche of an entered folder, by its path; false when it cannot be opened,
  // which ends the work on its folder.
  virtual bool OnFiche(const std::string& path) = 0;
  // True to end the walk before the queue is empty.
  virtual bool Stopped() const { return false; }
};

// Sorts file names by the collation of their text decoded from UTF-8 (ill-formed
// bytes as U+FFFD), names of the same text by their bytes.
void SortNames(std::vector<std::string>& names, const Collation& collation);

// Walks the tree below the folder path `root` (see RootFolderPath) breadth-first:
// each folder once, its fiches, then its sub-folders queued, both in SortNames
// order. A sub-folder's path is its folder's path, "/" and its name; "//name"
// (below "/") is entered as "/name", while a fiche of "/" stays "//name.fic".
// A folder whose fiche cannot be opened queues no sub-folder.
void WalkFolders(const std::string& root, FolderLister& lister, const Collation& collation,
                 WalkVisitor& visitor);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_FOLDER_WALK_H_
