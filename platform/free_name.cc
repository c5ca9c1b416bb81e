#include "platform/free_name.h"

#include <functional>

#include "platform/error.h"
#include "platform/path.h"

namespace quillane {

namespace {

// Puts a file under the first free name of the series with `put` (one name,
// the result of CreateNewFile or PendingFile::Place) and returns the name.
std::string PutUnderFreeName(FileSystem& file_system, const Folder& folder, const std::string& base,
                             std::string_view ending,
                             const std::function<NewFileResult(const std::string&)>& put) {
  std::string stem = base;
  for (;;) {
    const std::string name = stem + std::string(ending);
    if (file_system.FileExists(folder, name)) {
      stem += '+';
      continue;
    }
    switch (put(name)) {
      case NewFileResult::kWritten:
        return name;
      case NewFileResult::kTaken:
        // A file that appeared since the test: try the next name. A folder of
        // that name cannot be replaced by a file.
        if (file_system.FileExists(folder, name)) {
          stem += '+';
          continue;
        }
        [[fallthrough]];
      case NewFileResult::kFailed:
        throw CannotCreateFile(JoinPath(folder.path(), name));
    }
  }
}

}  // namespace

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
