#include "platform/folder_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace quillane {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// "*.fic" with letter case ignored; ".fic" alone matches, as the pattern's "*"
// may stand for nothing.
bool IsFicheName(const char* name, size_t length) {
  if (length < 4) return false;
  const char* e = name + length - 4;
  return e[0] == '.' && (e[1] | 0x20) == 'f' && (e[2] | 0x20) == 'i' && (e[3] | 0x20) == 'c';
}

}  // namespace

bool PosixFolderLister::List(const std::string& path, FolderListing& listing) {
  listing.sub_folders.clear();
  listing.fiches.clear();
  if (path.size() >= PATH_MAX) return false;
  std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return false;
  const int fd = dirfd(dir.get());
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (!entry) {
      if (errno == 0) return true;
      listing.sub_folders.clear();
      listing.fiches.clear();
      return false;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    const size_t length = std::char_traits<char>::length(name);
    unsigned char type = entry->d_type;
    struct stat st;
    if (type == DT_UNKNOWN) {
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode)   ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
             : S_ISLNK(st.st_mode) ? DT_LNK
                                   : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      if (name[0] != '.') listing.sub_folders.emplace_back(name, length);
    } else if (IsFicheName(name, length)) {
      // A link to a fiche is read; a link to a folder is never walked.
      if (type == DT_REG ||
          (type == DT_LNK && fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode))) {
        listing.fiches.emplace_back(name, length);
      }
    }
  }
}

void PosixFolderLister::Load(const std::string& path, const CodePage& code_page,
                             FicheLines& lines) {
  lines.Load(path, code_page);
}

}  // namespace quillane
