#include "desktop/folder_model.h"

#include <QCollator>
#include <QFile>
#include <algorithm>

#include "desktop/volumes.h"

namespace quillane {

struct FolderTreeModel::Node {
  QString path;
  QString name;
  Node* parent = nullptr;
  int row = 0;
  bool listed = false;
  std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Only folders are listed: no file name is kept.
bool NoFile(std::string_view) { return false; }

}  // namespace

FolderTreeModel::FolderTreeModel(FileSystem& file_system, QObject* parent)
    : QAbstractItemModel(parent), file_system_(file_system) {}

FolderTreeModel::~FolderTreeModel() = default;

void FolderTreeModel::SetTopFolder(const QString& top_folder) {
  beginResetModel();
  top_ = std::make_unique<Node>();
  top_->path = top_folder;
  top_->name = top_folder == "/" ? top_folder : top_folder.section('/', -1);
  endResetModel();
}

FolderTreeModel::Node* FolderTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

const std::vector<std::unique_ptr<FolderTreeModel::Node>>& FolderTreeModel::Children(
    Node& node) const {
  if (node.listed) return node.children;
  node.listed = true;
  FolderListing listing;
  const std::unique_ptr<Folder> folder =
      file_system_.OpenFolder(QFile::encodeName(node.path).toStdString());
  if (!folder || !file_system_.List(*folder, NoFile, listing)) return node.children;
  QStringList names;
  for (const std::string& name : listing.folders) names << QFile::decodeName(name.c_str());
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(true);
  std::sort(names.begin(), names.end(), collator);
  for (const QString& name : names) {
    auto child = std::make_unique<Node>();
    child->path = node.path == "/" ? "/" + name : node.path + "/" + name;
    child->name = name;
    child->parent = &node;
    child->row = static_cast<int>(node.children.size());
    node.children.push_back(std::move(child));
  }
  return node.children;
}

QString FolderTreeModel::Path(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node ? node->path : QString();
}

QModelIndex FolderTreeModel::IndexOf(const QString& path) const {
  if (!top_ || !FolderHolds(top_->path, path)) return {};
  Node* node = top_.get();
  QModelIndex found = createIndex(0, 0, node);
  while (node->path != path) {
    // The next name of `path` below the node's folder.
    const QString rest = path.mid(node->path == "/" ? 1 : node->path.size() + 1);
    const QString name = rest.section('/', 0, 0);
    const auto& children = Children(*node);
    const auto child = std::find_if(children.begin(), children.end(),
                                    [&](const auto& c) { return c->name == name; });
    if (child == children.end()) return {};
    node = child->get();
    found = createIndex(node->row, 0, node);
  }
  return found;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) return top_ && row == 0 ? createIndex(0, 0, top_.get()) : QModelIndex();
  const auto& children = Children(*NodeOf(parent));
  if (row >= static_cast<int>(children.size())) return {};
  return createIndex(row, 0, children[row].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  if (!node || !node->parent) return {};
  return createIndex(node->parent->row, 0, node->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return top_ ? 1 : 0;
  if (parent.column() != 0) return 0;
  return static_cast<int>(Children(*NodeOf(parent)).size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeOf(index);
  if (!node || role != Qt::DisplayRole) return {};
  return node->name;
}

QVariant FolderTreeModel::headerData(int, Qt::Orientation, int) const { return {}; }

}  // namespace quillane
