#include "cli/arguments.h"

#include <cstdio>

#include "platform/error.h"
#include "platform/utf.h"

namespace quillane {

std::optional<std::vector<std::string>> Operands(const std::vector<std::string>& args) {
  std::vector<std::string> operands;
  bool options_done = false;
  for (const std::string& arg : args) {
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "Option inconnue / Unknown option: %s\n", PrintableUtf8(arg).c_str());
      return std::nullopt;
    } else {
      operands.push_back(arg);
    }
  }
  return operands;
}

TextSetup ReadTextSetup() {
  const Settings settings = ReadSettings();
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
