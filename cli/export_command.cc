// quillane export [--locales TERM,TRANSLATION] kvtml|tsv [--] FOLDER OUTDIR:
// every fiche below FOLDER written into OUTDIR as KVTML 2 or as tab-separated
// text for Anki; quillane export anki [--deck NAME] [--] FOLDER FILE (see
// export_anki_command.h).
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "cli/arguments.h"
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

constexpr char kExportUsage[] =
    "Usage: quillane export [--locales TERM,TRANSLATION] kvtml|tsv [--] FOLDER OUTDIR | "
    "quillane export anki [--deck NAME] [--] FOLDER FILE\n";

bool IsLocaleName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit && c != '-' && c != '_') return false;
  }
  return true;
}

// "fr,en": two locale names (letters, digits, "-", "_") around one comma.
std::optional<KvtmlLocales> ParseLocales(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  KvtmlLocales locales{std::string(text.substr(0, comma)), std::string(text.substr(comma + 1))};
  if (!IsLocaleName(locales.term) || !IsLocaleName(locales.translation)) return std::nullopt;
  return locales;
}

// A line on standard error; over the progress bar, when there is one.
void Report(bool over_progress, const std::string& line) {
  std::fprintf(stderr, "%s%s\n", over_progress ? "\r" : "", line.c_str());
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& args) {
  const std::optional<Arguments> parsed = ParseArguments(args, {"--locales", "--deck"});
  if (!parsed) return kExitUsage;
  const std::vector<std::string>& operands = parsed->operands;
  if (operands.size() != 3 ||
      (operands[0] != "kvtml" && operands[0] != "tsv" && operands[0] != "anki")) {
    std::fputs(kExportUsage, stderr);
    return kExitUsage;
  }
  const auto deck = parsed->options.find("--deck");
  if (deck != parsed->options.end() && operands[0] != "anki") {
    std::fprintf(stderr, "--deck : pour anki seulement / for anki only: %s\n",
                 PrintableUtf8(deck->second).c_str());
    return kExitUsage;
  }
  if (operands[0] == "anki" && !parsed->options.contains("--locales")) {
    return RunExportAnki(
        operands[1], operands[2],
        deck == parsed->options.end() ? std::nullopt : std::optional(deck->second));
  }
  const ExportFormat format = operands[0] == "kvtml" ? ExportFormat::kKvtml : ExportFormat::kTsv;
  std::optional<KvtmlLocales> locales;
  if (const auto it = parsed->options.find("--locales"); it != parsed->options.end()) {
    locales = ParseLocales(it->second);
    if (!locales || format != ExportFormat::kKvtml) {
      std::fprintf(stderr,
                   "--locales : deux noms de langue pour kvtml, comme fr,en / two locale names "
                   "for kvtml, such as fr,en: %s\n",
                   PrintableUtf8(it->second).c_str());
      return kExitUsage;
    }
  }

  const TextSetup text = ReadTextSetup();
  PosixFileSystem file_system;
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
  } catch (const Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return kExitUsage;
  }

  const bool show_progress = isatty(STDERR_FILENO);
  ExportObserver observer;
  if (show_progress) observer.progress = ShowProgress;
  observer.file_written = [](const std::string& path) {
    std::fwrite(path.data(), 1, path.size(), stdout);
    std::fputc('\n', stdout);
  };
  observer.fiche_not_opened = [&](const std::string& path) {
    Report(show_progress, CannotOpenFile(PrintableUtf8(path)).what());
  };
  observer.characters_replaced = [&](const std::string& path) {
    Report(show_progress, "Caractères remplacés par U+FFFD / Characters replaced by U+FFFD: " +
                              PrintableUtf8(path));
  };
  try {
    ExportFiches(*plan, setup, observer);
  } catch (const Error& error) {
    std::fflush(stdout);
    if (show_progress) std::fputc('\n', stderr);
    std::fprintf(stderr, "%s\n", ErrorBoxText(error.what()).c_str());
    return kExitFailed;
  }
  if (show_progress) std::fputc('\n', stderr);
  if (std::fflush(stdout) != 0) {
    std::fputs("Impossible d'écrire la liste des fichiers / Cannot write the list of files\n",
               stderr);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace quillane
