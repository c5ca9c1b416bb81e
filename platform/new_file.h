// Creating a file that never replaces another and never shows half-written.
#ifndef QUILLANE_PLATFORM_NEW_FILE_H_
#define QUILLANE_PLATFORM_NEW_FILE_H_

#include <string>
#include <string_view>

namespace quillane {

// How a new file is written and put under its name, from the safest down.
enum class PlaceMethod {
  // Written unnamed (O_TMPFILE), then named with linkat through /proc/self/fd:
  // no temporary name ever exists, so nothing is left whatever kills the process.
  kUnnamed,
  kRenameNoReplace,  // written under a hidden temporary name, then renameat2 NOREPLACE
  kLink,             // written under a hidden temporary name, then link and unlink
  kExclusive,        // no temporary: created with O_EXCL under the final name
};

enum class NewFileResult {
  kWritten,  // the file now exists with exactly `bytes`
  kTaken,    // something already has that name; nothing was changed
  kFailed,   // could not create or write; nothing is left behind
};

// Writes `bytes` as the new file `name` of the open folder `folder_fd`, with
// the first of `first_method` and the methods after it that the file system
// supports (decided before anything is written). A temporary name, or with
// kExclusive the file being written, is removed again whatever happens,
// SIGINT, SIGTERM, SIGHUP and SIGQUIT included (the handlers are installed on
// first use, for signals whose action is still the default); only SIGKILL can
// leave one behind, and only when kUnnamed is not supported. Running out of
// descriptors or memory is not kFailed: it throws (ThrowIfRunOut).
NewFileResult WriteNewFile(int folder_fd, const std::string& name, std::string_view bytes,
                           PlaceMethod first_method = PlaceMethod::kUnnamed);

// While it lives, the file `name` of `folder_fd` is removed if one of the
// signals above ends the process. One at a time per process. Used by
// WriteNewFile; public so that the removal can be tested.
class RemoveOnSignal {
 public:
  RemoveOnSignal(int folder_fd, const std::string& name);
  ~RemoveOnSignal();
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_NEW_FILE_H_
