// An Anki package (.apkg, .colpkg): a zip archive holding a collection
// database, read into its decks of notes.
#ifndef QUILLANE_CONVERT_ANKI_PACKAGE_H_
#define QUILLANE_CONVERT_ANKI_PACKAGE_H_

#include <string>
#include <string_view>
#include <vector>

#include "convert/anki_archive.h"
#include "convert/anki_collection.h"
#include "platform/error.h"

namespace quillane {

// True for a name ending in ".apkg" or ".colpkg", letter case ignored.
bool IsAnkiPackageName(std::string_view name);

// The name without that ending ("Verbes.APKG" gives "Verbes").
std::string AnkiPackageBaseName(std::string_view name);

// The collection database of the package `bytes`, for ReadAnkiCollection. It is
// the member that `meta` names (its PackageMetadata's field 1, the version:
// 1 "collection.anki2", 2 "collection.anki21", 3 "collection.anki21b", which
// is zstd-compressed); without `meta`, "collection.anki21" when present, else
// "collection.anki2". Each inflated text must fit in memory by `fits`
// (kInflatedMemoryFactor). Throws PackageFault naming what is wrong: a
// damaged archive, a version 0 or unknown ("too new"), a missing member, a
// damaged zstd frame.
// The package's bytes are given up as soon as the member is read, before it
// is inflated, so that the two are never held at once.
std::string ReadAnkiDatabase(std::string bytes, const MemoryFitsFn& fits);

// "Paquet Anki illisible / Unreadable Anki package: <path> (<cause>)", control
// characters of both shown as "?".
Error UnreadableAnkiPackage(std::string_view path, std::string_view cause);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_ANKI_PACKAGE_H_
