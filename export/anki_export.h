// One file for Anki's text import that holds every fiche below a folder, each
// fiche in its own deck, each note with a GUID that stays the same from one
// export to the next, so that importing the file again updates the notes.
#ifndef QUILLANE_EXPORT_ANKI_EXPORT_H_
#define QUILLANE_EXPORT_ANKI_EXPORT_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/export_folder.h"
#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "platform/file_system.h"
#include "platform/memory_budget.h"
#include "platform/usable_cpus.h"

namespace quillane {

// The plain values a run needs from its front end.
struct AnkiExportSetup {
  FileSystem& file_system;
  CodePage code_page;   // reads fiches that have no byte order mark
  Collation collation;  // the order of the walk
  size_t threads =
      ThreadsThatFit(UsableCpus());  // the threads that read the fiches and make their notes
};

// What PlanAnkiExport settles before anything is written.
struct AnkiExportPlan {
  std::string folder;                 // the exported folder
  std::string root_deck;              // its deck name, parts joined by "::"
  std::unique_ptr<Folder> target;     // the folder of the file
  std::string base, ending;           // the file's name, split before its extension
  std::unique_ptr<PendingFile> file;  // the file, written as the walk goes
};

// Prepares the export of `folder` into the new file `file` (both absolute and
// normal, see NormalPath): opens `folder`; names the root deck: `deck` split
// at "::", or `folder`'s own name, each part as AnkiDeckPart makes it; opens
// `file`'s folder and starts the file there (FileSystem::StartNewFile). The
// file is named when complete, as `file` or the first free name of its "+"
// series before the extension ("collection+.txt"). Throws
//   FolderNotFound(folder) when it cannot be entered;
//   Error("Nom de paquet vide / Empty deck name: <deck>") when the root deck
//   is empty once cleaned (`folder` "/" without `deck`, say), and
//   Error("Partie <n> du nom de paquet vide / Part <n> of the deck name is
//   empty: <deck>") when its part n (from 1) is, the first one, but not all;
//   CannotCreateFile(file) when `file` names a folder or its folder cannot be
//   opened or written;
// and nothing has been written then. Each CannotCreateFile carries the errno
// that says why.
AnkiExportPlan PlanAnkiExport(const std::string& folder, const std::string& file,
                              const std::optional<std::string>& deck, FileSystem& file_system);

// Writes every fiche below the plan's folder, in the walk's order
// (WalkFolders), into the plan's file, which stays unnamed until complete:
// UTF-8, the header kAnkiHeader, then one line per term of each fiche:
// term, translation (as export tsv writes them, AppendTsvField), deck, GUID.
// The deck is the root deck, a part per folder below it, then the fiche's
// title; an empty title takes the fiche's base name (its name without
// ".fic"), and fiches of one folder whose titles are one deck for Anki
// (AnkiDeckKey) each take their base name after the title: "Animaux
// (animaux2)". An empty folder part becomes "_". The parts below one deck,
// sub-folders' among themselves and fiches' among themselves, are told apart
// as Anki tells them (AnkiDeckParts, in walk order): "Animaux (A)" and
// "Animaux (a) 2", "Verbes" and "verbes 2". The GUID is AnkiGuid of the
// root deck, the fiche's path below the folder, the term and its rank among
// the equal terms before it in the fiche: deck names do not count.
// Each pass reads the folder's fiches and makes their notes on
// `setup.threads` threads and takes them in walk order, as one thread would.
// Memory holds one folder's fiche names and titles, at most 8 MB of its
// fiches' bytes, about 1 MB of output, one fiche a thread and at most 16 MB of
// fiches' bytes or notes made ahead of the one taken, whatever the size of the
// tree, and the path and deck of each folder whose sub-folders are still to
// come (about as many as the walk keeps queued): each folder's fiches are read for their titles,
// then decoded for their notes, from the bytes kept or, beyond 8 MB a folder, read again. When
// `observer.progress` is set, the fiches are counted first by a walk that only
// lists folders.
// A fiche that cannot be read is reported and skipped. Returns the path of the
// file, once named, as it also reports to `observer.file_written`. Throws
// CannotCreateFile(<file path>, cause) when it cannot be written or named, and
// FolderNotFound(folder) when the folder cannot be listed any more; the file
// is dropped then.
std::string ExportAnki(AnkiExportPlan& plan, const AnkiExportSetup& setup,
                       const ExportObserver& observer = {});

}  // namespace quillane

#endif  // QUILLANE_EXPORT_ANKI_EXPORT_H_
