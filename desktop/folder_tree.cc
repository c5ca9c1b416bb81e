#include "desktop/folder_tree.h"

#include <QFile>
#include <QStyledItemDelegate>

#include "desktop/accessible.h"
#include "desktop/folder_model.h"
#include "desktop/svg_icon.h"
#include "platform/path.h"

namespace quillane {

QString TreeFolderPath(const QString& text, const QString& current_folder) {
  return QFile::decodeName(NormalPath(QFile::encodeName(text).toStdString(),
                                      QFile::encodeName(current_folder).toStdString())
                               .c_str());
}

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

FolderTree::FolderTree(FileSystem& file_system, const QString& working_folder, VolumeSource volumes,
                       QWidget* parent)
    : QTreeView(parent),
      file_system_(file_system),
      volumes_(std::move(volumes)),
      current_folder_(working_folder),
      model_(new FolderTreeModel(file_system, this)) {
  setModel(model_);
  setItemDelegate(new FolderPictures(this, model_));
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setIconSize(QSize(14, 14));
  setIndentation(14);
  setEditTriggers(NoEditTriggers);
  SetAccessible(this, "Dossiers / Folders");
  connect(this, &QTreeView::clicked, this, &FolderTree::TakeItem);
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
  const bool entered =
      file_system_.OpenFolder(QFile::encodeName(top_folder).toStdString()) != nullptr;
  const QString folder = entered ? top_folder : current_folder_;
  if (!folder.isEmpty()) TakeFolder(folder);
}

void FolderTree::TakeFolder(const QString& path) {
  folder_ = path;
  if (file_system_.KindOf(QFile::encodeName(path).toStdString()) == PathKind::kFolder) {
    current_folder_ = path;
  }
  const QString drive = TopFolderOf(path, volumes_());
  if (drive != drive_) {
    drive_ = drive;
    Rebuild();
  }
  ShowFolder();
  emit changed();
}

void FolderTree::Rebuild() { model_->SetTopFolder(drive_); }

void FolderTree::ShowFolder() {
  const QModelIndex index = model_->IndexOf(folder_);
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
