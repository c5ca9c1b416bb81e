// Creating a file that never replaces another and never shows half-written.
#ifndef QUILLANE_PLATFORM_NEW_FILE_H_
#define QUILLANE_PLATFORM_NEW_FILE_H_

#include <string>
#include <string_view>

namespace quillane {

// How a file written aside is put under its final name.
enum class PlaceMethod {
  kRenameNoReplace,  // renameat2 with RENAME_NOREPLACE
  kLink,             // link, then unlink the temporary name
  kExclusive,        // no temporary file: created with O_EXCL under the final name
};

enum class NewFileResult {
  kWritten,  // the file now exists with exactly `bytes`
  kTaken,    // something already has that name; nothing was changed
  kFailed,   // could not create or write; nothing is left behind
};

// Writes `bytes` as the new file `name` of the open folder `folder_fd`, with
// the first of `first_method` and the methods after it that the file system
// supports. Temporary files are hidden names in the same folder, removed again
// whatever happens. With kExclusive the file is removed again if the write fails.
NewFileResult WriteNewFile(int folder_fd, const std::string& name, std::string_view bytes,
                           PlaceMethod first_method = PlaceMethod::kRenameNoReplace);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_NEW_FILE_H_
