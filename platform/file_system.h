// The file system as the cores see it: reading whole files, listing folders,
// entering or creating a folder below another without following links, the
// identity of a folder, creating new files that never replace one (whole or
// piece by piece), and the
// working folder. PosixFileSystem is the real
// one; FakeFileSystem (tests) keeps a tree in memory.
#ifndef QUILLANE_PLATFORM_FILE_SYSTEM_H_
#define QUILLANE_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_budget.h"
#include "platform/new_file.h"
#include "platform/new_folder.h"
#include "platform/read_file.h"

namespace quillane {

// An open folder. It stays the same folder while it is open, whatever happens
// to its name or to the names above it.
class Folder {
 public:
  virtual ~Folder() = default;
  // The path it was opened by (file-system bytes).
  const std::string& path() const { return path_; }

 protected:
  explicit Folder(std::string path) : path_(std::move(path)) {}

 private:
  std::string path_;
};

// Decides which file names a listing keeps.
using NameFilter = bool (*)(std::string_view name);

// The names (file-system bytes) of one folder's entries, in no particular order.
struct FolderListing {
  // Entries that are folders themselves, not symbolic links, and whose names do
  // not begin with "."; never "." or "..".
  std::vector<std::string> folders;
  // Entries that the filter keeps and that are regular files or symbolic links
  // to regular files (hidden and read-only ones included).
  std::vector<std::string> files;
};

// A folder's identity: its device and inode. Two open folders are the same
// folder exactly when their identities are equal, whatever paths opened them.
struct FolderId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FolderId&) const = default;
};

// What a path names, symbolic links followed.
enum class PathKind { kNothing, kFolder, kOther };

// Every method may be called from several threads at once. Running out of
// descriptors or memory is never told as a file or folder that is missing or
// cannot be opened: it throws (ThrowIfRunOut). A folder that cannot be opened,
// and a new file that cannot be started, written or named, leave errno saying
// why, so that a message can name the cause.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the folder at `path` (absolute), following symbolic links, as a user
  // who typed it would. Null when it does not exist, is not a folder, cannot be
  // entered, or its path is longer than the system allows.
  virtual std::unique_ptr<Folder> OpenFolder(const std::string& path) = 0;

  // Opens the folder `relative_path` ("a/b", never "." or "..") below `root`
  // without ever going through a symbolic link: a name on the way that is a
  // link, even one swapped in since it was listed, makes it fail. Its path() is
  // root.path() + "/" + relative_path ("/" + relative_path below "/"). Null also
  // when that path is longer than the system allows.
  virtual std::unique_ptr<Folder> OpenFolderBelow(const Folder& root,
                                                  const std::string& relative_path) = 0;

  // Creates the folder `name` (one name, never "." or "..") in `folder` unless a
  // folder of that name is there already, then opens it without following a
  // symbolic link: a link there, even one to a folder, or planted between the
  // creation and the opening, makes it fail. Null when it cannot be created or
  // opened (a file of that name, no right to write, a path longer than the
  // system allows).
  virtual std::unique_ptr<Folder> MakeFolderBelow(const Folder& folder,
                                                  const std::string& name) = 0;

  // The identity of `folder`; nothing when it cannot be read.
  virtual std::optional<FolderId> IdentityOf(const Folder& folder) = 0;

  // The identity of `folder`, then of each folder above it up to the root of
  // the file system, climbing by ".." from the open folder (so the links of
  // the path that opened it do not count). Stops early, at the last folder it
  // could read, when a ".." cannot be opened; empty when `folder` itself
  // cannot be read.
  virtual std::vector<FolderId> IdentitiesUpward(const Folder& folder) = 0;

  // Lists `folder` into `listing` (replacing what it held), keeping the files
  // whose names `keep_file` accepts. False, with `listing` empty, when the
  // listing cannot be read.
  virtual bool List(const Folder& folder, NameFilter keep_file, FolderListing& listing) = 0;

  // Reads the whole file `name` of `folder` into `buffer` as ReadWholeFile does
  // (a symbolic link to a file is followed): a file whose size `may_read` (when
  // given) refuses is kTooLarge before anything is read. kCannotOpen when the
  // file's path would be longer than the system allows.
  virtual ReadFailure ReadFileInto(const Folder& folder, const std::string& name,
                                   ReadBuffer& buffer, const SizeCheck& may_read = {}) = 0;

  // The same into `bytes`, replacing what it held and reusing its capacity.
  // When `memory_factor` is not 0, a file whose size times `memory_factor` does
  // not fit in Memory() is kTooLarge before anything is read; that much stays
  // reserved while it is read.
  ReadFailure ReadFile(const Folder& folder, const std::string& name, std::string& bytes,
                       unsigned memory_factor = 0) {
    StringReadBuffer buffer(bytes);
    if (memory_factor == 0) return ReadFileInto(folder, name, buffer);
    MemoryReservation reservation(&Memory());
    return ReadFileInto(folder, name, buffer,
                        [&](uint64_t size) { return reservation.AddTimes(size, memory_factor); });
  }

  // The same for the file at `path` (absolute; links followed), which is not
  // read when it is larger than `max_bytes` (kTooLarge).
  virtual ReadFailure ReadPathInto(const std::string& path, ReadBuffer& buffer,
                                   uint64_t max_bytes = UINT64_MAX,
                                   const SizeCheck& may_read = {}) = 0;
  ReadFailure ReadPath(const std::string& path, std::string& bytes,
                       uint64_t max_bytes = UINT64_MAX) {
    StringReadBuffer buffer(bytes);
    return ReadPathInto(path, buffer, max_bytes);
  }

  // The memory this process can still take, shared by every thread that reads
  // through this file system.
  virtual MemoryRoom& Memory() = 0;

  // What `path` names, symbolic links followed.
  virtual PathKind KindOf(const std::string& path) = 0;

  // True when an entry that is not a folder has the name `name` in `folder`; a
  // symbolic link counts as itself, dangling or not.
  virtual bool FileExists(const Folder& folder, const std::string& name) = 0;

  // Creates the file `name` in `folder` holding exactly `bytes`, never replacing
  // anything and never showing it half-written (see WriteNewFile).
  virtual NewFileResult CreateNewFile(const Folder& folder, const std::string& name,
                                      std::string_view bytes) = 0;

  // The longest file name, in bytes, that the file system of `folder` takes
  // (its own limit, 255 on most; NAME_MAX when it cannot be asked).
  virtual size_t NameLimit(const Folder& folder) = 0;

  // Starts a new file in `folder`, written piece by piece and named when
  // complete (see PendingFile), never replacing anything. Null when it cannot
  // be created. The folder must stay open while the file is pending.
  virtual std::unique_ptr<PendingFile> StartNewFile(const Folder& folder) = 0;

  // Starts a new folder in `folder`, filled under a hidden name and named
  // whole when complete (see PendingFolder), never replacing anything. Null
  // when it cannot be created. The folder must stay open while it is pending.
  virtual std::unique_ptr<PendingFolder> StartNewFolder(const Folder& folder) = 0;

  // True when `bytes` more fit in the memory this process can still take (the
  // rule by which whole files are read, see ReadFileInto), with nothing kept
  // reserved.
  bool MemoryFits(uint64_t bytes) {
    MemoryReservation reservation(&Memory());
    return reservation.Add(bytes);
  }

  // The process's working folder; nothing when it cannot be read (removed, or
  // no permission on the way up).
  virtual std::optional<std::string> WorkingFolder() = 0;

  // How many more folders and files this process may hold open at once, as
  // things stand: its limit less what it holds. SIZE_MAX when it has no limit.
  virtual size_t HandlesLeft() = 0;

  // True when the folder at `path` lies on a file system whose opens and
  // listings wait on a network or another process (NFS, SMB, FUSE, 9p...):
  // there many reads in flight pay, whatever the CPUs.
  virtual bool OpensWait(const std::string& path) = 0;
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_FILE_SYSTEM_H_
