// An in-memory file system for walks: folders with their listings, fiches with
// their bytes; anything else cannot be entered or opened.
#ifndef QUILLANE_SEARCH_TESTS_FAKE_FOLDER_LISTER_H_
#define QUILLANE_SEARCH_TESTS_FAKE_FOLDER_LISTER_H_

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/folder_lister.h"

namespace quillane {

class FakeFolderLister : public FolderLister {
 public:
  // Adds a fiche (and its folder to its parent's listing, up to "/").
  void AddFiche(const std::string& path, const std::string& bytes) {
    fiches_[path] = bytes;
    AddName(path, /*folder=*/false);
  }
  // Lists a fiche that cannot be opened.
  void AddBrokenFiche(const std::string& path) { AddName(path, /*folder=*/false); }
  void AddFolder(const std::string& path) { AddName(path + "/.", /*folder=*/false, false); }

  bool List(const std::string& path, FolderListing& listing) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("list " + path);
    const auto it = folders_.find(path);
    if (it == folders_.end()) {
      listing = {};
      return false;
    }
    listing = it->second;
    return true;
  }
  void Load(const std::string& path, const CodePage& code_page, FicheLines& lines) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("load " + path);
    // As on the real file system, "//x.fic" names "/x.fic".
    const auto it = fiches_.find(path.starts_with("//") ? path.substr(1) : path);
    if (it == fiches_.end()) throw CannotOpenFile(path);
    lines.Decode(it->second, code_page);
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  // Registers `path` in its folder's listing and every folder up to "/".
  void AddName(const std::string& path, bool folder, bool add_self = true) {
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    FolderListing& listing = folders_[parent];
    if (add_self) {
      std::vector<std::string>& names = folder ? listing.sub_folders : listing.fiches;
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    if (parent != "/") AddName(parent, /*folder=*/true);
  }

  mutable std::mutex mutex_;
  std::map<std::string, FolderListing> folders_;
  std::map<std::string, std::string> fiches_;
  std::vector<std::string> calls_;
};

// The saved bytes of a fiche of `lines` (UTF-16LE with its byte order mark).
inline std::string FicheBytes(const std::vector<std::u16string>& lines) {
  FicheLines fiche;
  for (const std::u16string& line : lines) fiche.Append(line);
  return fiche.Bytes();
}

}  // namespace quillane

#endif  // QUILLANE_SEARCH_TESTS_FAKE_FOLDER_LISTER_H_
