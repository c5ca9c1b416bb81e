#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "testing/temp_folder.h"
#include "platform/folder_lister.h"

namespace quillane {
namespace {

using testing::UnorderedElementsAre;

TEST(PosixFolderListerTest, ListsVisibleRealFoldersAndFicheFiles) {
  TempFolder folder;
  folder.Write("a.fic", "");
  folder.Write("B.FiC", "");
  folder.Write(".hidden.fic", "");  // a hidden file is read
  folder.Write("x.fic.txt", "");
  folder.Write("name with\nnewline \xFF.fic", "");
  folder.MakeFolder("sub");
  folder.MakeFolder(".git");
  folder.MakeFolder("folder.fic");
  std::filesystem::create_directory_symlink(folder / "sub", folder / "link-to-sub");
  std::filesystem::create_symlink(folder / "a.fic", folder / "link.fic");
  std::filesystem::create_symlink(folder / "gone", folder / "dangling.fic");
  std::filesystem::create_symlink(folder / "sub", folder / "sub-link.fic");
  mkfifo((folder / "pipe.fic").c_str(), 0644);

  PosixFolderLister lister;
  FolderListing listing;
  ASSERT_TRUE(lister.List(folder.path(), listing));
  EXPECT_THAT(listing.sub_folders, UnorderedElementsAre("sub", "folder.fic"));
  EXPECT_THAT(listing.fiches, UnorderedElementsAre("a.fic", "B.FiC", ".hidden.fic", "link.fic",
                                                   "name with\nnewline \xFF.fic"));
}

TEST(PosixFolderListerTest, FoldersThatCannotBeEntered) {
  TempFolder folder;
  const std::string file = folder.Write("f.fic", "");
  PosixFolderLister lister;
  FolderListing listing;
  listing.fiches = {"stale"};
  EXPECT_FALSE(lister.List(folder / "missing", listing));
  EXPECT_TRUE(listing.fiches.empty());
  EXPECT_FALSE(lister.List(file, listing));
  std::string too_long = folder.path();
  while (too_long.size() < PATH_MAX) too_long += "/.";
  EXPECT_FALSE(lister.List(too_long, listing));
}

TEST(PosixFolderListerTest, LoadFailsWithTheOpenErrorForMissingFiche) {
  TempFolder folder;
  PosixFolderLister lister;
  FicheLines lines;
  try {
    lister.Load(folder / "missing.fic", CodePage::Windows1252(), lines);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Impossible d'ouvrir le fichier " + (folder / "missing.fic"));
  }
}

TEST(WorkingFolderTest, IsTheProcessWorkingFolder) {
  EXPECT_EQ(WorkingFolder(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace quillane
