// One Anki package of a conversion run: read, then written as a folder of
// fiches beside it.
#ifndef QUILLANE_CONVERT_ANKI_CONVERT_H_
#define QUILLANE_CONVERT_ANKI_CONVERT_H_

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quillane {

// Converts the package `name` of `folder` (ReadAnkiDatabase, ReadAnkiCollection, then
// WriteAnkiFolder under the package's base name) and returns the paths of the
// fiches written, once the folder holding them has its name. Throws
//   CannotOpenFile(<folder>/<name>) when the file cannot be read (or three
//   times its size does not fit in memory);
//   UnreadableAnkiPackage(<folder>/<name>, cause) when its content cannot be
//   read, and nothing is written then;
//   CannotCreateFolder or CannotCreateFile when the fiches cannot be written,
//   and nothing is left then.
std::vector<std::string> ConvertAnkiPackage(FileSystem& file_system, const Folder& folder,
                                            const std::string& name);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_ANKI_CONVERT_H_
