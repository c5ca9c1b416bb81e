// The neutral tree that the README's pictures are drawn in: a user's home folder
// in memory (/home/ana), so that no picture shows the folders of the machine
// that drew it, and the check that every path a window shows lies in it.
#ifndef QUILLANE_TESTING_NEUTRAL_TREE_H_
#define QUILLANE_TESTING_NEUTRAL_TREE_H_

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTreeView>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/folder_model.h"
#include "desktop/volumes.h"
#include "platform/fake_file_system.h"

namespace quillane {

inline constexpr char kNeutralHome[] = "/home/ana";

// The volumes of the neutral machine: the root and /home.
inline std::vector<Volume> NeutralVolumes() { return {{"/", ""}, {"/home", "home"}}; }

// A few folders of a user's home, and every file below `source` (a real folder)
// copied into `home`/`below`, hidden ones included.
inline void AddNeutralHome(FakeFileSystem& files, const QString& source, const std::string& below) {
  for (const char* folder : {"Bureau", "Documents", "Images", "Musique", "Téléchargements"}) {
    files.AddFolder(std::string(kNeutralHome) + "/" + folder);
  }
  files.AddFolder(std::string(kNeutralHome) + "/" + below);
  QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    const QByteArray bytes = file.readAll();
    files.AddFile(std::string(kNeutralHome) + "/" + below + "/" +
                      QFile::encodeName(path.mid(source.size() + 1)).toStdString(),
                  bytes.toStdString());
  }
}

// Ends the program when `path`, drawn by a window, lies outside the neutral
// tree: not the root, /home or a path below /home/ana.
inline void CheckNeutral(const QString& path) {
  if (path == "/" || path == "/home" || FolderHolds(kNeutralHome, path)) return;
  qFatal("a drawn path lies outside the neutral tree: %s", qPrintable(path));
}

// Checks every folder that `tree` shows, every volume that `drives` lists, and
// each of `paths`.
inline void CheckNeutral(const QTreeView& tree, const QComboBox& drives,
                         const std::vector<QString>& paths) {
  const auto* model = static_cast<const FolderTreeModel*>(tree.model());
  std::vector<QModelIndex> shown = {model->index(0, 0)};
  while (!shown.empty()) {
    const QModelIndex index = shown.back();
    shown.pop_back();
    if (!index.isValid()) continue;
    CheckNeutral(model->Path(index));
    if (!tree.isExpanded(index)) continue;
    for (int row = 0; row < model->rowCount(index); ++row)
      shown.push_back(model->index(row, 0, index));
  }
  for (int i = 0; i < drives.count(); ++i) CheckNeutral(drives.itemData(i).toString());
  for (const QString& path : paths) CheckNeutral(path);
}

}  // namespace quillane

#endif  // QUILLANE_TESTING_NEUTRAL_TREE_H_
