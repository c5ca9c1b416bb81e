#include "search/open_result_fiche.h"

#include "platform/error.h"
#include "platform/utf.h"

namespace quillane {

namespace {

// White space as QChar::isSpace sees it.
bool IsSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::vector<std::string> SplitCommand(std::string_view command) {
  const std::u16string text = Utf8ToUtf16(command);
  std::vector<std::string> words;
  std::u16string word;
  int quotes = 0;  // quotation marks in a row
  bool quoted = false;
  for (const char16_t c : text) {
    if (c == u'"') {
      if (++quotes == 3) {
        quotes = 0;
        word += c;
      }
      continue;
    }
    if (quotes == 1) quoted = !quoted;
    quotes = 0;
    if (!quoted && IsSpace(c)) {
      if (!word.empty()) words.push_back(Utf16ToUtf8(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(Utf16ToUtf8(word));
  return words;
}

std::string OpenResultFiche(const ResultList& list, int selected_index,
                            const std::string& editor_setting, FileSystem& file_system,
                            Launcher& launcher) {
  if (selected_index < 0 || static_cast<size_t>(selected_index) >= list.FileListCount()) {
    throw Error("Indice de liste hors limites (" + std::to_string(selected_index) + ")");
  }
  const std::string path(list.FileListPath(static_cast<size_t>(selected_index)));
  std::vector<std::string> argv = SplitCommand(editor_setting);
  const std::string program = argv.empty() ? "xdg-open" : editor_setting;
  if (argv.empty()) argv.push_back(program);
  if (!path.empty()) {
    // An editor started on a missing file would open an empty one, or nothing.
    if (file_system.KindOf(path) != PathKind::kOther) throw CannotOpenFile(path);
    argv.push_back(path);
    if (!launcher.Start(argv)) {
      throw Error("Impossible de lancer / Cannot start: " + PrintableUtf8(argv.front()));
    }
  }
  return program + " \"" + path + "\"";
}

}  // namespace quillane
