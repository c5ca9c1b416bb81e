#include "platform/posix_file_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "testing/temp_folder.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using testing::UnorderedElementsAre;

bool IsFic(std::string_view name) { return name.ends_with(".fic") || name.ends_with(".FiC"); }

TEST(PosixFileSystemTest, ListsVisibleRealFoldersAndKeptFiles) {
  TempFolder folder;
  folder.Write("a.fic", "");
  folder.Write("B.FiC", "");
  folder.Write(".hidden.fic", "");  // a hidden file is listed
  folder.Write("x.txt", "");
  folder.Write("name with\nnewline \xFF.fic", "");
  folder.MakeFolder("sub");
  folder.MakeFolder(".git");
  folder.MakeFolder("folder.fic");
  fs::create_directory_symlink(folder / "sub", folder / "link-to-sub");
  fs::create_symlink(folder / "a.fic", folder / "link.fic");
  fs::create_symlink(folder / "gone", folder / "dangling.fic");
  fs::create_symlink(folder / "sub", folder / "sub-link.fic");
  mkfifo((folder / "pipe.fic").c_str(), 0644);

  PosixFileSystem file_system;
  const auto open = file_system.OpenFolder(folder.path());
  ASSERT_TRUE(open);
  FolderListing listing;
  ASSERT_TRUE(file_system.List(*open, IsFic, listing));
  EXPECT_THAT(listing.folders, UnorderedElementsAre("sub", "folder.fic"));
  EXPECT_THAT(listing.files, UnorderedElementsAre("a.fic", "B.FiC", ".hidden.fic", "link.fic",
                                                  "name with\nnewline \xFF.fic"));
}

TEST(PosixFileSystemTest, FoldersThatCannotBeOpened) {
  TempFolder folder;
  const std::string file = folder.Write("f.fic", "");
  PosixFileSystem file_system;
  EXPECT_FALSE(file_system.OpenFolder(folder / "missing"));
  EXPECT_FALSE(file_system.OpenFolder(file));
  std::string too_long = folder.path();
  while (too_long.size() < PATH_MAX) too_long += "/.";
  EXPECT_FALSE(file_system.OpenFolder(too_long));
}

// The root may be reached through a link; nothing below it ever is.
TEST(PosixFileSystemTest, BelowTheRootNoNameMayBeALink) {
  TempFolder tree;
  tree.MakeFolder("r/a/b");
  tree.MakeFolder("outside/c");
  fs::create_directory_symlink(tree / "outside", tree / "r/lnk");
  fs::create_directory_symlink(tree / "r", tree / "root-link");
  PosixFileSystem file_system;
  const auto root = file_system.OpenFolder(tree / "root-link");
  ASSERT_TRUE(root);
  const auto below = file_system.OpenFolderBelow(*root, "a/b");
  ASSERT_TRUE(below);
  EXPECT_EQ(below->path(), tree / "root-link/a/b");
  EXPECT_FALSE(file_system.OpenFolderBelow(*root, "lnk"));
  EXPECT_FALSE(file_system.OpenFolderBelow(*root, "lnk/c"));
  EXPECT_FALSE(file_system.OpenFolderBelow(*root, "missing"));

  // A folder swapped for a link after it was listed is refused, not followed.
  fs::rename(tree / "r/a", tree / "r/a.old");
  fs::create_directory_symlink(tree / "outside", tree / "r/a");
  EXPECT_FALSE(file_system.OpenFolderBelow(*root, "a"));
  EXPECT_FALSE(file_system.OpenFolderBelow(*root, "a/b"));
}

TEST(PosixFileSystemTest, AnOpenFolderStaysTheSameFolder) {
  TempFolder tree;
  tree.Write("a/x.fic", "first");
  tree.Write("outside/x.fic", "outside");
  PosixFileSystem file_system;
  const auto folder = file_system.OpenFolder(tree / "a");
  ASSERT_TRUE(folder);
  fs::rename(tree / "a", tree / "a.old");
  fs::create_directory_symlink(tree / "outside", tree / "a");
  std::string bytes;
  EXPECT_EQ(file_system.ReadFile(*folder, "x.fic", bytes), ReadFailure::kNone);
  EXPECT_EQ(bytes, "first");
}

TEST(PosixFileSystemTest, ReadsFilesThroughTheirFolder) {
  TempFolder folder;
  folder.Write("a.fic", "bytes");
  folder.MakeFolder("dir.fic");
  fs::create_symlink(folder / "a.fic", folder / "link.fic");
  mkfifo((folder / "pipe.fic").c_str(), 0644);
  PosixFileSystem file_system;
  const auto open = file_system.OpenFolder(folder.path());
  std::string bytes;
  EXPECT_EQ(file_system.ReadFile(*open, "link.fic", bytes), ReadFailure::kNone);
  EXPECT_EQ(bytes, "bytes");
  EXPECT_EQ(file_system.ReadFile(*open, "missing.fic", bytes), ReadFailure::kMissing);
  EXPECT_EQ(file_system.ReadFile(*open, "dir.fic", bytes), ReadFailure::kNotRegular);
  EXPECT_EQ(file_system.ReadFile(*open, "pipe.fic", bytes), ReadFailure::kNotRegular);
  EXPECT_EQ(file_system.ReadFile(*open, std::string(PATH_MAX, 'x'), bytes),
            ReadFailure::kCannotOpen);
}

// Memory of exactly the size asked for, so that a write past it is caught
// (under AddressSanitizer); the kept bytes are checked to survive a resize.
class ExactReadBuffer final : public ReadBuffer {
 public:
  char* Resize(size_t kept, size_t size) override {
    EXPECT_LE(kept, size_);
    auto next = std::make_unique<char[]>(size);
    std::copy(data_.get(), data_.get() + std::min(kept, size), next.get());
    data_ = std::move(next);
    size_ = size;
    return data_.get();
  }
  std::string bytes() const { return std::string(data_.get(), size_); }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
};

TEST(PosixFileSystemTest, ReadsIntoTheCallersBuffer) {
  TempFolder folder;
  const std::string big(3 << 20, 'z');
  folder.Write("a.fic", "bytes");
  folder.Write("big.fic", big);
  PosixFileSystem file_system;
  const auto open = file_system.OpenFolder(folder.path());
  ExactReadBuffer buffer;
  EXPECT_EQ(file_system.ReadFileInto(*open, "a.fic", buffer), ReadFailure::kNone);
  EXPECT_EQ(buffer.bytes(), "bytes");
  EXPECT_EQ(file_system.ReadFileInto(*open, "big.fic", buffer), ReadFailure::kNone);
  EXPECT_EQ(buffer.bytes(), big);
  EXPECT_EQ(file_system.ReadFileInto(*open, "missing.fic", buffer), ReadFailure::kMissing);
  EXPECT_EQ(buffer.bytes(), "");
  // A file whose size says 0 is read to its end, the buffer growing as it goes.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(cmdline.size(), 1u);
  EXPECT_EQ(file_system.ReadPathInto("/proc/self/cmdline", buffer), ReadFailure::kNone);
  EXPECT_EQ(buffer.bytes(), cmdline);
}

TEST(PosixFileSystemTest, KindsAndExistingNames) {
  TempFolder folder;
  folder.Write("a.fic", "");
  folder.MakeFolder("dir");
  fs::create_symlink(folder / "gone", folder / "dangling.fic");
  PosixFileSystem file_system;
  EXPECT_EQ(file_system.KindOf(folder / "a.fic"), PathKind::kOther);
  EXPECT_EQ(file_system.KindOf(folder / "dir"), PathKind::kFolder);
  EXPECT_EQ(file_system.KindOf(folder / "dangling.fic"), PathKind::kNothing);
  const auto open = file_system.OpenFolder(folder.path());
  EXPECT_TRUE(file_system.FileExists(*open, "a.fic"));
  EXPECT_TRUE(file_system.FileExists(*open, "dangling.fic"));
  EXPECT_FALSE(file_system.FileExists(*open, "dir"));
  EXPECT_FALSE(file_system.FileExists(*open, "none"));
}

TEST(PosixFileSystemTest, MakesAndEntersFoldersWithoutFollowingLinks) {
  TempFolder tree;
  tree.MakeFolder("out/kept");
  tree.Write("out/kept/old.txt", "old");
  tree.Write("out/file", "");
  tree.MakeFolder("elsewhere");
  fs::create_directory_symlink(tree / "elsewhere", tree / "out/planted");
  PosixFileSystem file_system;
  const auto out = file_system.OpenFolder(tree / "out");
  ASSERT_TRUE(out);

  const auto made = file_system.MakeFolderBelow(*out, "new");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->path(), tree / "out/new");
  EXPECT_TRUE(fs::is_directory(tree / "out/new"));
  EXPECT_EQ(file_system.CreateNewFile(*made, "a.tsv", "x"), NewFileResult::kWritten);
  EXPECT_EQ(tree.Read("out/new/a.tsv"), "x");

  const auto kept = file_system.MakeFolderBelow(*out, "kept");  // already there
  ASSERT_TRUE(kept);
  std::string bytes;
  EXPECT_EQ(file_system.ReadFile(*kept, "old.txt", bytes), ReadFailure::kNone);

  EXPECT_FALSE(file_system.MakeFolderBelow(*out, "planted"));  // a link to a folder
  EXPECT_FALSE(file_system.MakeFolderBelow(*out, "file"));
  EXPECT_TRUE(fs::is_empty(tree / "elsewhere"));
  EXPECT_FALSE(file_system.MakeFolderBelow(*out, std::string(PATH_MAX, 'x')));
}

TEST(PosixFileSystemTest, IdentitiesClimbFromTheOpenFolderToTheRoot) {
  TempFolder tree;
  tree.MakeFolder("a/b");
  fs::create_directory_symlink(tree / "a/b", tree / "link-to-b");
  PosixFileSystem file_system;
  const auto b = file_system.OpenFolder(tree / "a/b");
  const auto through_link = file_system.OpenFolder(tree / "link-to-b");
  const auto a = file_system.OpenFolder(tree / "a");
  const auto root = file_system.OpenFolder("/");
  const std::vector<FolderId> upward = file_system.IdentitiesUpward(*b);
  ASSERT_GE(upward.size(), 3u);
  EXPECT_EQ(file_system.IdentitiesUpward(*through_link), upward);
  EXPECT_EQ(upward[1], file_system.IdentitiesUpward(*a)[0]);
  EXPECT_EQ(upward.back(), file_system.IdentitiesUpward(*root)[0]);
  EXPECT_EQ(file_system.IdentitiesUpward(*root).size(), 1u);
}

// Restores the working folder after a test that moved it.
class WorkingFolderTest : public testing::Test {
 protected:
  void TearDown() override { fs::current_path(saved_); }
  fs::path saved_ = fs::current_path();
};

TEST_F(WorkingFolderTest, IsTheProcessWorkingFolder) {
  EXPECT_EQ(PosixFileSystem().WorkingFolder(), fs::current_path().string());
}

TEST_F(WorkingFolderTest, ARemovedWorkingFolderIsNone) {
  TempFolder tree;
  const std::string gone = tree.MakeFolder("gone");
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  EXPECT_EQ(PosixFileSystem().WorkingFolder(), std::nullopt);
}

}  // namespace
}  // namespace quillane
