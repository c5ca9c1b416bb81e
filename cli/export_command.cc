// quillane export [--locales TERM,TRANSLATION] kvtml|tsv [--] FOLDER OUTDIR:
// every fiche below FOLDER written into OUTDIR, a file a fiche, in a format of
// ExportFormats; quillane export anki [--deck NAME] [--] FOLDER FILE: one file
// for Anki's text import holding every fiche below FOLDER, a deck per fiche.
// Both share one path: the same start, the same notes, the same error lines.
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/command_output.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "export/anki_export.h"
#include "export/export_folder.h"
#include "export/export_formats.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/posix_file_system.h"
#include "platform/utf.h"

namespace quillane {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLetterOrDigit(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

// A language code as KDE writes them: two or three letters, then parts of
// letters and digits each after "_" or "-", then perhaps "@" and a variant of
// letters ("fr", "pt_BR", "zh-Hant-TW", "sr@latin", "ca@valencia").
bool IsLanguageCode(std::string_view code) {
  size_t i = 0;
  while (i < code.size() && IsLetter(code[i])) ++i;
  if (i < 2 || i > 3) return false;
  while (i < code.size() && (code[i] == '_' || code[i] == '-')) {
    const size_t start = ++i;
    while (i < code.size() && IsLetterOrDigit(code[i])) ++i;
    if (i == start) return false;
  }
  if (i < code.size() && code[i] == '@') {
    const size_t start = ++i;
    while (i < code.size() && IsLetter(code[i])) ++i;
    if (i == start) return false;
  }
  return i == code.size();
}

// "fr,en": two language codes around one comma.
std::optional<KvtmlLocales> ParseLocales(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  KvtmlLocales locales{std::string(text.substr(0, comma)), std::string(text.substr(comma + 1))};
  if (!IsLanguageCode(locales.term) || !IsLanguageCode(locales.translation)) return std::nullopt;
  return locales;
}

// Runs `step` of an export, a file that cannot be created said in both
// languages with its cause, as the command line says it.
template <typename Step>
void WithCause(const Step& step) {
  try {
    step();
  } catch (const FileNotCreated& error) {
    throw Error(error.BilingualText());
  }
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& args) {
  const CommandLine line = ParseCommandLine(args, kExportSyntax);
  if (line.exit_status) return *line.exit_status;
  const std::vector<std::string>& operands = line.arguments.operands;
  const bool anki = operands[0] == kAnkiFormat;
  const ExportFormat* format = FindExportFormat(operands[0]);
  if (!anki && format == nullptr) {
    const std::string shown = PrintableUtf8(operands[0]);
    ReportUsageError(kExportSyntax, "Format inconnu : " + shown, "Unknown format: " + shown);
    return kExitUsage;
  }
  const auto& options = line.arguments.options;
  const auto deck = options.find("--deck");
  if (deck != options.end() && !anki) {
    const std::string shown = PrintableUtf8(deck->second);
    ReportUsageError(kExportSyntax, "--deck : pour anki seulement : " + shown,
                     "--deck: for anki only: " + shown);
    return kExitUsage;
  }
  std::optional<KvtmlLocales> locales;
  if (const auto it = options.find("--locales"); it != options.end()) {
    locales = ParseLocales(it->second);
    if (!locales || anki || !format->takes_locales) {
      const std::string shown = PrintableUtf8(it->second);
      ReportUsageError(kExportSyntax,
                       "--locales : deux codes de langue pour kvtml, comme fr,en : " + shown,
                       "--locales: two language codes for kvtml, such as fr,en: " + shown);
      return kExitUsage;
    }
  }

  PosixFileSystem file_system;
  const std::optional<CommandStart> start = StartCommand(file_system, {operands[1], operands[2]});
  if (!start) return kExitUsage;
  const bool show_progress = isatty(STDERR_FILENO);
  ExportObserver observer;
  if (show_progress) observer.progress = ShowProgress;
  observer.folder_not_entered = [&](const std::string& path) {
    PrintNoteLine(show_progress, FolderNotFound(path).what());
  };
  observer.fiche_not_opened = [&](const std::string& path) {
    PrintNoteLine(show_progress, CannotOpenFile(PrintableUtf8(path)).what());
  };
  observer.characters_replaced = [&](const std::string& path) {
    PrintNoteLine(
        show_progress,
        "Caractères remplacés par U+FFFD / Characters replaced by U+FFFD: " + PrintableUtf8(path));
  };

  // What is settled before anything is written: a failure there is a problem
  // of what was asked for (status 2), then the job runs to its end.
  std::optional<ExportSetup> setup;
  std::optional<ExportPlan> plan;
  std::optional<AnkiExportPlan> anki_plan;
  try {
    WithCause([&] {
      if (operands[1].empty()) throw FolderNotFound(operands[1]);
      if (operands[2].empty()) {
        if (anki) throw CannotCreateFile(operands[2], ENOENT);
        throw CannotCreateFolder(operands[2]);
      }
      const std::string folder = NormalPath(operands[1], start->current_folder);
      const std::string output = NormalPath(operands[2], start->current_folder);
      if (anki) {
        anki_plan = PlanAnkiExport(
            folder, output, deck == options.end() ? std::nullopt : std::optional(deck->second),
            file_system);
      } else {
        setup.emplace(file_system, start->text.code_page, start->collation, *format, locales);
        plan = PlanExport(folder, output, *setup);
      }
    });
  } catch (const RunOutError&) {
    throw;  // a failed job, not a problem of what was asked for
  } catch (const Error& error) {
    PrintProblemLine(error.what());
    return kExitUsage;
  }

  constexpr std::string_view kWriteFailure =
      "Impossible d'écrire la liste des fichiers / Cannot write the list of files";
  if (!anki) {
    observer.file_written = [](const std::string& path) { PrintPathLine(path); };
    return RunToTheEnd(
        [&] {
          WithCause([&] { ExportFiches(*plan, *setup, observer); });
          return true;
        },
        show_progress, kWriteFailure);
  }
  std::string written;
  const int status = RunToTheEnd(
      [&] {
        WithCause([&] {
          written = ExportAnki(*anki_plan, {file_system, start->text.code_page, start->collation},
                               observer);
        });
        return true;
      },
      show_progress, kWriteFailure);
  if (status != kExitOk) return status;
  // The one file is named once the progress bar's line is closed.
  return RunToTheEnd(
      [&] {
        PrintPathLine(written);
        return true;
      },
      false, kWriteFailure);
}

}  // namespace quillane
