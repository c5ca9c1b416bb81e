#include "platform/free_name.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/error.h"
#include "platform/path.h"

namespace quillane {

namespace {

// Puts a file under the first free name of the series with `put` (one name,
// the result of CreateNewFile or PendingFile::Place) and returns the name. The
// base is cut short where the name would pass the folder's name limit.
std::string PutUnderFreeName(FileSystem& file_system, const Folder& folder, const std::string& base,
                             std::string_view ending,
                             const std::function<NewFileResult(const std::string&)>& put) {
  const size_t limit = file_system.NameLimit(folder);
  for (size_t pluses = 0;; ++pluses) {
    const size_t room = limit - std::min(limit, ending.size() + pluses);
    std::string name(CutAtCharacter(base, room));
    name.append(pluses, '+');
    name += ending;
    if (name.size() > limit) throw CannotCreateFile(JoinPath(folder.path(), name), ENAMETOOLONG);
    if (file_system.FileExists(folder, name)) continue;
    switch (put(name)) {
      case NewFileResult::kWritten:
        return name;
      case NewFileResult::kTaken:
        // A file that appeared since the test: try the next name. A folder of
        // that name cannot be replaced by a file.
        if (file_system.FileExists(folder, name)) continue;
        throw CannotCreateFile(JoinPath(folder.path(), name), EISDIR);
      case NewFileResult::kFailed:
        throw CannotCreateFile(JoinPath(folder.path(), name), errno);
    }
  }
}

}  // namespace

std::string VisibleBase(std::string_view base) {
  return (base.empty() || base.front() == '.' ? "_" : "") + std::string(base);
}

std::string_view CutAtCharacter(std::string_view text, size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

std::string CreateUnderFreeName(FileSystem& file_system, const Folder& folder,
                                const std::string& base, std::string_view ending,
                                std::string_view bytes) {
  return PutUnderFreeName(file_system, folder, base, ending, [&](const std::string& name) {
    return file_system.CreateNewFile(folder, name, bytes);
  });
}

std::string PlaceUnderFreeName(FileSystem& file_system, const Folder& folder, PendingFile& file,
                               const std::string& base, std::string_view ending) {
  return PutUnderFreeName(file_system, folder, base, ending,
                          [&](const std::string& name) { return file.Place(name); });
}

}  // namespace quillane
