#include "cli/export_anki_command.h"

#include <unistd.h>

#include <cstdio>

#include "cli/arguments.h"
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
  const TextSetup text = ReadTextSetup();
  PosixFileSystem file_system;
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
  } catch (const Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return kExitUsage;
  }

  const bool show_progress = isatty(STDERR_FILENO);
  ExportObserver observer;
  if (show_progress) observer.progress = ShowProgress;
  observer.fiche_not_opened = [&](const std::string& path) {
    std::fprintf(stderr, "%s%s\n", show_progress ? "\r" : "",
                 CannotOpenFile(PrintableUtf8(path)).what());
  };
  std::string written;
  try {
    written = ExportAnki(*plan, {file_system, text.code_page, Collation(text.collation_locale)},
                         observer);
  } catch (const Error& error) {
    if (show_progress) std::fputc('\n', stderr);
    std::fprintf(stderr, "%s\n", ErrorBoxText(error.what()).c_str());
    return kExitFailed;
  }
  if (show_progress) std::fputc('\n', stderr);
  std::printf("%s\n", PrintableUtf8(written).c_str());
  if (std::fflush(stdout) != 0) {
    std::fputs("Impossible d'écrire la liste des fichiers / Cannot write the list of files\n",
               stderr);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace quillane
