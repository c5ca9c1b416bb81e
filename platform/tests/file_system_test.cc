// The promises of FileSystem, kept alike by the real file system and by the
// in-memory one that the cores' tests run on: one suite, run on both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

using testing::UnorderedElementsAre;

// A tree in a temporary folder of the real file system.
class PosixTree {
 public:
  std::string Path(const std::string& relative) const {
    return relative.empty() ? temp_.path() : temp_ / relative;
  }
  void AddFile(const std::string& relative, const std::string& bytes) {
    temp_.Write(relative, bytes);
  }
  void AddFolder(const std::string& relative) { temp_.MakeFolder(relative); }
  void AddLink(const std::string& relative, const std::string& target) {
    std::filesystem::create_symlink(Path(target), Path(relative));
  }
  std::string Contents(const std::string& relative) const { return temp_.Read(relative); }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(Path(relative)));
  }
  PosixFileSystem file_system;

 private:
  TempFolder temp_;
};

// The same tree in memory, below "/t".
class FakeTree {
 public:
  std::string Path(const std::string& relative) const {
    return relative.empty() ? "/t" : "/t/" + relative;
  }
  void AddFile(const std::string& relative, const std::string& bytes) {
    file_system.AddFile(Path(relative), bytes);
  }
  void AddFolder(const std::string& relative) { file_system.AddFolder(Path(relative)); }
  void AddLink(const std::string& relative, const std::string& target) {
    file_system.AddLink(Path(relative), Path(target));
  }
  std::string Contents(const std::string& relative) const {
    return file_system.Contents(Path(relative));
  }
  bool Exists(const std::string& relative) const {
    const std::string path = Path(relative);
    const size_t slash = path.rfind('/');
    const std::vector<std::string> names = file_system.Names(path.substr(0, slash));
    return std::find(names.begin(), names.end(), path.substr(slash + 1)) != names.end();
  }
  FakeFileSystem file_system;
};

bool IsFic(std::string_view name) { return name.ends_with(".fic") || name.ends_with(".FiC"); }

template <typename Tree>
class FileSystemTest : public testing::Test {
 protected:
  Tree tree_;
  FileSystem& file_system_ = tree_.file_system;
};

using Trees = testing::Types<PosixTree, FakeTree>;
class TreeNames {
 public:
  template <typename Tree>
  static std::string GetName(int) {
    return std::is_same_v<Tree, PosixTree> ? "Posix" : "Fake";
  }
};
TYPED_TEST_SUITE(FileSystemTest, Trees, TreeNames);

TYPED_TEST(FileSystemTest, ListsVisibleRealFoldersAndKeptFiles) {
  auto& tree = this->tree_;
  tree.AddFile("a.fic", "");
  tree.AddFile("B.FiC", "");
  tree.AddFile(".hidden.fic", "");  // a hidden file is listed
  tree.AddFile("x.txt", "");
  tree.AddFile("name with\nnewline \xFF.fic", "");
  tree.AddFolder("sub");
  tree.AddFolder(".git");
  tree.AddFolder("folder.fic");
  tree.AddLink("link-to-sub", "sub");
  tree.AddLink("link.fic", "a.fic");
  tree.AddLink("dangling.fic", "gone");
  tree.AddLink("sub-link.fic", "sub");
  const auto open = this->file_system_.OpenFolder(tree.Path(""));
  ASSERT_TRUE(open);
  FolderListing listing;
  ASSERT_TRUE(this->file_system_.List(*open, IsFic, listing));
  EXPECT_THAT(listing.folders, UnorderedElementsAre("sub", "folder.fic"));
  EXPECT_THAT(listing.files, UnorderedElementsAre("a.fic", "B.FiC", ".hidden.fic", "link.fic",
                                                  "name with\nnewline \xFF.fic"));
}

// The root may be reached through a link; nothing below it ever is.
TYPED_TEST(FileSystemTest, BelowTheRootNoNameMayBeALink) {
  auto& tree = this->tree_;
  tree.AddFolder("r/a/b");
  tree.AddFolder("outside/c");
  tree.AddLink("r/lnk", "outside");
  tree.AddLink("root-link", "r");
  FileSystem& file_system = this->file_system_;
  const auto root = file_system.OpenFolder(tree.Path("root-link"));
  ASSERT_TRUE(root);
  const auto below = file_system.OpenFolderBelow(*root, "a/b");
  ASSERT_TRUE(below);
  EXPECT_EQ(below->path(), tree.Path("root-link/a/b"));
  EXPECT_FALSE(file_system.OpenFolderBelow(*root, "lnk"));
  EXPECT_FALSE(file_system.OpenFolderBelow(*root, "lnk/c"));
  EXPECT_FALSE(file_system.OpenFolderBelow(*root, "missing"));
  EXPECT_FALSE(file_system.OpenFolder(tree.Path("missing")));
}

TYPED_TEST(FileSystemTest, ReadsFilesThroughTheirFolderOrByPath) {
  auto& tree = this->tree_;
  tree.AddFile("a.fic", "bytes");
  tree.AddFolder("dir.fic");
  tree.AddLink("link.fic", "a.fic");
  FileSystem& file_system = this->file_system_;
  const auto open = file_system.OpenFolder(tree.Path(""));
  std::string bytes = "old";
  StringReadBuffer buffer(bytes);
  EXPECT_EQ(file_system.ReadFileInto(*open, "a.fic", buffer), ReadFailure::kNone);
  EXPECT_EQ(bytes, "bytes");
  EXPECT_EQ(file_system.ReadFile(*open, "link.fic", bytes), ReadFailure::kNone);
  EXPECT_EQ(bytes, "bytes");
  EXPECT_EQ(file_system.ReadFile(*open, "missing.fic", bytes), ReadFailure::kMissing);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(file_system.ReadFile(*open, "dir.fic", bytes), ReadFailure::kNotRegular);
  EXPECT_EQ(file_system.ReadPath(tree.Path("link.fic"), bytes), ReadFailure::kNone);
  EXPECT_EQ(bytes, "bytes");
  EXPECT_EQ(file_system.ReadPath(tree.Path("a.fic"), bytes, 4), ReadFailure::kTooLarge);
  EXPECT_EQ(file_system.ReadPath(tree.Path("dir.fic"), bytes), ReadFailure::kNotRegular);
  EXPECT_EQ(file_system.ReadPath(tree.Path("none"), bytes), ReadFailure::kMissing);
}

TYPED_TEST(FileSystemTest, KindsAndExistingNames) {
  auto& tree = this->tree_;
  tree.AddFile("a.fic", "");
  tree.AddFolder("dir");
  tree.AddLink("dangling.fic", "gone");
  FileSystem& file_system = this->file_system_;
  EXPECT_EQ(file_system.KindOf(tree.Path("a.fic")), PathKind::kOther);
  EXPECT_EQ(file_system.KindOf(tree.Path("dir")), PathKind::kFolder);
  EXPECT_EQ(file_system.KindOf(tree.Path("dangling.fic")), PathKind::kNothing);
  const auto open = file_system.OpenFolder(tree.Path(""));
  EXPECT_TRUE(file_system.FileExists(*open, "a.fic"));
  EXPECT_TRUE(file_system.FileExists(*open, "dangling.fic"));
  EXPECT_FALSE(file_system.FileExists(*open, "dir"));
  EXPECT_FALSE(file_system.FileExists(*open, "none"));
}

TYPED_TEST(FileSystemTest, MakesAndEntersFoldersWithoutFollowingLinks) {
  auto& tree = this->tree_;
  tree.AddFile("out/kept/old.txt", "old");
  tree.AddFile("out/file", "");
  tree.AddFolder("elsewhere");
  tree.AddLink("out/planted", "elsewhere");
  FileSystem& file_system = this->file_system_;
  const auto out = file_system.OpenFolder(tree.Path("out"));
  ASSERT_TRUE(out);

  const auto made = file_system.MakeFolderBelow(*out, "new");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->path(), tree.Path("out/new"));
  EXPECT_EQ(file_system.CreateNewFile(*made, "a.tsv", "x"), NewFileResult::kWritten);
  EXPECT_EQ(file_system.CreateNewFile(*made, "a.tsv", "y"), NewFileResult::kTaken);
  EXPECT_EQ(tree.Contents("out/new/a.tsv"), "x");

  const auto kept = file_system.MakeFolderBelow(*out, "kept");  // already there
  ASSERT_TRUE(kept);
  std::string bytes;
  EXPECT_EQ(file_system.ReadFile(*kept, "old.txt", bytes), ReadFailure::kNone);

  EXPECT_FALSE(file_system.MakeFolderBelow(*out, "planted"));  // a link to a folder
  EXPECT_FALSE(file_system.MakeFolderBelow(*out, "file"));
  EXPECT_FALSE(tree.Exists("elsewhere/new"));
}

TYPED_TEST(FileSystemTest, IdentitiesClimbFromTheOpenFolderToTheRoot) {
  auto& tree = this->tree_;
  tree.AddFolder("a/b");
  tree.AddLink("link-to-b", "a/b");
  FileSystem& file_system = this->file_system_;
  const auto b = file_system.OpenFolder(tree.Path("a/b"));
  const auto through_link = file_system.OpenFolder(tree.Path("link-to-b"));
  const auto a = file_system.OpenFolder(tree.Path("a"));
  const auto root = file_system.OpenFolder("/");
  const std::vector<FolderId> upward = file_system.IdentitiesUpward(*b);
  ASSERT_GE(upward.size(), 3u);
  EXPECT_EQ(file_system.IdentitiesUpward(*through_link), upward);
  EXPECT_EQ(upward[1], file_system.IdentitiesUpward(*a)[0]);
  EXPECT_EQ(upward.back(), file_system.IdentitiesUpward(*root)[0]);
  EXPECT_EQ(file_system.IdentitiesUpward(*root).size(), 1u);
}

}  // namespace
}  // namespace quillane
