#include "cli/arguments.h"

#include <algorithm>
#include <cstdio>

#include "platform/error.h"
#include "platform/utf.h"

namespace quillane {

std::optional<Arguments> ParseArguments(const std::vector<std::string>& args,
                                        const std::vector<std::string_view>& value_options) {
  Arguments parsed;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      const std::string_view name = std::string_view(arg).substr(0, arg.find('='));
      if (std::find(value_options.begin(), value_options.end(), name) == value_options.end()) {
        std::fprintf(stderr, "Option inconnue / Unknown option: %s\n", PrintableUtf8(arg).c_str());
        return std::nullopt;
      }
      if (name.size() < arg.size()) {
        parsed.options[std::string(name)] = arg.substr(name.size() + 1);
      } else if (i + 1 < args.size()) {
        parsed.options[std::string(name)] = args[++i];
      } else {
        std::fprintf(stderr, "Valeur manquante / Missing value: %s\n", PrintableUtf8(arg).c_str());
        return std::nullopt;
      }
    } else {
      parsed.operands.push_back(arg);
    }
  }
  return parsed;
}

std::optional<std::vector<std::string>> Operands(const std::vector<std::string>& args) {
  std::optional<Arguments> parsed = ParseArguments(args, {});
  if (!parsed) return std::nullopt;
  return std::move(parsed->operands);
}

TextSetup ReadTextSetup(FileSystem& file_system) {
  const Settings settings = ReadSettings(file_system);
  TextSetup text = OpenTextSetup(settings);
  const std::string warnings = StartWarnings(settings, text);
  if (!warnings.empty()) std::fprintf(stderr, "%s\n", warnings.c_str());
  return text;
}

void ReportFolderNotFound(std::string_view folder) {
  std::fprintf(stderr, "%s\n", FolderNotFound(folder).what());
}

std::optional<std::string> CurrentFolder(FileSystem& file_system) {
  std::optional<std::string> folder = file_system.WorkingFolder();
  if (!folder) {
    std::fputs(
        "Dossier courant introuvable ou inaccessible / Current folder not found or not "
        "accessible\n",
        stderr);
  }
  return folder;
}

}  // namespace quillane
