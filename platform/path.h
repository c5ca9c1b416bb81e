// Folder paths as the programs write them.
#ifndef QUILLANE_PLATFORM_PATH_H_
#define QUILLANE_PLATFORM_PATH_H_

#include <string>
#include <string_view>

namespace quillane {

// The absolute, normal form of the folder text `text` (file-system bytes): a
// relative text is completed against `current_folder` (absolute); then "." and
// empty names are dropped and ".." takes off the name before it, by name alone
// (the file system is not asked, so symbolic links stay as written); no "/" at
// the end except for "/" itself. Letter case is kept. An empty text gives
// `current_folder` in normal form. Empty (no folder) when the text is relative
// and `current_folder` is empty: nothing ever falls back to "/".
std::string NormalPath(std::string_view text, std::string_view current_folder);

// `folder` + "/" + `name`; below "/" this gives "//name", the form that a fiche
// of the root folder keeps in result lines.
std::string JoinPath(std::string_view folder, std::string_view name);

// The path of `name` (a name, or names joined by "/") below `folder`: `folder` +
// "/" + `name`, but "/" + `name` below "/". The form that folders below another
// are known by.
std::string ChildPath(std::string_view folder, std::string_view name);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_PATH_H_
