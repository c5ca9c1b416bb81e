// The folder tree of both windows: the folders of one volume, rooted at its top
// folder, with a current folder that a field, a drive selector or a click sets.
#ifndef QUILLANE_DESKTOP_FOLDER_TREE_H_
#define QUILLANE_DESKTOP_FOLDER_TREE_H_

#include <QString>
#include <QTreeView>

#include "desktop/volumes.h"
#include "platform/file_system.h"

namespace quillane {

class FolderTreeModel;

// The tree's form of a folder text: its NormalPath against `current_folder`
// (empty when the text is relative and there is no current folder).
QString TreeFolderPath(const QString& text, const QString& current_folder);

// A QTreeView over a FolderTreeModel of one volume: its top folder as the one top
// item and the folders below it (hidden ones left out), with our closed / open /
// leaf folder pictures. Screen readers get one column, the folder's name, under
// a header without a name.
//
// The folder, the drive and the current folder are plain values kept here; the
// view shows the folder, reading the folders on the way to it.
class FolderTree : public QTreeView {
  Q_OBJECT

 public:
  // The folders are read through `file_system`, which must outlive the tree.
  // `working_folder` is the first current folder (the program's start folder;
  // empty when it has none); the tree holds no folder until the first SetFolder
  // or SetDrive.
  FolderTree(FileSystem& file_system, const QString& working_folder,
             VolumeSource volumes = MountedVolumes, QWidget* parent = nullptr);
  ~FolderTree() override;

  // The tree's folder: absolute, without a trailing "/" except "/"; may name a
  // folder that does not exist.
  const QString& folder() const { return folder_; }
  // An empty text, or an empty TreeFolderPath form, does nothing. Otherwise the
  // text in its TreeFolderPath form
  // becomes the folder, whether it exists or not, unless it equals the folder
  // (exact comparison: letter case counts), which does nothing. A folder on
  // another volume is taken as it is, the tree rebuilt on that volume. Emits
  // changed() when the folder changed.
  void SetFolder(const QString& text);

  // The top folder of the tree's volume; empty before the first folder.
  const QString& drive() const { return drive_; }
  // Another volume's top folder becomes the folder (the current folder instead when
  // the top folder cannot be entered), the tree is rebuilt on it and changed() is
  // emitted; the tree's own drive (or an empty text) does nothing.
  void SetDrive(const QString& top_folder);

  // The folder that completes a relative text: the working folder at first, then
  // each folder that the tree takes and that exists. Searches never move it.
  const QString& current_folder() const { return current_folder_; }

  // The volumes the tree knows (the drive selector lists the same).
  std::vector<Volume> Volumes() const { return volumes_(); }

 signals:
  // The folder changed (by SetFolder, SetDrive, a click on a folder or the keys).
  void changed();

 protected:
  // A folder made current with the keys becomes the tree's folder.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TakeFolder(const QString& path);
  void TakeItem(const QModelIndex& index);
  void Rebuild();
  void ShowFolder();

  FileSystem& file_system_;
  VolumeSource volumes_;
  QString folder_;
  QString drive_;
  QString current_folder_;
  FolderTreeModel* model_;
};

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_FOLDER_TREE_H_
