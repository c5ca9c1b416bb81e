// The drive selector of both windows: the mounted volumes, by top folder and label.
#ifndef QUILLANE_DESKTOP_DRIVE_SELECTOR_H_
#define QUILLANE_DESKTOP_DRIVE_SELECTOR_H_

#include <QComboBox>
#include <QString>

namespace quillane {

class FolderTree;

// A QComboBox of the volumes of `tree` (FolderTree::Volumes), read when the
// selector is built. It shows the volume of the tree's folder: it starts on it
// and follows the tree's changes without reporting them, so that showing the
// selector never moves the tree.
class DriveSelector : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveSelector(const FolderTree* tree, QWidget* parent = nullptr);

  // The top folder of the selected volume; empty when no volume is listed.
  QString drive() const;

 signals:
  // The user picked another volume than the one shown.
  void changed();

 private:
  void ShowDriveOfTree();

  const FolderTree* tree_;
  int shown_ = -1;  // the index shown before the user's pick
};

}  // namespace quillane

#endif  // QUILLANE_DESKTOP_DRIVE_SELECTOR_H_
