#include "platform/fake_file_system.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/path.h"

namespace quillane {

// Counts the folders open and the reads under way.
struct FakeHandles {
  std::mutex mutex;
  size_t limit = SIZE_MAX;
  size_t open = 0;
  size_t most_open = 0;

  void Take() {
    std::lock_guard lock(mutex);
    if (open >= limit) throw TooManyOpenFiles();
    most_open = std::max(most_open, ++open);
  }
  void Give() {
    std::lock_guard lock(mutex);
    --open;
  }
};

namespace {

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Folders of the fake are known by the real path of the folder they opened;
// each holds a handle until it goes.
class FakeFolder : public Folder {
 public:
  FakeFolder(std::string path, std::string real_path, std::shared_ptr<FakeHandles> handles)
      : Folder(std::move(path)), real_path_(std::move(real_path)), handles_(std::move(handles)) {}
  ~FakeFolder() override { handles_->Give(); }
  const std::string& real_path() const { return real_path_; }

 private:
  std::string real_path_;
  std::shared_ptr<FakeHandles> handles_;
};

const std::string& RealPathOf(const Folder& folder) {
  return static_cast<const FakeFolder&>(folder).real_path();
}

}  // namespace

FakeFileSystem::FakeFileSystem() : handles_(std::make_shared<FakeHandles>()) {}

FakeFileSystem::~FakeFileSystem() = default;

std::unique_ptr<Folder> FakeFileSystem::NewFolder(std::string path, std::string real_path) {
  handles_->Take();
  return std::make_unique<FakeFolder>(std::move(path), std::move(real_path), handles_);
}

void FakeFileSystem::LimitHandles(size_t limit) {
  std::lock_guard lock(handles_->mutex);
  handles_->limit = limit;
}

size_t FakeFileSystem::MostHandlesOpen() const {
  std::lock_guard lock(handles_->mutex);
  return handles_->most_open;
}

size_t FakeFileSystem::HandlesLeft() {
  std::lock_guard lock(handles_->mutex);
  return handles_->limit == SIZE_MAX ? SIZE_MAX
                                     : handles_->limit - std::min(handles_->limit, handles_->open);
}

void FakeFileSystem::AddParents(const std::string& path) {
  for (std::string parent = ParentOf(path); parent != "/"; parent = ParentOf(parent)) {
    nodes_.emplace(parent, Node{Node::kFolder, {}});
  }
}

void FakeFileSystem::AddFile(const std::string& path, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  AddParents(path);
  nodes_[path] = {Node::kFile, bytes};
}

void FakeFileSystem::AddUnreadableFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  AddParents(path);
  nodes_[path] = {Node::kUnreadable, {}};
}

void FakeFileSystem::AddFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  AddParents(path);
  nodes_[path] = {Node::kFolder, {}};
}

void FakeFileSystem::AddLink(const std::string& path, const std::string& target) {
  std::lock_guard lock(mutex_);
  AddParents(path);
  nodes_[path] = {Node::kLink, target};
}

void FakeFileSystem::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  nodes_.erase(path);
  const std::string below = path + "/";
  for (auto it = nodes_.lower_bound(below); it != nodes_.end() && it->first.starts_with(below);) {
    it = nodes_.erase(it);
  }
}

void FakeFileSystem::RefuseNewFiles(const std::string& folder, int cause) {
  std::lock_guard lock(mutex_);
  refuses_new_files_[folder] = cause;
}

bool FakeFileSystem::Refuses(const std::string& real_folder) const {
  const auto refused = refuses_new_files_.find(real_folder);
  if (refused != refuses_new_files_.end()) {
    errno = refused->second;
    return true;
  }
  if (nodes_.count(real_folder) != 0) return false;
  errno = ENOENT;
  return true;
}

std::string FakeFileSystem::Contents(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = nodes_.find(path);
  return it != nodes_.end() && it->second.kind == Node::kFile ? it->second.data : std::string();
}

std::vector<std::string> FakeFileSystem::Names(const std::string& folder) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [path, node] : nodes_) {
    if (path != "/" && ParentOf(path) == folder) names.push_back(NameOf(path));
  }
  return names;
}

std::vector<std::string> FakeFileSystem::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

const FakeFileSystem::Node* FakeFileSystem::Resolve(std::string path,
                                                    std::string* real_path) const {
  // Each name in turn, a link replaced by its target; a bounded number of links.
  std::string resolved = "/";
  std::string rest = NormalPath(path, "/");
  int links = 0;
  const Node* node = &nodes_.at("/");
  size_t start = 1;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string candidate = ChildPath(resolved, rest.substr(start, end - start));
    const auto it = nodes_.find(candidate);
    if (it == nodes_.end() || node->kind != Node::kFolder) return nullptr;
    if (it->second.kind == Node::kLink) {
      if (++links > 40) return nullptr;
      rest = NormalPath(it->second.data + "/" + rest.substr(end), ParentOf(candidate));
      resolved = "/";
      node = &nodes_.at("/");
      start = 1;
      continue;
    }
    resolved = candidate;
    node = &it->second;
    start = end + 1;
  }
  if (real_path) *real_path = resolved;
  return node;
}

std::unique_ptr<Folder> FakeFileSystem::OpenFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::string real_path;
  const Node* node = Resolve(path, &real_path);
  if (node == nullptr || node->kind != Node::kFolder) {
    errno = node == nullptr ? ENOENT : ENOTDIR;
    return nullptr;
  }
  return NewFolder(path, real_path);
}

std::unique_ptr<Folder> FakeFileSystem::OpenFolderBelow(const Folder& root,
                                                        const std::string& relative_path) {
  std::lock_guard lock(mutex_);
  std::string real_path = RealPathOf(root);
  size_t start = 0;
  while (start < relative_path.size()) {
    size_t end = relative_path.find('/', start);
    if (end == std::string::npos) end = relative_path.size();
    real_path = ChildPath(real_path, relative_path.substr(start, end - start));
    const auto it = nodes_.find(real_path);
    if (it == nodes_.end() || it->second.kind != Node::kFolder) return nullptr;
    start = end + 1;
  }
  return NewFolder(ChildPath(root.path(), relative_path), real_path);
}

std::unique_ptr<Folder> FakeFileSystem::MakeFolderBelow(const Folder& folder,
                                                        const std::string& name) {
  std::lock_guard lock(mutex_);
  const std::string& real_path = RealPathOf(folder);
  const std::string real_child = ChildPath(real_path, name);
  const auto it = nodes_.find(real_child);
  if (it == nodes_.end()) {
    if (Refuses(real_path)) return nullptr;
    nodes_[real_child] = {Node::kFolder, {}};
  } else if (it->second.kind != Node::kFolder) {
    return nullptr;
  }
  return NewFolder(ChildPath(folder.path(), name), real_child);
}

std::optional<FolderId> FakeFileSystem::IdentityOf(const Folder& folder) {
  std::lock_guard lock(mutex_);
  const std::string& path = RealPathOf(folder);
  if (nodes_.count(path) == 0) return std::nullopt;
  return FolderId{1, std::hash<std::string>()(path)};
}

std::vector<FolderId> FakeFileSystem::IdentitiesUpward(const Folder& folder) {
  std::lock_guard lock(mutex_);
  std::vector<FolderId> identities;
  std::string path = RealPathOf(folder);
  if (nodes_.count(path) == 0) return identities;
  for (;;) {
    identities.push_back({1, std::hash<std::string>()(path)});
    if (path == "/") return identities;
    path = ParentOf(path);
  }
}

bool FakeFileSystem::List(const Folder& folder, NameFilter keep_file, FolderListing& listing) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back("list " + folder.path());
    listing = {};
    const std::string& real_path = RealPathOf(folder);
    const auto self = nodes_.find(real_path);
    if (self == nodes_.end() || self->second.kind != Node::kFolder) return false;
    for (const auto& [path, node] : nodes_) {
      if (path == "/" || ParentOf(path) != real_path) continue;
      const std::string name = NameOf(path);
      if (node.kind == Node::kFolder) {
        if (name[0] != '.') listing.folders.push_back(name);
        continue;
      }
      if (!keep_file(name)) continue;
      const Node* target = node.kind == Node::kLink ? Resolve(path) : &node;
      if (target && target->kind != Node::kFolder) listing.files.push_back(name);
    }
  }
  if (after_list_) after_list_(folder.path());
  return true;
}

ReadFailure FakeFileSystem::ReadNode(const std::string& path, ReadBuffer& buffer,
                                     uint64_t max_bytes, const SizeCheck& may_read) {
  buffer.Resize(0, 0);
  handles_->Take();
  handles_->Give();  // the read is over before another can start
  const Node* node = Resolve(path);
  if (node == nullptr) return ReadFailure::kMissing;
  if (node->kind == Node::kUnreadable) return ReadFailure::kCannotOpen;
  if (node->kind != Node::kFile) return ReadFailure::kNotRegular;
  const std::string& bytes = node->data;
  if (bytes.size() > max_bytes || (may_read && !may_read(bytes.size()))) {
    return ReadFailure::kTooLarge;
  }
  std::copy(bytes.begin(), bytes.end(), buffer.Resize(0, bytes.size()));
  return ReadFailure::kNone;
}

ReadFailure FakeFileSystem::ReadFileInto(const Folder& folder, const std::string& name,
                                         ReadBuffer& buffer, const SizeCheck& may_read) {
  std::lock_guard lock(mutex_);
  calls_.push_back("read " + JoinPath(folder.path(), name));
  return ReadNode(ChildPath(RealPathOf(folder), name), buffer, UINT64_MAX, may_read);
}

ReadFailure FakeFileSystem::ReadPathInto(const std::string& path, ReadBuffer& buffer,
                                         uint64_t max_bytes, const SizeCheck& may_read) {
  std::lock_guard lock(mutex_);
  calls_.push_back("read " + path);
  return ReadNode(path, buffer, max_bytes, may_read);
}

PathKind FakeFileSystem::KindOf(const std::string& path) {
  std::lock_guard lock(mutex_);
  const Node* node = Resolve(path);
  if (node == nullptr) return PathKind::kNothing;
  return node->kind == Node::kFolder ? PathKind::kFolder : PathKind::kOther;
}

bool FakeFileSystem::FileExists(const Folder& folder, const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto it = nodes_.find(ChildPath(RealPathOf(folder), name));
  return it != nodes_.end() && it->second.kind != Node::kFolder;
}

NewFileResult FakeFileSystem::CreateNewFile(const Folder& folder, const std::string& name,
                                            std::string_view bytes) {
  std::lock_guard lock(mutex_);
  const std::string& real_path = RealPathOf(folder);
  if (nodes_.count(ChildPath(real_path, name)) != 0) return NewFileResult::kTaken;
  if (Refuses(real_path)) return NewFileResult::kFailed;
  nodes_[ChildPath(real_path, name)] = {Node::kFile, std::string(bytes)};
  return NewFileResult::kWritten;
}

namespace {

// Keeps the bytes written, and adds them as a file of `folder` when placed.
class FakePendingFile : public PendingFile {
 public:
  FakePendingFile(FakeFileSystem& file_system, const Folder& folder)
      : file_system_(file_system), folder_(folder) {}
  bool Write(std::string_view bytes) override {
    bytes_ += bytes;
    return true;
  }
  NewFileResult Place(const std::string& name) override {
    return file_system_.CreateNewFile(folder_, name, bytes_);
  }

 private:
  FakeFileSystem& file_system_;
  const Folder& folder_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<PendingFile> FakeFileSystem::StartNewFile(const Folder& folder) {
  {
    std::lock_guard lock(mutex_);
    const std::string& real_path = RealPathOf(folder);
    if (Refuses(real_path)) return nullptr;
  }
  return std::make_unique<FakePendingFile>(*this, folder);
}

}  // namespace quillane

namespace quillane {

// A hidden folder of the fake, moved with everything below it when placed.
class FakePendingFolder : public PendingFolder {
 public:
  FakePendingFolder(FakeFileSystem& file_system, std::string real_parent, std::string name,
                    std::unique_ptr<Folder> folder)
      : file_system_(file_system),
        real_parent_(std::move(real_parent)),
        name_(std::move(name)),
        folder_(std::move(folder)) {}
  ~FakePendingFolder() override {
    if (!placed_) file_system_.Remove(ChildPath(real_parent_, name_));
  }
  const Folder& folder() const override { return *folder_; }
  NewFileResult Place(const std::string& name) override {
    std::lock_guard lock(file_system_.mutex_);
    auto& nodes = file_system_.nodes_;
    const std::string to = ChildPath(real_parent_, name);
    if (nodes.count(to) != 0) return NewFileResult::kTaken;
    const std::string from = ChildPath(real_parent_, name_);
    std::map<std::string, FakeFileSystem::Node> moved;
    for (auto it = nodes.lower_bound(from); it != nodes.end();) {
      if (it->first != from && !it->first.starts_with(from + "/")) {
        if (it->first > from + "/") break;
        ++it;
        continue;
      }
      moved.emplace(to + it->first.substr(from.size()), it->second);
      it = nodes.erase(it);
    }
    nodes.merge(moved);
    placed_ = true;
    return NewFileResult::kWritten;
  }

 private:
  FakeFileSystem& file_system_;
  std::string real_parent_;
  std::string name_;
  std::unique_ptr<Folder> folder_;
  bool placed_ = false;
};

std::unique_ptr<PendingFolder> FakeFileSystem::StartNewFolder(const Folder& folder) {
  std::string name;
  {
    std::lock_guard lock(mutex_);
    const std::string& real_path = RealPathOf(folder);
    if (Refuses(real_path)) return nullptr;
    name = ".quillane-fake-" + std::to_string(pending_folders_++) + ".tmp";
    nodes_[ChildPath(real_path, name)] = {Node::kFolder, {}};
  }
  std::unique_ptr<Folder> inside =
      NewFolder(ChildPath(folder.path(), name), ChildPath(RealPathOf(folder), name));
  return std::make_unique<FakePendingFolder>(*this, RealPathOf(folder), std::move(name),
                                             std::move(inside));
}

}  // namespace quillane
