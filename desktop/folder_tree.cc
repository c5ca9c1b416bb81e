#include "desktop/folder_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include "desktop/svg_icon.h"
#include "platform/path.h"

namespace quillane {

QString TreeFolderPath(const QString& text, const QString& current_folder) {
  return QFile::decodeName(NormalPath(QFile::encodeName(text).toStdString(),
                                      QFile::encodeName(current_folder).toStdString())
                               .c_str());
}

// The file-system model cut down to one volume: of the top folder's parent only
// the top folder itself is shown (its parents stay, unseen, above the view's root). It also tells
// leaf folders (no sub-folder to show) from the others, so that a leaf gets neither an arrow nor a
// closed folder.
class FolderTreeModel : public QSortFilterProxyModel {
 public:
  explicit FolderTreeModel(QFileSystemModel* files, QObject* parent)
      : QSortFilterProxyModel(parent), files_(files) {
    setSourceModel(files);
  }

  void SetTopFolder(const QString& top_folder) {
    top_folder_ = top_folder;
    leaves_.clear();
    invalidateFilter();
  }

  QString Path(const QModelIndex& index) const { return files_->filePath(mapToSource(index)); }

  bool IsLeaf(const QModelIndex& index) const {
    const QString path = Path(index);
    auto known = leaves_.constFind(path);
    if (known != leaves_.constEnd()) return *known;
    const bool leaf = !QDirIterator(path, QDir::Dirs | QDir::NoDotAndDotDot).hasNext();
    leaves_.insert(path, leaf);
    return leaf;
  }

  bool hasChildren(const QModelIndex& parent) const override {
    return parent.isValid() ? !IsLeaf(parent) : QSortFilterProxyModel::hasChildren(parent);
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& source_parent) const override {
    const QString path = files_->filePath(files_->index(row, 0, source_parent));
    // The top folder's parents (the view's root is one of them), the top folder,
    // and below it every folder the file-system model shows.
    return FolderHolds(path, top_folder_) || FolderHolds(top_folder_, path);
  }

 private:
  QFileSystemModel* files_;
  QString top_folder_;
  mutable QHash<QString, bool> leaves_;
};

namespace {

// Draws each folder with its picture: open when expanded, leaf, or closed; rows
// 13 pixels high.
class FolderPictures : public QStyledItemDelegate {
 public:
  FolderPictures(const FolderTree* tree, const FolderTreeModel* model)
      : QStyledItemDelegate(const_cast<FolderTree*>(tree)), tree_(tree), model_(model) {
    const QSize size(14, 14);
    closed_ = SvgIcon(":/quillane/icons/folder-closed.svg", {size});
    open_ = SvgIcon(":/quillane/icons/folder-open.svg", {size});
    leaf_ = SvgIcon(":/quillane/icons/folder-leaf.svg", {size});
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 13);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(14, 14);
    option->icon = tree_->isExpanded(index) ? open_ : model_->IsLeaf(index) ? leaf_ : closed_;
  }

 private:
  const FolderTree* tree_;
  const FolderTreeModel* model_;
  QIcon closed_, open_, leaf_;
};

}  // namespace

FolderTree::FolderTree(const QString& working_folder, VolumeSource volumes, QWidget* parent)
    : QTreeView(parent),
      volumes_(std::move(volumes)),
      current_folder_(working_folder),
      files_(new QFileSystemModel(this)),
      model_(new FolderTreeModel(files_, this)) {
  files_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);  // no QDir::Hidden: hidden ones left out
  files_->setReadOnly(true);
  setModel(model_);
  setItemDelegate(new FolderPictures(this, model_));
  setHeaderHidden(true);
  for (int column = 1; column < files_->columnCount(); ++column) hideColumn(column);
  setUniformRowHeights(true);
  setIconSize(QSize(14, 14));
  setIndentation(14);
  setEditTriggers(NoEditTriggers);
  connect(this, &QTreeView::clicked, this, &FolderTree::TakeItem);
  // The model reads folders later: once the folder's parents are read, show it.
  connect(files_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    if (FolderHolds(loaded, folder_)) ShowFolder();
  });
}

FolderTree::~FolderTree() = default;

void FolderTree::SetFolder(const QString& text) {
  if (text.isEmpty()) return;
  const QString path = TreeFolderPath(text, current_folder_);
  if (path.isEmpty() || path == folder_) return;
  TakeFolder(path);
}

void FolderTree::SetDrive(const QString& top_folder) {
  if (top_folder.isEmpty() || top_folder == drive_) return;
  const QFileInfo top(top_folder);
  const QString folder = top.isDir() && top.isExecutable() ? top_folder : current_folder_;
  if (!folder.isEmpty()) TakeFolder(folder);
}

void FolderTree::TakeFolder(const QString& path) {
  folder_ = path;
  if (QFileInfo(path).isDir()) current_folder_ = path;
  const QString drive = TopFolderOf(path, volumes_());
  if (drive != drive_) {
    drive_ = drive;
    Rebuild();
  }
  ShowFolder();
  emit changed();
}

void FolderTree::Rebuild() {
  files_->setRootPath(drive_);
  model_->SetTopFolder(drive_);
  const QString parent = QFileInfo(drive_).path();  // "/" for "/home"; "/" for "/" too
  setRootIndex(drive_ == "/" ? QModelIndex() : model_->mapFromSource(files_->index(parent)));
  collapseAll();
}

void FolderTree::ShowFolder() {
  const QModelIndex index = model_->mapFromSource(files_->index(folder_));
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
    expand(parent);
  }
  setCurrentIndex(index);
  if (index.isValid()) scrollTo(index, PositionAtCenter);
}

void FolderTree::TakeItem(const QModelIndex& index) {
  if (index.isValid()) SetFolder(model_->Path(index));
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
  const QPersistentModelIndex before = currentIndex();
  QTreeView::keyPressEvent(event);
  if (currentIndex() != before) TakeItem(currentIndex());
}

}  // namespace quillane
