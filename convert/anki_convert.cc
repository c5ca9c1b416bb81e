/*
 * Reads a package wholly into decks before it writes anything, so a package that cannot be read
 * leaves the folder as it was. The inner block confines the file's bytes and the database to the
 * reading, so their memory is free again when the fiches are written.
 */
#include "convert/anki_convert.h"

#include <new>

#include "convert/anki_folder.h"
#include "convert/anki_package.h"
#include "fiche/fiche_lines.h"
#include "platform/error.h"
#include "platform/path.h"

namespace quillane {

std::vector<std::string> ConvertAnkiPackage(FileSystem& file_system, const Folder& folder,
                                            const std::string& name) {
  const std::string path = JoinPath(folder.path(), name);
  std::vector<AnkiDeck> decks;
  {
    std::string bytes;
    if (file_system.ReadFile(folder, name, bytes, FicheLines::kLoadMemoryFactor) !=
        ReadFailure::kNone) {
      throw CannotOpenFile(path);
    }
    try {
      std::string database = ReadAnkiDatabase(
          std::move(bytes), [&](uint64_t need) { return file_system.MemoryFits(need); });
      // The decks hold copies of the fields, so `database` may end with this block.
      decks = ReadAnkiCollection(database);
    } catch (const PackageFault& fault) {
      throw UnreadableAnkiPackage(path, fault.what());
    } catch (const std::bad_alloc&) {
      throw UnreadableAnkiPackage(path, "too large for the memory left");
    }
  }
  const AnkiFolder written = WriteAnkiFolder(file_system, folder, AnkiPackageBaseName(name), decks);
  std::vector<std::string> fiches;
  // Uses the folder name that WriteAnkiFolder returns, not the base name passed to it.
  const std::string written_path = JoinPath(folder.path(), written.name);
  for (const std::string& fiche : written.fiches) fiches.push_back(JoinPath(written_path, fiche));
  return fiches;
}

}  // namespace quillane
