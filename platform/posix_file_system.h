// The real file system, through POSIX and Linux calls.
#ifndef QUILLANE_PLATFORM_POSIX_FILE_SYSTEM_H_
#define QUILLANE_PLATFORM_POSIX_FILE_SYSTEM_H_

#include "platform/file_system.h"
#include "platform/memory_budget.h"

namespace quillane {

// Folders are open descriptors. A folder below another is opened from it with
// openat2(RESOLVE_NO_SYMLINKS), or, where the kernel or a filter refuses
// openat2, one name at a time with openat(O_DIRECTORY | O_NOFOLLOW); a new
// folder is made with mkdirat and entered with openat(O_NOFOLLOW). Files are
// read through their open folder. Paths longer than PATH_MAX are refused, as
// the editor that opens a result by its path would refuse them. The memory that
// reads may take is that of MemoryBudget(), through a MemoryRoom of its own.
class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<Folder> OpenFolder(const std::string& path) override;
  std::unique_ptr<Folder> OpenFolderBelow(const Folder& root,
                                          const std::string& relative_path) override;
  std::unique_ptr<Folder> MakeFolderBelow(const Folder& folder, const std::string& name) override;
  std::optional<FolderId> IdentityOf(const Folder& folder) override;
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
  size_t NameLimit(const Folder& folder) override;
  std::unique_ptr<PendingFile> StartNewFile(const Folder& folder) override;
  std::unique_ptr<PendingFolder> StartNewFolder(const Folder& folder) override;
  std::optional<std::string> WorkingFolder() override;
  // The soft RLIMIT_NOFILE less the descriptors of /proc/self/fd.
  size_t HandlesLeft() override;
  bool OpensWait(const std::string& path) override;

 private:
  MemoryRoom memory_;
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_POSIX_FILE_SYSTEM_H_
