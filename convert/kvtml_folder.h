// One conversion run: every KVTML file of a folder becomes a fiche beside it.
#ifndef QUILLANE_CONVERT_KVTML_FOLDER_H_
#define QUILLANE_CONVERT_KVTML_FOLDER_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/accent_table.h"
#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "platform/file_system.h"
#include "platform/memory_budget.h"
#include "platform/usable_cpus.h"

namespace quillane {

// The plain values a run needs from its front end.
struct ConvertSetup {
  FileSystem& file_system;
  CodePage code_page;                             // the ANSI code page of the entry texts
  AccentTable accents;                            // AccentTable::For(code_page)
  Collation collation;                            // the order of the file names
  std::string current_folder;                     // absolute; completes a relative folder text
  size_t threads = ThreadsThatFit(UsableCpus());  // the threads that make the fiches
};

// The setup of runs that read entry texts in `code_page`, with its accent
// table: how every front end makes one.
ConvertSetup ConvertSetupFor(FileSystem& file_system, const CodePage& code_page,
                             const Collation& collation, std::string current_folder);

// What a run reports while it goes; either may be left empty.
struct ConvertObserver {
  // (0, N) when the N names are listed, then (k, N) as the fiche of file k
  // (1..N) is about to be written, or file k has failed, so that after a
  // failure the last call names the failing file.
  std::function<void(size_t done, size_t total)> progress;
  // The path of each fiche, once it is complete on disk.
  std::function<void(const std::string& fiche_path)> fiche_written;
  // The path of each KVTML version 2 file that was not the UTF-8 it claimed to
  // be and was read in the ANSI code page instead, before its fiche is written.
  std::function<void(const std::string& kvtml_path)> read_as_code_page;
};

struct ConvertReport {
  std::string folder;               // the folder listed
  std::vector<std::string> fiches;  // the fiches written, in order
};

// The folder that `folder_text` (file system bytes) names: a folder, or the
// folder of an existing file; relative texts are completed against
// `current_folder` (NormalPath: symbolic links kept). Empty when the text is
// empty or names nothing that can be entered; a text that ends in "/" or "/."
// must name a folder.
std::optional<std::string> ChooseKvtmlFolder(FileSystem& file_system, std::string_view folder_text,
                                             std::string_view current_folder);

// The names (file system bytes) of the regular, non-hidden files of `folder`
// whose names end in ".kvtml", ".apkg" or ".colpkg", letter case ignored; symbolic links count by
// what they point to (a dangling link is not listed). Sorted by Collation::SortNames. A folder that
// cannot be read lists nothing.
std::vector<std::string> ListKvtmlNames(FileSystem& file_system, const Folder& folder,
                                        const Collation& collation);

// The name without its final ".kvtml", letter case ignored ("VOC.KVTML" gives
// "VOC", "a.kvtml.kvtml" gives "a.kvtml").
std::string KvtmlBaseName(std::string_view name);

// The run. The folder is ChooseKvtmlFolder(folder_text), or `last_folder` when
// that is empty; `last_folder` (kept by the front end between runs, at first its
// current folder; empty when it has none) becomes the folder listed; when that
// is still empty, the run fails with the folder error. The folder is listed
// afresh by every run. The fiches are made on `setup.threads` threads, a few
// files ahead of the one written, and written one by one in name order, as if
// by one thread. For each name in order: read the KVTML file's bytes
// once; an Anki package becomes a folder of fiches (ConvertAnkiPackage, whose
// failures end the run too); a version 2 file is read as XML by ReadKvtmlVersion2, any other is
// decoded as a fiche is (FicheLines::Decode) and scanned by ConvertKvtmlLines;
// write the fiche as base name + "+"... + ".fic", adding "+" while a file (not
// a folder) of that name exists. A fiche is created
// only under a name that is free at that moment and appears complete or not at
// all; no existing file is ever changed and no temporary file is left behind.
// Throws Error at the first failure, which ends the run; the fiches written
// before it stay (the observer has seen them) and none after it in name order
// is written. A file that runs short of memory while others are converted is
// converted again alone before it counts as failed:
//   "Impossible d'ouvrir le fichier <folder>/<name>" when a KVTML file cannot be
//   read; "Impossible de créer le fichier <fiche path>" when the fiche cannot be
//   created (no right to write, a folder of that name, a full disk);
//   "Fichier KVTML illisible / Unreadable KVTML file: ..." when a version 2 file
//   is not well-formed XML.
ConvertReport ConvertKvtmlFolder(std::string_view folder_text, const ConvertSetup& setup,
                                 std::string& last_folder, const ConvertObserver& observer = {});

}  // namespace quillane

#endif  // QUILLANE_CONVERT_KVTML_FOLDER_H_
