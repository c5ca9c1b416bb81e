#include "cli/arguments.h"

#include <algorithm>
#include <cstdio>

#include "cli/commands.h"
#include "platform/error.h"
#include "platform/utf.h"

namespace quillane {

CommandLine ParseCommandLine(const std::vector<std::string>& args, const CommandSyntax& syntax) {
  CommandLine line;
  Arguments& parsed = line.arguments;
  const auto usage_error = [&](std::string_view french, std::string_view english,
                               const std::string& what) {
    const std::string shown = PrintableUtf8(what);
    ReportUsageError(syntax, std::string(french) + " : " + shown,
                     std::string(english) + ": " + shown);
    line.exit_status = kExitUsage;
    return line;
  };
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      const std::string usage = CommandUsage(syntax);
      std::fputs(usage.c_str(), stdout);
      line.exit_status = kExitOk;
      return line;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      const std::string_view name = std::string_view(arg).substr(0, arg.find('='));
      const auto& options = syntax.value_options;
      if (std::find(options.begin(), options.end(), name) == options.end()) {
        return usage_error("Option inconnue", "Unknown option", arg);
      }
      if (name.size() < arg.size()) {
        parsed.options[std::string(name)] = arg.substr(name.size() + 1);
      } else if (i + 1 < args.size()) {
        parsed.options[std::string(name)] = args[++i];
      } else {
        return usage_error("Valeur manquante", "Missing value", arg);
      }
    } else {
      parsed.operands.push_back(arg);
    }
  }
  const size_t given = parsed.operands.size();
  if (given < syntax.required) {
    const OperandName& missing = syntax.operands[given];
    ReportUsageError(syntax, "Argument manquant : " + std::string(missing.french),
                     "Missing argument: " + std::string(missing.english));
    line.exit_status = kExitUsage;
  } else if (given > syntax.operands.size()) {
    return usage_error("Argument en trop", "Extra argument",
                       parsed.operands[syntax.operands.size()]);
  }
  return line;
}

std::optional<CommandStart> StartCommand(FileSystem& file_system,
                                         std::initializer_list<std::string_view> paths) {
  const Settings settings = ReadSettings(file_system);
  TextSetup text = OpenTextSetup(settings);
  const std::string warnings = StartWarnings(settings, text);
  if (!warnings.empty()) std::fprintf(stderr, "%s\n", warnings.c_str());
  Collation collation(text.collation_locale);
  CommandStart start{std::move(text), std::move(collation), {}};
  if (std::all_of(paths.begin(), paths.end(),
                  [](std::string_view path) { return path.starts_with('/'); })) {
    return start;
  }
  std::optional<std::string> folder = file_system.WorkingFolder();
  if (!folder) {
    std::fputs(
        "Dossier courant introuvable ou inaccessible / Current folder not found or not "
        "accessible\n",
        stderr);
    return std::nullopt;
  }
  start.current_folder = std::move(*folder);
  return start;
}

void ReportFolderNotFound(std::string_view folder) {
  std::fprintf(stderr, "%s\n", FolderNotFound(folder).what());
}

}  // namespace quillane
