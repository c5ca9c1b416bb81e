// A file system kept in memory, for tests of the cores: folders, files with
// their bytes, symbolic links, files that cannot be read and folders that take
// no new file, with a hook that runs after each listing so that a test can
// change the tree between a listing and what follows.
#ifndef QUILLANE_PLATFORM_FAKE_FILE_SYSTEM_H_
#define QUILLANE_PLATFORM_FAKE_FILE_SYSTEM_H_

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quillane {

struct FakeHandles;

class FakeFileSystem : public FileSystem {
 public:
  FakeFileSystem();
  ~FakeFileSystem() override;

  // Each adds the folders above its path, up to "/"; paths are absolute.
  void AddFile(const std::string& path, const std::string& bytes);
  // A file that is listed but cannot be opened.
  void AddUnreadableFile(const std::string& path);
  void AddFolder(const std::string& path);
  void AddLink(const std::string& path, const std::string& target);
  // Removes `path` and everything below it.
  void Remove(const std::string& path);
  // New files and folders in `folder` fail to be created, leaving errno `cause`
  // (a read-only file system, a full disk: ENOSPC).
  void RefuseNewFiles(const std::string& folder, int cause = EROFS);
  void SetWorkingFolder(std::optional<std::string> folder) { working_folder_ = std::move(folder); }
  // The longest file name that every folder takes (255 unless set).
  void SetNameLimit(size_t limit) { name_limit_ = limit; }
  // At most `limit` folders open at once (a read holds one more while it
  // lasts): an open or a read beyond it throws TooManyOpenFiles, as the real
  // one does under a descriptor limit. HandlesLeft() tells what is left.
  void LimitHandles(size_t limit);
  // The most handles (folders and reads) that were held at once.
  size_t MostHandlesOpen() const;
  // The memory that reads may take (Memory()), less what they hold reserved.
  void SetMemoryRoom(uint64_t bytes) { memory_room_ = bytes; }
  // Runs after each List, with the listed folder's path.
  void SetAfterList(std::function<void(const std::string& folder)> hook) {
    after_list_ = std::move(hook);
  }

  // The bytes of the file at `path` (empty when there is none) and the names of
  // a folder's entries, sorted by bytes.
  std::string Contents(const std::string& path) const;
  std::vector<std::string> Names(const std::string& folder) const;
  // "list PATH" and "read PATH" for each call, in order.
  std::vector<std::string> calls() const;

  std::unique_ptr<Folder> OpenFolder(const std::string& path) override;
  std::unique_ptr<Folder> OpenFolderBelow(const Folder& root,
                                          const std::string& relative_path) override;
  std::unique_ptr<Folder> MakeFolderBelow(const Folder& folder, const std::string& name) override;
  std::optional<FolderId> IdentityOf(const Folder& folder) override;
  // Identities are the folders' real paths: "/a/b" is above nothing but "/a" and "/".
  std::vector<FolderId> IdentitiesUpward(const Folder& folder) override;
  bool List(const Folder& folder, NameFilter keep_file, FolderListing& listing) override;
  ReadFailure ReadFileInto(const Folder& folder, const std::string& name, ReadBuffer& buffer,
                           const SizeCheck& may_read = {}) override;
  ReadFailure ReadPathInto(const std::string& path, ReadBuffer& buffer,
                           uint64_t max_bytes = UINT64_MAX,
                           const SizeCheck& may_read = {}) override;
  MemoryRoom& Memory() override { return memory_; }
  PathKind KindOf(const std::string& path) override;
  bool FileExists(const Folder& folder, const std::string& name) override;
  NewFileResult CreateNewFile(const Folder& folder, const std::string& name,
                              std::string_view bytes) override;
  size_t NameLimit(const Folder&) override { return name_limit_; }
  std::unique_ptr<PendingFile> StartNewFile(const Folder& folder) override;
  // Pending folders lie under ".quillane-fake-N.tmp" until placed.
  std::unique_ptr<PendingFolder> StartNewFolder(const Folder& folder) override;
  std::optional<std::string> WorkingFolder() override { return working_folder_; }
  size_t HandlesLeft() override;
  bool OpensWait(const std::string&) override { return opens_wait_; }
  // Makes OpensWait true, as for a network share.
  void SetOpensWait(bool wait) { opens_wait_ = wait; }

 private:
  // Whether new entries of the folder `real_folder` fail, errno set to why.
  // REQUIRES: mutex_ held.
  bool Refuses(const std::string& real_folder) const;

  struct Node {
    enum Kind { kFolder, kFile, kUnreadable, kLink } kind;
    std::string data;  // a file's bytes or a link's target
  };
  // A folder of the fake, holding a handle until it goes.
  std::unique_ptr<Folder> NewFolder(std::string path, std::string real_path);
  void AddParents(const std::string& path);
  // With the lock held: reads the file at the real path `path`.
  ReadFailure ReadNode(const std::string& path, ReadBuffer& buffer, uint64_t max_bytes,
                       const SizeCheck& may_read);
  // The node that `path` names once links are followed (null for nothing).
  const Node* Resolve(std::string path, std::string* real_path = nullptr) const;

  mutable std::mutex mutex_;
  std::map<std::string, Node> nodes_{{"/", {Node::kFolder, {}}}};
  std::map<std::string, int> refuses_new_files_;  // folder -> errno
  std::optional<std::string> working_folder_ = "/";
  bool opens_wait_ = false;
  std::function<void(const std::string&)> after_list_;
  size_t name_limit_ = 255;
  std::vector<std::string> calls_;
  unsigned pending_folders_ = 0;
  friend class FakePendingFolder;
  std::atomic<uint64_t> memory_room_ = UINT64_MAX;
  MemoryRoom memory_{[this] { return memory_room_.load(); }};
  // Open folders share it, so that they may outlive the fake.
  std::shared_ptr<FakeHandles> handles_;
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_FAKE_FILE_SYSTEM_H_
