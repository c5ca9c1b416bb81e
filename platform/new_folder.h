// Creating a folder that appears whole or not at all: filled under a hidden
// temporary name, then renamed into place without replacing anything.
#ifndef QUILLANE_PLATFORM_NEW_FOLDER_H_
#define QUILLANE_PLATFORM_NEW_FOLDER_H_

#include <memory>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/new_file.h"

namespace quillane {

class Folder;

// A new folder being filled, named once complete (FileSystem::StartNewFolder).
// Until it is placed it lies under a hidden name (".quillane-PID-N.tmp", which
// no listing or search takes in), and it is removed with everything below it
// when it goes unplaced and when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the
// process (as for new files, see WriteNewFile); only SIGKILL can leave it
// behind. One at a time per process.
class PendingFolder {
 public:
  virtual ~PendingFolder() = default;
  // The folder to fill.
  virtual const Folder& folder() const = 0;
  // Gives the complete folder the name `name` beside it: kWritten; kTaken when
  // anything has that name, and nothing changed, so that another name can be
  // tried; kFailed when it cannot be named, and it is then removed.
  virtual NewFileResult Place(const std::string& name) = 0;
};

// The hidden folder itself, in the open folder `parent_fd`: what the real file
// system's PendingFolder is built on.
class HiddenFolder {
 public:
  // Null when it cannot be created. Running out of descriptors or memory
  // throws (ThrowIfRunOut).
  static std::unique_ptr<HiddenFolder> Create(int parent_fd);
  // Removes it with everything below it, unless placed.
  ~HiddenFolder();
  HiddenFolder(const HiddenFolder&) = delete;
  HiddenFolder& operator=(const HiddenFolder&) = delete;

  const std::string& name() const { return name_; }
  // A descriptor of the folder itself, opened without following links.
  int fd() const { return fd_.get(); }
  // renameat2 with RENAME_NOREPLACE; where the file system refuses that flag,
  // the name is first taken by an empty folder of our own (mkdirat, which
  // never replaces), which the rename then replaces in one step.
  NewFileResult Place(const std::string& name);

 private:
  HiddenFolder(FileDescriptor parent, std::string name, FileDescriptor fd);
  FileDescriptor parent_;
  std::string name_;
  FileDescriptor fd_;
  bool placed_ = false;
};

// Removes the folder `name` of `parent_fd` and everything below it, never
// following a link, one name at a time (no recursion, nothing allocated: it is
// safe in a signal handler). `path` is room for the relative paths on the way,
// PATH_MAX bytes. False when something could not be removed.
bool RemoveTree(int parent_fd, const char* name, char* path);

// Called by the signal handlers of new files: removes the pending hidden
// folder, if any. Async-signal-safe.
void RemovePendingFolderOnSignal();

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_NEW_FOLDER_H_
