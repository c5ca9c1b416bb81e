// One export run: every fiche below a folder written into an output folder,
// as KVTML 2 or as tab-separated text, under the same relative folders.
#ifndef QUILLANE_EXPORT_EXPORT_FOLDER_H_
#define QUILLANE_EXPORT_EXPORT_FOLDER_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/export_formats.h"
#include "export/kvtml_writer.h"
#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "platform/file_system.h"
#include "platform/memory_budget.h"
#include "platform/usable_cpus.h"

namespace quillane {

// The plain values a run needs from its front end.
struct ExportSetup {
  FileSystem& file_system;
  CodePage code_page;                   // reads fiches that have no byte order mark
  Collation collation;                  // the order of the walk
  const ExportFormat& format;           // an entry of ExportFormats
  std::optional<KvtmlLocales> locales;  // for a format that takes them; no <locale> when absent
  size_t threads = ThreadsThatFit(UsableCpus());  // the threads that read and format the fiches
};

// What a run reports while it goes; any may be left empty.
struct ExportObserver {
  // (0, N) once the N fiches are listed, then (k, N) as fiche k (1..N) starts.
  std::function<void(size_t done, size_t total)> progress;
  // The path of each file, once it is complete on disk.
  std::function<void(const std::string& path)> file_written;
  // The path of each folder below the exported one that cannot be entered;
  // its fiches and sub-folders are left out.
  std::function<void(const std::string& folder_path)> folder_not_entered;
  // The path of each fiche that cannot be read; it is skipped.
  std::function<void(const std::string& fiche_path)> fiche_not_opened;
  // The path of each fiche some of whose characters KVTML cannot carry and
  // were written as U+FFFD.
  std::function<void(const std::string& fiche_path)> characters_replaced;
};

// A fiche found by the walk.
struct FicheToExport {
  std::string relative_folder;  // below the exported folder; empty for itself
  std::string name;
  std::string path;
};

// What PlanExport settles before anything is written.
struct ExportPlan {
  std::unique_ptr<Folder> source;                // the exported folder
  std::unique_ptr<Folder> target;                // the output folder, which now exists
  std::vector<FicheToExport> fiches;             // in walk order
  std::vector<std::string> folders_not_entered;  // below the exported folder, in walk order
};

// Prepares the export of `folder` into `output_folder` (both absolute and
// normal, see NormalPath), in this order: opens `folder`; refuses the job when
// one folder is the other or lies inside it, judged by device and inode
// (FileSystem::IdentitiesUpward), not by text, from `output_folder`'s nearest
// existing ancestor (itself when it exists); lists every fiche below `folder`
// by the folder walk (WalkFolders: hidden folders skipped, links to folders
// never followed); refuses the job too when that ancestor, or a folder above
// it, is a folder the walk entered, and when `output_folder` exists and holds
// `folder` (its sub-folders searched, hidden ones left out), so that a bind
// mount cannot hide one folder inside the other; then creates
// `output_folder` and its missing parents, each below the one before without
// following links, and opens it. Throws
//   FolderNotFound(folder) when it cannot be entered or listed;
//   Error("Dossiers imbriqués / Nested folders: <folder>, <output_folder>");
// and nothing has been created then; or CannotCreateFolder(output_folder), when
// the parents made before the failing one stay.
ExportPlan PlanExport(const std::string& folder, const std::string& output_folder,
                      const ExportSetup& setup);

// Writes each fiche of `plan`, in order, as <base> and the format's ending (base:
// the fiche's name without its final ".fic", letter case ignored, with "_"
// before it when it is empty or begins with ".": VisibleBase) into the
// output folder's sub-folder of the same relative path, which is made and
// entered below the output folder without following links when it is first
// needed. A file is created under the first free name of the "+" series
// (CreateUnderFreeName): nothing is ever replaced, and each file appears
// complete or not at all; a name longer than the output folder takes has its
// base cut short. Each folder of the plan not entered is reported first. A
// fiche is read as the search reads it (FicheLines::Read: one that would not
// fit in memory three times over is not read); one that cannot be read is
// reported and skipped. The fiches are read and formatted on `setup.threads`
// threads, at most four a thread and 16 MB of output ahead of the one written,
// and written on the calling thread in the plan's order, each under the name
// free when its turn comes: the files, the reports and the failure are those
// of a run on one thread, never holding more descriptors than it would.
// Returns the paths written. Throws at the first write failure, which ends
// the run (the files written before it stay): CannotCreateFolder(<sub-folder
// path>) or CannotCreateFile(<file path>, <errno>).
std::vector<std::string> ExportFiches(const ExportPlan& plan, const ExportSetup& setup,
                                      const ExportObserver& observer = {});

}  // namespace quillane

#endif  // QUILLANE_EXPORT_EXPORT_FOLDER_H_
