#include "desktop/folder_tree.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "desktop/drive_selector.h"
#include "desktop/folder_model.h"
#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"
#include "testing/qt_print.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

TEST(TreeFolderPathTest, MakesAbsoluteAndDropsTheTrailingSlashKeepingCase) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"f", "/home/ana/f"},
      {"/", "/"},
      {"/Fiches/", "/Fiches"},
      {"//Fiches//Anglais", "/Fiches/Anglais"},
      {"../bob/./x", "/home/bob/x"},
      {"/home/ANA", "/home/ANA"},
      {"/a/b/..", "/a"},
      {"..", "/home"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TreeFolderPath(c.text, "/home/ana"), c.expected) << c.text;
  }
}

TEST(TopFolderOfTest, TakesTheLongestMountPointHoldingThePath) {
  const std::vector<Volume> volumes = {{"/", ""}, {"/home", "data"}, {"/home/ana/usb", "USB"}};
  EXPECT_EQ(TopFolderOf("/home/ana", volumes), "/home");
  EXPECT_EQ(TopFolderOf("/home", volumes), "/home");
  EXPECT_EQ(TopFolderOf("/homework", volumes), "/");
  EXPECT_EQ(TopFolderOf("/home/ana/usb/x", volumes), "/home/ana/usb");
  EXPECT_EQ(TopFolderOf("/etc", {}), "/");
}

// The model reads through the file system it is given: here one in memory.
TEST(FolderTreeModelTest, ShowsTheTopFolderAndItsSortedVisibleSubFolders) {
  FakeFileSystem files;
  for (const char* folder : {"/home/ana/Fiches/anglais", "/home/ana/Fiches/Espagnol",
                             "/home/ana/Fiches/Allemand", "/home/ana/Fiches/.cache", "/home/bob"}) {
    files.AddFolder(folder);
  }
  files.AddFile("/home/ana/Fiches/animaux.fic", "");
  FolderTreeModel model(files, nullptr);
  model.SetTopFolder("/home");
  ASSERT_EQ(model.rowCount(), 1);
  const QModelIndex top = model.index(0, 0);
  EXPECT_EQ(top.data().toString(), "home");
  EXPECT_EQ(model.columnCount(top), 1);

  const QModelIndex fiches = model.IndexOf("/home/ana/Fiches");
  ASSERT_TRUE(fiches.isValid());
  EXPECT_EQ(model.Path(fiches), "/home/ana/Fiches");
  EXPECT_EQ(model.parent(fiches), model.IndexOf("/home/ana"));
  QStringList names;
  for (int row = 0; row < model.rowCount(fiches); ++row) {
    names << model.index(row, 0, fiches).data().toString();
  }
  EXPECT_EQ(names, QStringList({"Allemand", "anglais", "Espagnol"}));
  EXPECT_TRUE(model.IsLeaf(model.IndexOf("/home/bob")));
  EXPECT_FALSE(model.IndexOf("/home/ana/Fiches/.cache").isValid());
  EXPECT_FALSE(model.IndexOf("/etc").isValid());
}

// A tree over a temporary folder, which stands as a second volume beside "/".
class FolderTreeTest : public testing::Test {
 protected:
  FolderTreeTest()
      : volume_(temp_.MakeFolder("volume")),
        tree_(file_system_, QString::fromStdString(temp_.path()), [this] { return Volumes(); }),
        changes_(&tree_, &FolderTree::changed) {
    temp_.MakeFolder("Fiches/anglais");
    temp_.MakeFolder("Fiches/.cache");
    temp_.MakeFolder("volume/allemand");
  }

  std::vector<Volume> Volumes() const { return {{"/", ""}, {Q(volume_), "USB"}}; }
  static QString Q(const std::string& text) { return QString::fromStdString(text); }
  QString Path(const char* name) const { return Q(temp_ / name); }

  TempFolder temp_;
  std::string volume_;
  PosixFileSystem file_system_;
  FolderTree tree_;
  QSignalSpy changes_;
};

TEST_F(FolderTreeTest, TakesATextOnceAndReportsOnlyChanges) {
  tree_.SetFolder("");
  EXPECT_EQ(changes_.count(), 0);
  EXPECT_TRUE(tree_.folder().isEmpty());

  tree_.SetFolder("Fiches");  // relative: completed against the working folder
  EXPECT_EQ(tree_.folder(), Path("Fiches"));
  EXPECT_EQ(tree_.drive(), "/");
  EXPECT_EQ(changes_.count(), 1);

  tree_.SetFolder(Path("Fiches") + "/");  // the same folder
  tree_.SetFolder(Path("Fiches"));
  EXPECT_EQ(changes_.count(), 1);

  tree_.SetFolder(Path("FICHES"));  // another folder on a case-sensitive disk
  EXPECT_EQ(tree_.folder(), Path("FICHES"));
  EXPECT_EQ(changes_.count(), 2);
}

TEST_F(FolderTreeTest, AcceptsAMissingFolderButCompletesAgainstTheLastRealOne) {
  tree_.SetFolder(Path("Fiches"));
  EXPECT_EQ(tree_.current_folder(), Path("Fiches"));
  tree_.SetFolder(Path("Fiches/nulle-part"));
  EXPECT_EQ(tree_.folder(), Path("Fiches/nulle-part"));
  EXPECT_EQ(tree_.current_folder(), Path("Fiches"));
  tree_.SetFolder("anglais");
  EXPECT_EQ(tree_.folder(), Path("Fiches/anglais"));
  EXPECT_EQ(changes_.count(), 3);
}

TEST_F(FolderTreeTest, TakesAFolderOnAnotherVolumeDirectly) {
  tree_.SetFolder(Path("Fiches"));
  tree_.SetFolder(Path("volume/allemand"));
  EXPECT_EQ(tree_.folder(), Path("volume/allemand"));
  EXPECT_EQ(tree_.drive(), Q(volume_));
  EXPECT_EQ(changes_.count(), 2);
}

TEST_F(FolderTreeTest, SetDriveMovesToAnotherVolumesTopFolderOnly) {
  tree_.SetFolder(Path("volume/allemand"));
  tree_.SetDrive(Q(volume_));  // the tree's own volume
  EXPECT_EQ(tree_.folder(), Path("volume/allemand"));
  tree_.SetDrive("/");
  EXPECT_EQ(tree_.folder(), "/");
  EXPECT_EQ(tree_.drive(), "/");
  EXPECT_EQ(tree_.current_folder(), "/");
  EXPECT_EQ(changes_.count(), 2);
}

TEST_F(FolderTreeTest, ADriveThatCannotBeEnteredGivesTheCurrentFolder) {
  tree_.SetFolder(Path("Fiches"));
  tree_.SetFolder(Path("volume/nulle-part"));
  tree_.SetDrive("/nulle-part");
  EXPECT_EQ(tree_.folder(), Path("Fiches"));
  EXPECT_EQ(tree_.drive(), "/");
  EXPECT_EQ(changes_.count(), 3);
}

TEST_F(FolderTreeTest, ShowsTheVolumeWithoutHiddenFoldersAndTakesAClickedFolder) {
  tree_.resize(400, 300);
  tree_.show();
  tree_.SetFolder(Path("volume"));
  // The top folder is the one top item; its sub-folders are read when asked for.
  const QAbstractItemModel* model = tree_.model();
  const QPersistentModelIndex top = model->index(0, 0, tree_.rootIndex());
  EXPECT_EQ(model->rowCount(tree_.rootIndex()), 1);
  EXPECT_EQ(top.data().toString(), QFileInfo(Q(volume_)).fileName());
  EXPECT_EQ(model->rowCount(top), 1);
  tree_.SetFolder(Path("Fiches"));
  tree_.SetFolder(Path("volume"));  // back on the volume: a rebuilt tree

  const QPersistentModelIndex volume_index = model->index(0, 0, tree_.rootIndex());
  ASSERT_EQ(model->rowCount(volume_index), 1);
  const QPersistentModelIndex allemand = model->index(0, 0, volume_index);
  EXPECT_EQ(allemand.data().toString(), "allemand");
  tree_.scrollTo(allemand);
  QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, tree_.visualRect(allemand).center());
  EXPECT_EQ(tree_.folder(), Path("volume/allemand"));
  EXPECT_EQ(changes_.count(), 4);
}

// Screen readers get the folders, each by its name; the column header that Qt
// gives them although the tree shows none is invisible and has no name (not
// "1"), seen from the tree and from each folder.
TEST_F(FolderTreeTest, ScreenReadersGetNoColumnHeaderName) {
  tree_.resize(400, 300);
  tree_.show();
  tree_.SetFolder(Path("volume/allemand"));
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&tree_);
  ASSERT_NE(tree, nullptr);
  QStringList folders;
  std::vector<QAccessibleInterface*> headers;
  for (int i = 0; i < tree->childCount(); ++i) {
    QAccessibleInterface* child = tree->child(i);
    ASSERT_NE(child, nullptr);
    if (child->role() == QAccessible::ColumnHeader) {
      headers.push_back(child);
      continue;
    }
    folders << child->text(QAccessible::Name);
    ASSERT_NE(child->tableCellInterface(), nullptr);
    for (QAccessibleInterface* header : child->tableCellInterface()->columnHeaderCells()) {
      headers.push_back(header);
    }
  }
  EXPECT_EQ(folders, QStringList({"volume", "allemand"}));
  for (QAccessibleInterface* header : headers) {
    EXPECT_EQ(header->text(QAccessible::Name), "");
    EXPECT_TRUE(header->state().invisible);
  }
}

TEST_F(FolderTreeTest, LeavesOutHiddenFolders) {
  tree_.show();
  tree_.SetFolder(Path("Fiches"));
  ASSERT_TRUE(tree_.currentIndex().isValid());  // the folder is shown at once
  const QPersistentModelIndex fiches = tree_.currentIndex();
  EXPECT_EQ(fiches.data().toString(), "Fiches");
  tree_.expand(fiches);
  ASSERT_EQ(tree_.model()->rowCount(fiches), 1);
  EXPECT_EQ(tree_.model()->index(0, 0, fiches).data().toString(), "anglais");
}

TEST_F(FolderTreeTest, DriveSelectorShowsTheTreesVolumeAndReportsOnlyTheUsersPick) {
  tree_.SetFolder(Path("volume/allemand"));
  DriveSelector selector(&tree_);
  QSignalSpy picks(&selector, &DriveSelector::changed);
  ASSERT_EQ(selector.count(), 2);
  EXPECT_EQ(selector.drive(), Q(volume_));
  EXPECT_EQ(selector.itemText(1), Q(volume_) + "  [USB]");

  tree_.SetFolder(Path("Fiches"));  // followed, not reported
  EXPECT_EQ(selector.drive(), "/");
  EXPECT_EQ(picks.count(), 0);

  QTest::keyClick(&selector, Qt::Key_Down);  // the user picks the next volume
  EXPECT_EQ(selector.drive(), Q(volume_));
  EXPECT_EQ(picks.count(), 1);
}

}  // namespace
}  // namespace quillane
