#include "platform/free_name.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/path.h"

namespace quillane {

namespace {

// The first `size` bytes of `text` at most, cut before a whole UTF-8 character.
std::string_view CutAtCharacter(std::string_view text, size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

}  // namespace

std::string CreateUnderFreeName(FileSystem& file_system, const Folder& folder,
                                const std::string& base, std::string_view ending,
                                std::string_view bytes) {
  const size_t limit = file_system.NameLimit(folder);
  for (size_t pluses = 0;; ++pluses) {
    const size_t room = limit - std::min(limit, ending.size() + pluses);
    std::string name(CutAtCharacter(base, room));
    name.append(pluses, '+');
    name += ending;
    if (name.size() > limit) throw CannotCreateFile(JoinPath(folder.path(), name));
    if (file_system.FileExists(folder, name)) continue;
    switch (file_system.CreateNewFile(folder, name, bytes)) {
      case NewFileResult::kWritten:
        return name;
      case NewFileResult::kTaken:
        // A file that appeared since the test: try the next name. A folder of
        // that name cannot be replaced by a file.
        if (file_system.FileExists(folder, name)) continue;
        [[fallthrough]];
      case NewFileResult::kFailed:
        throw CannotCreateFile(JoinPath(folder.path(), name));
    }
  }
}

}  // namespace quillane
