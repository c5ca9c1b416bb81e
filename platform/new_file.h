// Creating a file that never replaces another and never shows half-written.
#ifndef QUILLANE_PLATFORM_NEW_FILE_H_
#define QUILLANE_PLATFORM_NEW_FILE_H_

#include <memory>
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

// A new file written piece by piece, then named once complete, for a file too
// large to be held whole: it is written unnamed (O_TMPFILE) or under a hidden
// temporary name, so it never shows half-written and never replaces anything.
// Dropped (the temporary name removed) unless placed; the temporary name is
// removed on the signals above too, as by WriteNewFile. One at a time per process.
class PendingFile {
 public:
  virtual ~PendingFile() = default;
  // Appends `bytes`; false when they cannot be written (a full disk).
  virtual bool Write(std::string_view bytes) = 0;
  // Gives the complete file the name `name` in its folder: kWritten; kTaken
  // when something has that name, and nothing changed, so that another name can
  // be tried; kFailed when it cannot be named or its data may be lost (a failing
  // close), and nothing is left behind. REQUIRES: no Write after kWritten.
  virtual NewFileResult Place(const std::string& name) = 0;
};

// A pending file in the open folder `folder_fd`, by the first of `first_method`
// and the methods after it that the file system supports (with kExclusive, a
// file system without links or renaming without replacement, the data is
// copied to the name when it is placed). Null when it cannot be created.
std::unique_ptr<PendingFile> StartNewFile(int folder_fd,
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

// Installs, once, the handlers of the signals above that remove what is
// pending (a new file's temporary name, a pending folder) before the process
// ends; signals whose action is not the default are left alone.
void InstallCleanupHandlers();

// A new hidden name ".quillane-PID-N.tmp" for what is written before it is
// named, N counting for the whole process (files and folders alike).
std::string NextTemporaryName();

// Errors by which a file system says it lacks renameat2's flag, rather than
// that the call failed.
bool RenameUnsupported(int error);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_NEW_FILE_H_
