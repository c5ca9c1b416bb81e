#include "cli/arguments.h"

#include <cstdio>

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

void ReportFolderNotFound(std::string_view folder) {
  std::fprintf(stderr,
               "Dossier introuvable ou inaccessible / Folder not found or not accessible: %s\n",
               PrintableUtf8(folder).c_str());
}

}  // namespace quillane
