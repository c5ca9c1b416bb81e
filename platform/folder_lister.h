// Listing folders and loading fiches: the file-system side of a folder walk,
// behind an interface so that tests can make a folder or a fiche fail.
#ifndef QUILLANE_PLATFORM_FOLDER_LISTER_H_
#define QUILLANE_PLATFORM_FOLDER_LISTER_H_

#include <string>
#include <vector>

#include "fiche/code_page.h"
#include "fiche/fiche_lines.h"
#include "platform/working_folder.h"

namespace quillane {

// The names of one folder's entries that a walk uses, as the file system's bytes,
// in no particular order.
struct FolderListing {
  // Entries that are folders, not symbolic links, and whose name does not begin
  // with "."; never "." or "..".
  std::vector<std::string> sub_folders;
  // Entries whose name matches "*.fic", letter case ignored, and that are regular
  // files or symbolic links to regular files (hidden and read-only ones included).
  std::vector<std::string> fiches;
};

class FolderLister {
 public:
  virtual ~FolderLister() = default;

  // Enters the folder at `path` and lists it into `listing` (replacing what it
  // held). Returns false, with `listing` empty, when the folder does not exist, is
  // not a folder, cannot be entered or listed, or its path is too long. Never
  // moves the process's current folder.
  virtual bool List(const std::string& path, FolderListing& listing) = 0;

  // Loads the fiche at `path` into `lines` (FicheLines::Load). Throws the Error
  // CannotOpenFile(path) when it cannot be opened.
  virtual void Load(const std::string& path, const CodePage& code_page, FicheLines& lines) = 0;
};

// The real file system through POSIX calls (opendir/readdir, with fstatat only
// where the entry type is unknown or a symbolic link).
class PosixFolderLister : public FolderLister {
 public:
  bool List(const std::string& path, FolderListing& listing) override;
  void Load(const std::string& path, const CodePage& code_page, FicheLines& lines) override;
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_FOLDER_LISTER_H_
