#include "cli/export_anki_command.h"

#include <unistd.h>

#include <cstdio>

#include "cli/arguments.h"
#include "cli/command_output.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "export/anki_export.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/posix_file_system.h"
#include "platform/utf.h"
#include "settings/settings.h"

namespace quillane {

int RunExportAnki(const std::string& folder, const std::string& file,
                  const std::optional<std::string>& deck) {
  PosixFileSystem file_system;
  const TextSetup text = ReadTextSetup(file_system);
  std::string current_folder;
  if (!folder.starts_with('/') || !file.starts_with('/')) {
    std::optional<std::string> working_folder = CurrentFolder(file_system);
    if (!working_folder) return kExitUsage;
    current_folder = std::move(*working_folder);
  }
  std::optional<AnkiExportPlan> plan;
  try {
    if (folder.empty()) throw FolderNotFound(folder);
    if (file.empty()) throw CannotCreateFile(file);
    plan = PlanAnkiExport(NormalPath(folder, current_folder), NormalPath(file, current_folder),
                          deck, file_system);
  } catch (const RunOutError&) {
    throw;  // a failed job, not a usage error
  } catch (const Error& error) {
    PrintErrorLine(error.what());
    return kExitUsage;
  }

  const bool show_progress = isatty(STDERR_FILENO);
  ExportObserver observer;
  if (show_progress) observer.progress = ShowProgress;
  observer.folder_not_entered = [&](const std::string& path) {
    PrintNoteLine(show_progress, FolderNotFound(path).what());
  };
  observer.fiche_not_opened = [&](const std::string& path) {
    PrintNoteLine(show_progress, CannotOpenFile(PrintableUtf8(path)).what());
  };
  constexpr std::string_view kWriteFailure =
      "Impossible d'écrire la liste des fichiers / Cannot write the list of files";
  std::string written;
  const int status = RunToTheEnd(
      [&] {
        written = ExportAnki(*plan, {file_system, text.code_page, Collation(text.collation_locale)},
                             observer);
        return true;
      },
      show_progress, kWriteFailure);
  if (status != kExitOk) return status;
  // Named once the progress bar's line is closed.
  return RunToTheEnd(
      [&] {
        PrintPathLine(written);
        return true;
      },
      false, kWriteFailure);
}

}  // namespace quillane
