#include "walk/folder_walk.h"

#include <deque>
#include <memory>

#include "platform/path.h"

namespace quillane {

bool IsFicheName(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view e = name.substr(name.size() - 4);
  return e[0] == '.' && (e[1] | 0x20) == 'f' && (e[2] | 0x20) == 'i' && (e[3] | 0x20) == 'c';
}

void WalkFolders(const std::string& root, FileSystem& file_system, const Collation& collation,
                 WalkVisitor& visitor) {
  const std::shared_ptr<const Folder> root_folder = file_system.OpenFolder(root);
  std::deque<std::string> queue{""};  // paths relative to the root
  FolderListing listing;
  std::string fiche_path;
  while (!queue.empty() && !visitor.Stopped()) {
    const std::string relative = std::move(queue.front());
    queue.pop_front();
    std::shared_ptr<const Folder> folder = root_folder;
    if (!relative.empty()) {
      // Only an entered root queues sub-folders.
      visitor.WaitForFolderRoom();
      folder = file_system.OpenFolderBelow(*root_folder, relative);
    }
    const std::string path = folder             ? folder->path()
                             : relative.empty() ? root
                                                : ChildPath(root, relative);
    const bool entered = folder && file_system.List(*folder, IsFicheName, listing);
    visitor.OnFolder(path, relative, entered);
    if (!entered) continue;
    collation.SortNames(listing.files);
    for (const std::string& name : listing.files) {
      fiche_path = JoinPath(path, name);
      visitor.OnFiche(folder, name, fiche_path);
    }
    collation.SortNames(listing.folders);
    for (const std::string& name : listing.folders) {
      queue.push_back(relative.empty() ? name : JoinPath(relative, name));
    }
  }
}

}  // namespace quillane
