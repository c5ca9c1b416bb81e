// The breadth-first walk of the fiches below a folder, shared by the search
// and the exports, apart from what each does with the fiches.
#ifndef QUILLANE_WALK_FOLDER_WALK_H_
#define QUILLANE_WALK_FOLDER_WALK_H_

#include <memory>
#include <string>
#include <string_view>

#include "fiche/collation.h"
#include "platform/file_system.h"

namespace quillane {

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Each folder taken off the queue: its path, its path relative to the root
  // ("a/b"; empty for the root itself, which always comes first), and whether
  // it could be entered and listed.
  virtual void OnFolder(const std::string& path, const std::string& relative, bool entered) = 0;
  // Each fiche of an entered folder, right after that folder's OnFolder: its
  // name in `folder` and its path. The folder stays open, and the same folder,
  // as long as the visitor keeps it.
  virtual void OnFiche(const std::shared_ptr<const Folder>& folder, const std::string& name,
                       const std::string& path) = 0;
  // True to end the walk before the queue is empty.
  virtual bool Stopped() const { return false; }
  // Called before each folder below the root is opened: may wait until the
  // visitor keeps fewer of the folders it was given open.
  virtual void WaitForFolderRoom() {}
};

// "*.fic" with letter case ignored; ".fic" alone matches, as the pattern's "*"
// may stand for nothing.
bool IsFicheName(std::string_view name);

// Walks the tree below the folder path `root` (absolute and normal, see
// NormalPath) and promises:
// - breadth-first: the root, then its sub-folders, then theirs, level by level;
//   each folder's fiches, then its sub-folders queued, both in SortNames order;
// - each folder once: only real sub-folders are queued, never a symbolic link;
// - never through a link: the root may be reached through links, as the user
//   typed it, but every folder below it is entered from the root without
//   following any (FileSystem::OpenFolderBelow), so a folder swapped for a link
//   after its listing counts as a folder that cannot be entered;
// - a sub-folder's path is its folder's path, "/" and its name ("/name" below
//   "/"), while a fiche of "/" is "//name.fic".
// A folder that cannot be entered gives OnFolder(path, relative, false) and nothing else.
// The queue keeps paths, not open folders, so that wide trees cannot run out
// of descriptors: the walk itself holds the root and one folder open.
void WalkFolders(const std::string& root, FileSystem& file_system, const Collation& collation,
                 WalkVisitor& visitor);

}  // namespace quillane

#endif  // QUILLANE_WALK_FOLDER_WALK_H_
