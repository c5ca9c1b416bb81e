#include "cli/usage.h"

#include <cstdio>

namespace quillane {

namespace {

constexpr std::string_view kSharedNotes =
    "Settings: ~/.config/Zephyl/Quillane.conf\n"
    "Every printed line is one line: control characters but tab are shown as \"?\".\n"
    "A fiche or KVTML file that would not fit in memory three times over counts as\n"
    "one that cannot be opened.\n"
    "\n"
    "Exit status: 0 the job ran; 1 the job failed (the error on standard error);\n"
    "             2 a usage error, a FOLDER that cannot be entered, no current\n"
    "               folder to complete a missing or relative FOLDER, or an OUTDIR\n"
    "               that cannot be created or is inside FOLDER (or holds it), or a\n"
    "               FILE that cannot be created.\n";

}  // namespace

std::vector<std::string> SynopsisLines(const CommandSyntax& syntax) {
  std::vector<std::string> lines;
  for (const std::string_view synopsis : syntax.synopses) {
    lines.push_back("quillane " + std::string(syntax.name) + " " + std::string(synopsis));
  }
  return lines;
}

std::string CommandUsage(const CommandSyntax& syntax) {
  std::string usage;
  for (const std::string& line : SynopsisLines(syntax)) {
    usage += (usage.empty() ? "Usage: " : "       ") + line + "\n";
  }
  return usage + "\n" + std::string(syntax.help) + "\n" + std::string(kSharedNotes);
}

std::string ProgramUsage(std::span<const CommandSyntax* const> commands) {
  std::string usage;
  for (const CommandSyntax* syntax : commands) {
    for (const std::string& line : SynopsisLines(*syntax)) {
      usage += (usage.empty() ? "Usage: " : "       ") + line + "\n";
    }
  }
  usage += "       quillane COMMAND --help | quillane --help | quillane --version\n\n";
  for (const CommandSyntax* syntax : commands) {
    // Each command's help under its name, in a column of 9.
    std::string_view help = syntax->help;
    std::string label = std::string(syntax->name);
    label.resize(9, ' ');
    while (!help.empty()) {
      const size_t end = help.find('\n');
      usage += label + std::string(help.substr(0, end)) + "\n";
      help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
      label.assign(9, ' ');
    }
  }
  return usage + "\n" + std::string(kSharedNotes);
}

void ReportUsageError(const CommandSyntax& syntax, std::string_view french,
                      std::string_view english) {
  std::fprintf(stderr, "%.*s / %.*s (quillane %.*s --help)\n", static_cast<int>(french.size()),
               french.data(), static_cast<int>(english.size()), english.data(),
               static_cast<int>(syntax.name.size()), syntax.name.data());
}

}  // namespace quillane
