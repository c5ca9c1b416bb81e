// Creating a new file under the first free name of a "+" series, as the
// conversion names its fiches (voc.fic, voc+.fic, voc++.fic...).
#ifndef QUILLANE_PLATFORM_FREE_NAME_H_
#define QUILLANE_PLATFORM_FREE_NAME_H_

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quillane {

// The first `size` bytes of `text` at most, cut before a whole UTF-8 character.
std::string_view CutAtCharacter(std::string_view text, size_t size);

// Creates the file `base` + "+"... + `ending` in `folder` holding exactly
// `bytes`, adding "+" to the base while something that is not a folder has the
// name, and returns the name written. Where a name would be longer than the
// folder's file system takes (FileSystem::NameLimit), the base is cut short,
// never inside a UTF-8 character, so that the name with its "+" and `ending`
// fits. The file is created only under a name that is free at that moment and
// appears complete or not at all (FileSystem::CreateNewFile): no existing file
// is ever changed.
// Throws CannotCreateFile(<folder path>/<name>, cause) when it cannot be
// created (no right to write, a folder of that name, a full disk, no name left
// that fits), with the errno that says why.
std::string CreateUnderFreeName(FileSystem& file_system, const Folder& folder,
                                const std::string& base, std::string_view ending,
                                std::string_view bytes);

// The same for a pending file of `folder` (FileSystem::StartNewFile), written
// whole: it takes the first name of the series that is free when it is placed.
std::string PlaceUnderFreeName(FileSystem& file_system, const Folder& folder, PendingFile& file,
                               const std::string& base, std::string_view ending);

// `base` as the start of a name that folder listings show: "_" before a base
// that is empty or begins with "." (".x" gives "_.x"), so that a file made
// from a hidden one is not hidden itself.
std::string VisibleBase(std::string_view base);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_FREE_NAME_H_
