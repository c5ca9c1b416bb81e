// The folders of one volume as an item model, read through a FileSystem (the
// real one, or a fake one in tests and screenshots).
#ifndef QUILLANE_DESKTOP_FOLDER_MODEL_H_
#define QUILLANE_DESKTOP_FOLDER_MODEL_H_

#include <QAbstractItemModel>
#include <QString>
#include <memory>

#include "platform/file_system.h"

namespace quillane {

// One top item, the volume's top folder, and below each folder its sub-folders:
// hidden ones (name beginning with ".") and links left out, as FileSystem::List
// gives them, sorted by name in the user's locale, letter case ignored (and
// numbers by value where the locale's collation has them). A folder's
// sub-folders are read when first asked for and kept until the next
// SetTopFolder; a folder that cannot be listed has none. One column: the
// folder's name ("/" for the root).
class FolderTreeModel : public QAbstractItemModel {
 public:
  // `file_system` must outlive the model.
  FolderTreeModel(FileSystem& file_system, QObject* parent);
  ~FolderTreeModel() override;

  // Starts again on `top_folder` (absolute, no trailing "/" but "/"), nothing read.
  void SetTopFolder(const QString& top_folder);

  // The path of the folder at `index`; empty for an invalid index.
  QString Path(const QModelIndex& index) const;
  // The index of the folder `path` (absolute, in its TreeFolderPath form),
  // reading the folders on the way; invalid when it is not the top folder or
  // one of the folders below it.
  QModelIndex IndexOf(const QString& path) const;
  // True when the folder at `index` has no sub-folder to show.
  bool IsLeaf(const QModelIndex& index) const { return !hasChildren(index); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // None, in every role: the tree shows no header, and Qt still gives screen
  // readers its column header (as invisible), which must not read as "1".
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  struct Node;
  Node* NodeOf(const QModelIndex& index) const;
  // The node's sub-folders, read on the first call.
  const std::vector<std::unique_ptr<Node>>& Children(Node& node) const;

  FileSystem& file_system_;
  std::unique_ptr<Node> top_;  // null before the first top folder
};

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_FOLDER_MODEL_H_
