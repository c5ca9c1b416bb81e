// quillane export [--locales TERM,TRANSLATION] kvtml|tsv [--] FOLDER OUTDIR:
// every fiche below FOLDER written into OUTDIR as KVTML 2 or as tab-separated
// text for Anki; quillane export anki [--deck NAME] [--] FOLDER FILE (see
// export_anki_command.h).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/command_output.h"
#include "cli/commands.h"
#include "cli/export_anki_command.h"
#include "cli/progress_bar.h"
#include "export/export_folder.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/posix_file_system.h"
#include "platform/utf.h"
#include "settings/settings.h"

namespace quillane {

namespace {

// The formats, by the names the command line gives them.
struct FormatName {
  std::string_view name;
  ExportFormat format;
};
constexpr FormatName kFormats[] = {{"kvtml", ExportFormat::kKvtml}, {"tsv", ExportFormat::kTsv}};
// The format that writes one file, not a folder of them (RunExportAnki).
constexpr std::string_view kAnki = "anki";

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

}  // namespace

int RunExportCommand(const std::vector<std::string>& args) {
  const CommandLine line = ParseCommandLine(args, kExportSyntax);
  if (line.exit_status) return *line.exit_status;
  const std::vector<std::string>& operands = line.arguments.operands;
  const bool anki = operands[0] == kAnki;
  const FormatName* format_name =
      std::find_if(std::begin(kFormats), std::end(kFormats),
                   [&](const FormatName& known) { return known.name == operands[0]; });
  if (!anki && format_name == std::end(kFormats)) {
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
    if (!locales || anki || format_name->format != ExportFormat::kKvtml) {
      const std::string shown = PrintableUtf8(it->second);
      ReportUsageError(kExportSyntax,
                       "--locales : deux codes de langue pour kvtml, comme fr,en : " + shown,
                       "--locales: two language codes for kvtml, such as fr,en: " + shown);
      return kExitUsage;
    }
  }
  if (anki) {
    return RunExportAnki(operands[1], operands[2],
                         deck == options.end() ? std::nullopt : std::optional(deck->second));
  }
  const ExportFormat format = format_name->format;

  PosixFileSystem file_system;
  const TextSetup text = ReadTextSetup(file_system);
  std::string current_folder;
  if (!operands[1].starts_with('/') || !operands[2].starts_with('/')) {
    std::optional<std::string> working_folder = CurrentFolder(file_system);
    if (!working_folder) return kExitUsage;
    current_folder = std::move(*working_folder);
  }
  const ExportSetup setup{file_system, text.code_page, Collation(text.collation_locale), format,
                          locales};
  std::optional<ExportPlan> plan;
  try {
    if (operands[1].empty()) throw FolderNotFound(operands[1]);
    if (operands[2].empty()) throw CannotCreateFolder(operands[2]);
    plan = PlanExport(NormalPath(operands[1], current_folder),
                      NormalPath(operands[2], current_folder), setup);
  } catch (const RunOutError&) {
    throw;  // a failed job, not a usage error
  } catch (const Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return kExitUsage;
  }

  const bool show_progress = isatty(STDERR_FILENO);
  ExportObserver observer;
  if (show_progress) observer.progress = ShowProgress;
  observer.file_written = [](const std::string& path) { PrintPathLine(path); };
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
  return RunToTheEnd(
      [&] {
        ExportFiches(*plan, setup, observer);
        return true;
      },
      show_progress, "Impossible d'écrire la liste des fichiers / Cannot write the list of files");
}

}  // namespace quillane
