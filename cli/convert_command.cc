// quillane convert [FOLDER]: the Cardmill run over one folder.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/command_output.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "convert/kvtml_folder.h"
#include "platform/posix_file_system.h"
#include "platform/utf.h"
#include "settings/settings.h"

namespace quillane {

int RunConvert(const std::vector<std::string>& args) {
  const CommandLine line = ParseCommandLine(args, kConvertSyntax);
  if (line.exit_status) return *line.exit_status;
  const std::vector<std::string>& operands = line.arguments.operands;
  const std::string folder_text = operands.empty() ? "." : operands[0];

  PosixFileSystem file_system;
  const std::optional<CommandStart> start = StartCommand(file_system, {folder_text});
  if (!start) return kExitUsage;
  const std::optional<std::string> folder =
      ChooseKvtmlFolder(file_system, folder_text, start->current_folder);
  if (!folder) {
    ReportFolderNotFound(folder_text);
    return kExitUsage;
  }

  const ConvertSetup setup =
      ConvertSetupFor(file_system, start->text.code_page, start->collation, start->current_folder);
  const bool show_progress = isatty(STDERR_FILENO);
  ConvertObserver observer;
  if (show_progress) observer.progress = ShowProgress;
  observer.fiche_written = [](const std::string& path) { PrintPathLine(path); };
  // On a terminal the line starts with "\r" over the progress bar, which is shorter.
  observer.read_as_code_page = [&](const std::string& path) {
    const std::string page = setup.code_page.name();
    const std::string shown = PrintableUtf8(path);
    std::fprintf(stderr, "%sFichier KVTML lu en %s : %s / KVTML file read as %s: %s\n",
                 show_progress ? "\r" : "", page.c_str(), shown.c_str(), page.c_str(),
                 shown.c_str());
  };

  std::string last_folder = *folder;
  return RunToTheEnd(
      [&] {
        ConvertKvtmlFolder(*folder, setup, last_folder, observer);
        return true;
      },
      show_progress, "Impossible d'écrire la liste des fiches / Cannot write the list of fiches");
}

}  // namespace quillane
