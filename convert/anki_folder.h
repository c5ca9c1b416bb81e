// Writing the decks of one Anki package as a folder of fiches.
#ifndef QUILLANE_CONVERT_ANKI_FOLDER_H_
#define QUILLANE_CONVERT_ANKI_FOLDER_H_

#include <string>
#include <vector>

#include "convert/anki_collection.h"
#include "platform/file_system.h"

namespace quillane {

struct AnkiFolder {
  std::string name;                 // the folder's name in the folder it was written to
  std::vector<std::string> fiches;  // the fiches' paths below it ("Verbes/Groupe 1.fic")
};

// Writes `decks` as the new folder `base` of `folder`: one fiche per deck, in
// folders that follow the deck names' parts, each fiche titled by the last
// part and holding a term line and a translation line per note
// (AnkiFieldText), in FicheLines' saved form; the fiches' texts are made on up
// to four threads, a few decks ahead of the writing. Names are made usable and kept
// apart by FolderNames, deck by deck in the order given. The folder is filled
// under a hidden name and then named, never replacing anything, by the "+"
// rule (base, base+, base++..., cut short as CreateUnderFreeName cuts; a file
// or a folder there takes the name); it appears whole or not at all.
// Throws CannotCreateFolder or CannotCreateFile when something cannot be
// written, and nothing is left then.
AnkiFolder WriteAnkiFolder(FileSystem& file_system, const Folder& folder, const std::string& base,
                           const std::vector<AnkiDeck>& decks);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_ANKI_FOLDER_H_
