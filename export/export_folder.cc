#include "export/export_folder.h"

#include <algorithm>
#include <deque>
#include <new>
#include <string_view>

#include "export/tsv_writer.h"
#include "fiche/fiche_lines.h"
#include "platform/error.h"
#include "platform/free_name.h"
#include "platform/path.h"
#include "platform/utf.h"
#include "search/folder_walk.h"

namespace quillane {

namespace {

// Keeps every fiche of the walk, and whether its root, the first folder, could
// be listed.
class FicheCollector : public WalkVisitor {
 public:
  FicheCollector(const std::string& root, std::vector<FicheToExport>& fiches)
      : root_(root), fiches_(fiches) {}

  void OnFolder(const std::string&, bool entered) override {
    if (first_folder_) root_entered_ = entered;
    first_folder_ = false;
  }
  void OnFiche(const std::shared_ptr<const Folder>& folder, const std::string& name,
               const std::string& path) override {
    const std::string& folder_path = folder->path();
    std::string relative;
    if (folder_path.size() > root_.size()) {
      relative = folder_path.substr(root_ == "/" ? 1 : root_.size() + 1);
    }
    fiches_.push_back({std::move(relative), name, path});
  }
  bool root_entered() const { return root_entered_; }

 private:
  const std::string& root_;
  std::vector<FicheToExport>& fiches_;
  bool first_folder_ = true;
  bool root_entered_ = false;
};

bool Contains(const std::vector<FolderId>& identities, const FolderId& id) {
  return std::find(identities.begin(), identities.end(), id) != identities.end();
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
    throw Error("Dossiers imbriqués / Nested folders: " + PrintableUtf8(folder) + ", " +
                PrintableUtf8(output_folder));
  }

  FicheCollector collector(folder, plan.fiches);
  WalkFolders(folder, file_system, setup.collation, collector);
  if (!collector.root_entered()) throw FolderNotFound(folder);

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
  const bool kvtml = setup.format == ExportFormat::kKvtml;
  const std::string_view ending = kvtml ? ".kvtml" : ".tsv";
  const size_t total = plan.fiches.size();
  if (observer.progress) observer.progress(0, total);

  std::vector<std::string> written;
  std::string bytes;
  FicheLines fiche;
  // The source and output folders of the fiches in hand: the walk gives each
  // folder's fiches together. The output one is made only when first needed.
  const std::string* relative = nullptr;
  std::unique_ptr<Folder> source_below, target_below;
  const Folder* source = nullptr;
  const Folder* target = nullptr;
  for (size_t i = 0; i < total; ++i) {
    if (observer.progress) observer.progress(i + 1, total);
    const FicheToExport& entry = plan.fiches[i];
    if (relative == nullptr || *relative != entry.relative_folder) {
      relative = &entry.relative_folder;
      source_below =
          relative->empty() ? nullptr : file_system.OpenFolderBelow(*plan.source, *relative);
      source = relative->empty() ? plan.source.get() : source_below.get();
      target_below.reset();
      target = nullptr;
    }
    bool read = source && file_system.ReadFile(*source, entry.name, bytes) == ReadFailure::kNone;
    std::string out;
    bool replaced = false;
    try {
      if (read) {
        fiche.Decode(bytes, setup.code_page);
        out = kvtml ? KvtmlBytes(fiche, setup.locales, replaced) : TsvBytes(fiche);
      }
    } catch (const std::bad_alloc&) {
      read = false;  // too large for memory, as when it cannot be read
    }
    if (!read) {
      if (observer.fiche_not_opened) observer.fiche_not_opened(entry.path);
      continue;
    }
    if (replaced && observer.characters_replaced) observer.characters_replaced(entry.path);

    if (target == nullptr) {
      if (relative->empty()) {
        target = plan.target.get();
      } else {
        target_below = MakeFoldersBelow(file_system, *plan.target, *relative);
        if (!target_below) throw CannotCreateFolder(PathBelow(plan.target->path(), *relative));
        target = target_below.get();
      }
    }
    const std::string base = entry.name.substr(0, entry.name.size() - 4);  // without ".fic"
    const std::string name = CreateUnderFreeName(file_system, *target, base, ending, out);
    written.push_back(JoinPath(target->path(), name));
    if (observer.file_written) observer.file_written(written.back());
  }
  return written;
}

}  // namespace quillane
