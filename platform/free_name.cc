#include "platform/free_name.h"

#include "platform/error.h"
#include "platform/path.h"

namespace quillane {

std::string CreateUnderFreeName(FileSystem& file_system, const Folder& folder,
                                const std::string& base, std::string_view ending,
                                std::string_view bytes) {
  std::string stem = base;
  for (;;) {
    const std::string name = stem + std::string(ending);
    if (file_system.FileExists(folder, name)) {
      stem += '+';
      continue;
    }
    switch (file_system.CreateNewFile(folder, name, bytes)) {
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

}  // namespace quillane
