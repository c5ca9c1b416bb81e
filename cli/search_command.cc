// quillane search [--] WORD [FOLDER]: the Lexifind search, printed as the window
// shows it.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_output.h"
#include "cli/commands.h"
#include "fiche/collation.h"
#include "platform/error.h"
#include "platform/memory_budget.h"
#include "platform/path.h"
#include "platform/posix_file_system.h"
#include "platform/usable_cpus.h"
#include "platform/utf.h"
#include "search/distinct_results.h"
#include "search/result_list.h"
#include "search/search_fiches.h"
#include "settings/settings.h"

namespace quillane {

namespace {

// Appends the line made of `parts` to `out`, every control character but tab as
// "?", so that a line of a fiche stays one line and never drives the terminal.
void AppendLine(std::span<const std::u16string_view> parts, std::string& out) {
  AppendPrintableUtf8(parts, out);
  out += '\n';
}

// Writes `out` to the standard output and empties it; false when it failed.
bool Write(std::string& out) {
  const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  out.clear();
  return written;
}

}  // namespace

int RunSearch(const std::vector<std::string>& args) {
  const CommandLine line = ParseCommandLine(args, kSearchSyntax);
  if (line.exit_status) return *line.exit_status;
  const std::vector<std::string>& operands = line.arguments.operands;

  PosixFileSystem file_system;
  const std::string folder = operands.size() == 2 ? operands[1] : std::string();
  const std::optional<CommandStart> start = StartCommand(file_system, {folder});
  if (!start) return kExitUsage;
  const TextSetup& text = start->text;
  const Collation& collation = start->collation;
  const std::string& current_folder = start->current_folder;
  SearchContext context{text.code_page, collation, file_system, current_folder, {}, {}, {}};
  context.fiche_not_opened = [](const std::string& path) {
    std::fprintf(stderr, "%s\n", CannotOpenFile(PrintableUtf8(path)).what());
  };
  context.folder_not_entered = [](const std::string& path) { ReportFolderNotFound(path); };
  const RawResults raw = SearchFiches(Utf8ToUtf16(operands[0]), folder, context);
  if (!raw.root_entered) {
    ReportFolderNotFound(NormalPath(folder, current_folder));
    return kExitUsage;
  }
  // The lines of the results memo, printed as they are sorted, without the copy
  // that the window keeps: a thread for each CPU makes the text of a batch of
  // lines, written whole in its turn.
  const auto write_line = [](std::u16string_view line) {
    std::string out;
    AppendLine({&line, 1}, out);
    return Write(out);
  };
  bool written = write_line(raw.header);
  // Each lane's text apart from the other's: they grow at once.
  struct alignas(64) LaneText {
    std::string text;
  };
  std::vector<LaneText> batches(ThreadsThatFit(UsableCpus()));
  const size_t distinct = ForEachDistinctResultOnLanes(
      raw, text.code_page, collation, batches.size(),
      [&](const RawResults::Parts& shown, size_t, size_t lane) {
        AppendLine(shown, batches[lane].text);
      },
      [&](size_t lane) { written = Write(batches[lane].text) && written; });
  written = write_line(CountCaption(distinct, raw.term_count)) && written;
  return RunToTheEnd([&] { return written; }, false,
                     "Impossible d'écrire les résultats / Cannot write the results");
}

}  // namespace quillane
