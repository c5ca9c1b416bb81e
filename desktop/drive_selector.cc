#include "desktop/drive_selector.h"

#include "desktop/accessible.h"
#include "desktop/folder_tree.h"

namespace quillane {

DriveSelector::DriveSelector(const FolderTree* tree, QWidget* parent)
    : QComboBox(parent), tree_(tree) {
  // On Linux, Qt gives screen readers the selected volume as a combo box's name;
  // the description says what it is.
  SetAccessible(this, "Volumes / Drives",
                "Volume de l'arbre des dossiers / The folder tree's volume");
  for (const Volume& volume : tree->Volumes()) {
    const QString text =
        volume.label.isEmpty() ? volume.top_folder : volume.top_folder + "  [" + volume.label + "]";
    addItem(text, volume.top_folder);
  }
  ShowDriveOfTree();
  connect(tree, &FolderTree::changed, this, &DriveSelector::ShowDriveOfTree);
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (index == shown_) return;
    shown_ = index;
    emit changed();
  });
}

QString DriveSelector::drive() const { return currentData().toString(); }

void DriveSelector::ShowDriveOfTree() {
  const QString top = tree_->drive().isEmpty()
                          ? TopFolderOf(tree_->current_folder(), tree_->Volumes())
                          : tree_->drive();
  const int index = findData(top);
  if (index >= 0) setCurrentIndex(index);
  shown_ = currentIndex();
}

}  // namespace quillane
