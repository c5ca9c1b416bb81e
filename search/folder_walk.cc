#include "search/folder_walk.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/utf.h"

namespace quillane {

void SortNames(std::vector<std::string>& names, const Collation& collation) {
  if (names.size() < 2) return;
  std::vector<std::pair<std::string, std::string*>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) keyed.emplace_back(collation.SortKey(Utf8ToUtf16(name)), &name);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return *a.second < *b.second;
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (auto& [key, name] : keyed) sorted.push_back(std::move(*name));
  names = std::move(sorted);
}

void WalkFolders(const std::string& root, FolderLister& lister, const Collation& collation,
                 WalkVisitor& visitor) {
  std::deque<std::string> queue{root};
  FolderListing listing;
  std::string fiche_path;
  while (!queue.empty() && !visitor.Stopped()) {
    std::string folder = std::move(queue.front());
    queue.pop_front();
    if (folder.starts_with("//")) folder.erase(0, 1);  // entering "//name" gives "/name"
    const bool entered = lister.List(folder, listing);
    visitor.OnFolder(folder, entered);
    if (!entered) continue;
    SortNames(listing.fiches, collation);
    bool failed = false;
    for (const std::string& name : listing.fiches) {
      fiche_path = folder;
      fiche_path += '/';
      fiche_path += name;
      if (!visitor.OnFiche(fiche_path)) {
        failed = true;
        break;
      }
    }
    if (failed) continue;
    SortNames(listing.sub_folders, collation);
    for (const std::string& name : listing.sub_folders) queue.push_back(folder + "/" + name);
  }
}

}  // namespace quillane
