#include "export/export_folder.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <set>
#include <shared_mutex>
#include <string_view>
#include <utility>

#include "fiche/fiche_lines.h"
#include "platform/error.h"
#include "platform/free_name.h"
#include "platform/path.h"
#include "platform/utf.h"
#include "walk/folder_walk.h"
#include "work/in_order_work.h"

namespace quillane {

namespace {

// Keeps every fiche of the walk, the folders below the root that it entered
// and those it could not, and whether the root could be listed.
class FicheCollector : public WalkVisitor {
 public:
  explicit FicheCollector(ExportPlan& plan) : plan_(plan) {}

  void OnFolder(const std::string& path, const std::string& relative, bool entered) override {
    relative_ = relative;
    if (relative.empty()) {
      root_entered_ = entered;
    } else if (entered) {
      entered_below_.push_back(relative);
    } else {
      plan_.folders_not_entered.push_back(path);
    }
  }
  void OnFiche(const std::shared_ptr<const Folder>&, const std::string& name,
               const std::string& path) override {
    plan_.fiches.push_back({relative_, name, path});
  }
  bool root_entered() const { return root_entered_; }
  // Relative to the root, in walk order.
  const std::vector<std::string>& entered_below() const { return entered_below_; }

 private:
  ExportPlan& plan_;
  std::string relative_;  // of the folder whose fiches come
  std::vector<std::string> entered_below_;
  bool root_entered_ = false;
};

bool Contains(const std::vector<FolderId>& identities, const FolderId& id) {
  return std::find(identities.begin(), identities.end(), id) != identities.end();
}

Error NestedFolders(const std::string& folder, const std::string& output_folder) {
  return Error("Dossiers imbriqués / Nested folders: " + PrintableUtf8(folder) + ", " +
               PrintableUtf8(output_folder));
}

// Whether one of the folders `relative` below `root` has an identity of `ids`.
bool EntersAnyOf(FileSystem& file_system, const Folder& root,
                 const std::vector<std::string>& relative, const std::vector<FolderId>& ids) {
  for (const std::string& path : relative) {
    const std::unique_ptr<Folder> folder = file_system.OpenFolderBelow(root, path);
    const std::optional<FolderId> id = folder ? file_system.IdentityOf(*folder) : std::nullopt;
    if (id && Contains(ids, *id)) return true;
  }
  return false;
}

bool KeepNoFile(std::string_view) { return false; }

// Whether a folder below `top`, at any depth, has the identity `id`. Each
// folder is looked into once, so that a bind mount of a folder inside itself
// cannot make the search endless.
bool HoldsFolder(FileSystem& file_system, const Folder& top, const FolderId& id) {
  std::set<std::pair<uint64_t, uint64_t>> seen;
  std::deque<std::string> queue = {std::string()};
  FolderListing listing;
  while (!queue.empty()) {
    const std::string relative = std::move(queue.front());
    queue.pop_front();
    std::unique_ptr<Folder> below;
    if (!relative.empty()) {
      below = file_system.OpenFolderBelow(top, relative);
      const std::optional<FolderId> own = below ? file_system.IdentityOf(*below) : std::nullopt;
      if (!own || !seen.emplace(own->device, own->inode).second) continue;
      if (*own == id) return true;
    }
    if (!file_system.List(below ? *below : top, KeepNoFile, listing)) continue;
    for (const std::string& name : listing.folders) {
      queue.push_back(relative.empty() ? name : relative + "/" + name);
    }
  }
  return false;
}

// The folder `relative` ("a/b", or empty for the output folder itself) below
// `target`, each name made and entered without following links; null when one
// cannot be.
std::unique_ptr<Folder> MakeFoldersBelow(FileSystem& file_system, const Folder& target,
                                         std::string_view relative) {
  std::unique_ptr<Folder> current;
  while (!relative.empty()) {
    const size_t slash = relative.find('/');
    const std::string name(relative.substr(0, slash));
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    current = file_system.MakeFolderBelow(current ? *current : target, name);
    if (!current) return nullptr;
  }
  return current;
}

// The path of `relative` below `folder`.
std::string PathBelow(const std::string& folder, const std::string& relative) {
  if (relative.empty()) return folder;
  return ChildPath(folder, relative);
}

// The bytes of the files made ahead of the one written next.
constexpr size_t kHeldOutputBytes = size_t{16} << 20;

// The source folders of the fiches being read, shared by the threads: the
// walk gives each folder's fiches together, so that the fiches in hand lie in
// one folder, or two where one folder's end meets the next.
class SourceFolders {
 public:
  SourceFolders(FileSystem& file_system, const ExportPlan& plan)
      : file_system_(file_system), plan_(plan) {}

  // The folder `relative` below the exported one, open; null when it cannot be.
  // `alone`: no other thread reads, and the folders kept open are then those
  // that one thread keeps: the one of this fiche, if below the exported folder.
  std::shared_ptr<const Folder> For(const std::string& relative, bool alone) {
    std::lock_guard lock(mutex_);
    if (relative.empty()) {
      if (alone) folder_.reset();
      // The exported folder itself stays open for the whole run.
      return std::shared_ptr<const Folder>(std::shared_ptr<void>(), plan_.source.get());
    }
    if (!folder_ || relative_ != relative) {
      folder_.reset();  // so that no more than one is kept open
      folder_ = file_system_.OpenFolderBelow(*plan_.source, relative);
      relative_ = folder_ ? relative : std::string();
    }
    return folder_;
  }

 private:
  FileSystem& file_system_;
  const ExportPlan& plan_;
  std::mutex mutex_;
  std::string relative_;
  std::shared_ptr<const Folder> folder_;
};

// Keeps a run on several threads within the descriptors that one thread needs:
// the threads that read hold the gate shared while a descriptor of theirs is
// open, and a step of the writing thread that runs out of descriptors is made
// again with the gate held alone and the source folders kept as one thread
// keeps them, for the fiche of `relative`: the run then holds what it holds
// on one thread.
class DescriptorGate {
 public:
  std::shared_lock<std::shared_mutex> Read() { return std::shared_lock(mutex_); }

  template <typename Step>
  auto Write(SourceFolders& sources, const std::string& relative, Step step) {
    try {
      return step();
    } catch (const RunOutError&) {
      std::lock_guard lock(mutex_);
      sources.For(relative, true);
      return step();
    }
  }

 private:
  std::shared_mutex mutex_;
};

// A fiche read and made into the bytes of its file, or why it could not be.
struct FormattedFiche {
  bool read = false;           // false when it cannot be read, too large for memory
  bool replaced = false;       // some characters written as U+FFFD
  std::string bytes;           // the file's
  std::exception_ptr failure;  // what ends the run at this fiche
};

// Reads `entry` and formats it, with the buffers of `fiche`. A step that is
// not `alone` gives nothing back where it might fare better alone (short of
// memory or of descriptors, or the fiche not read), so that the run ends as
// it would on one thread.
std::optional<FormattedFiche> FormatFiche(SourceFolders& sources, DescriptorGate& gate,
                                          const FicheToExport& entry, const ExportSetup& setup,
                                          bool alone, FicheLines& fiche) {
  FormattedFiche formatted;
  try {
    {
      const std::shared_lock<std::shared_mutex> reading = gate.Read();
      const std::shared_ptr<const Folder> source = sources.For(entry.relative_folder, alone);
      formatted.read = source && fiche.Read(setup.file_system, *source, entry.name,
                                            setup.code_page) == ReadFailure::kNone;
    }
    if (!formatted.read && !alone) return std::nullopt;
    if (formatted.read) {
      try {
        formatted.bytes = setup.format.write(fiche, setup.locales, formatted.replaced);
      } catch (const std::bad_alloc&) {
        if (!alone) return std::nullopt;
        formatted.read = false;  // too large for memory, as when it cannot be read
      }
    }
  } catch (...) {
    if (!alone) return std::nullopt;
    formatted.failure = std::current_exception();
  }
  return formatted;
}

}  // namespace

ExportPlan PlanExport(const std::string& folder, const std::string& output_folder,
                      const ExportSetup& setup) {
  FileSystem& file_system = setup.file_system;
  ExportPlan plan;
  plan.source = file_system.OpenFolder(folder);
  if (!plan.source) throw FolderNotFound(folder);

  // The nearest existing ancestor of the output folder, and the names to make below it.
  std::deque<std::string> missing;
  std::string existing = output_folder;
  std::unique_ptr<Folder> ancestor;
  while (!(ancestor = file_system.OpenFolder(existing))) {
    if (existing == "/") throw CannotCreateFolder(output_folder);
    const size_t slash = existing.rfind('/');
    missing.push_front(existing.substr(slash + 1));
    existing = slash == 0 ? "/" : existing.substr(0, slash);
  }

  const std::vector<FolderId> source_up = file_system.IdentitiesUpward(*plan.source);
  const std::vector<FolderId> ancestor_up = file_system.IdentitiesUpward(*ancestor);
  // The output folder is inside the exported one (or is it) when its ancestor
  // is; the exported folder can only be inside the output folder when that
  // exists already, as its own ancestor.
  if (source_up.empty() || ancestor_up.empty() || Contains(ancestor_up, source_up.front()) ||
      (missing.empty() && Contains(source_up, ancestor_up.front()))) {
    throw NestedFolders(folder, output_folder);
  }

  FicheCollector collector(plan);
  WalkFolders(folder, file_system, setup.collation, collector);
  if (!collector.root_entered()) throw FolderNotFound(folder);
  // A bind mount puts a folder inside another where ".." does not lead back:
  // the output side is compared with every folder on the other side too.
  if (EntersAnyOf(file_system, *plan.source, collector.entered_below(), ancestor_up) ||
      (missing.empty() && HoldsFolder(file_system, *ancestor, source_up.front()))) {
    throw NestedFolders(folder, output_folder);
  }

  plan.target = std::move(ancestor);
  for (const std::string& name : missing) {
    plan.target = file_system.MakeFolderBelow(*plan.target, name);
    if (!plan.target) throw CannotCreateFolder(output_folder);
  }
  return plan;
}

std::vector<std::string> ExportFiches(const ExportPlan& plan, const ExportSetup& setup,
                                      const ExportObserver& observer) {
  FileSystem& file_system = setup.file_system;
  const size_t total = plan.fiches.size();
  if (observer.folder_not_entered) {
    for (const std::string& path : plan.folders_not_entered) observer.folder_not_entered(path);
  }
  if (observer.progress) observer.progress(0, total);

  std::vector<std::string> written;
  SourceFolders sources(file_system, plan);
  DescriptorGate gate;
  // The output folder of the fiches in hand, made only when first needed.
  const std::string* relative = nullptr;
  std::unique_ptr<Folder> target_below;
  const Folder* target = nullptr;
  const size_t threads = setup.threads;
  MakeInOrder<FormattedFiche>(
      total, threads, WorkWindow{4 * threads, kHeldOutputBytes},
      [&] {
        return [&, fiche = FicheLines()](size_t i, bool alone) mutable {
          return FormatFiche(sources, gate, plan.fiches[i], setup, alone, fiche);
        };
      },
      [](const FormattedFiche& formatted) { return formatted.bytes.size(); },
      [&](size_t i, FormattedFiche& formatted) {
        if (observer.progress) observer.progress(i + 1, total);
        if (formatted.failure) std::rethrow_exception(formatted.failure);
        const FicheToExport& entry = plan.fiches[i];
        if (relative == nullptr || *relative != entry.relative_folder) {
          relative = &entry.relative_folder;
          target_below.reset();
          target = nullptr;
        }
        if (!formatted.read) {
          if (observer.fiche_not_opened) observer.fiche_not_opened(entry.path);
          return;
        }
        if (formatted.replaced && observer.characters_replaced) {
          observer.characters_replaced(entry.path);
        }
        if (target == nullptr) {
          if (relative->empty()) {
            target = plan.target.get();
          } else {
            target_below = gate.Write(sources, *relative, [&] {
              return MakeFoldersBelow(file_system, *plan.target, *relative);
            });
            if (!target_below) throw CannotCreateFolder(PathBelow(plan.target->path(), *relative));
            target = target_below.get();
          }
        }
        // Without ".fic", and visible, so that `convert` reads the file back.
        const std::string base =
            VisibleBase(std::string_view(entry.name).substr(0, entry.name.size() - 4));
        const std::string name = gate.Write(sources, *relative, [&] {
          return CreateUnderFreeName(file_system, *target, base, setup.format.ending,
                                     formatted.bytes);
        });
        formatted.bytes = std::string();
        written.push_back(JoinPath(target->path(), name));
        if (observer.file_written) observer.file_written(written.back());
      });
  return written;
}

}  // namespace quillane
