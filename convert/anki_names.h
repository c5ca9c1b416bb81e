// The names of the files and folders that one folder of a converted Anki
// package holds: each deck part made a usable name, apart from the others.
#ifndef QUILLANE_CONVERT_ANKI_NAMES_H_
#define QUILLANE_CONVERT_ANKI_NAMES_H_

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace quillane {

class FolderNames {
 public:
  // `limit`: the longest name, in bytes, that the folder's file system takes.
  explicit FolderNames(size_t limit) : limit_(limit) {}

  // A new name for `text` + `ending`, and takes it: ill-formed UTF-8 as
  // U+FFFD; "/" as "／" (U+FF0F) and NUL as "_"; "_" before an empty text or
  // one that begins with "." (".." gives "_..", and nothing is hidden); then, as a
  // fiche's name is (CreateUnderFreeName), cut short at a character so that it
  // fits the limit with its "+"s and `ending`, and given "+" until it differs
  // from every name taken before, letter case and composition ignored (NFC,
  // Unicode case folding). Empty when no name fits.
  std::string Take(std::string_view text, std::string_view ending);

 private:
  size_t limit_;
  std::set<std::u16string> taken_;  // folded
};

}  // namespace quillane

#endif  // QUILLANE_CONVERT_ANKI_NAMES_H_
