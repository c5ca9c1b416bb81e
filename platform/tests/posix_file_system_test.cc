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

bool IsFic(std::string_view name) { return name.ends_with(".fic") || name.ends_with(".FiC"); }

// A pipe is never listed nor opened: opening it could block or feed endless bytes.
TEST(PosixFileSystemTest, PipesAreNeitherListedNorRead) {
  TempFolder folder;
  mkfifo((folder / "pipe.fic").c_str(), 0644);
  PosixFileSystem file_system;
  const auto open = file_system.OpenFolder(folder.path());
  ASSERT_TRUE(open);
  FolderListing listing;
  ASSERT_TRUE(file_system.List(*open, IsFic, listing));
  EXPECT_TRUE(listing.files.empty());
  std::string bytes;
  EXPECT_EQ(file_system.ReadFile(*open, "pipe.fic", bytes), ReadFailure::kNotRegular);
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

// A folder swapped for a link after it was listed is refused, not followed.
TEST(PosixFileSystemTest, AFolderSwappedForALinkIsNotEntered) {
  TempFolder tree;
  tree.MakeFolder("r/a/b");
  tree.MakeFolder("outside/b");
  PosixFileSystem file_system;
  const auto root = file_system.OpenFolder(tree / "r");
  ASSERT_TRUE(root);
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

TEST(PosixFileSystemTest, PathsPastTheSystemLimitAreNotUsed) {
  TempFolder folder;
  PosixFileSystem file_system;
  const auto open = file_system.OpenFolder(folder.path());
  std::string bytes;
  EXPECT_EQ(file_system.ReadFile(*open, std::string(PATH_MAX, 'x'), bytes),
            ReadFailure::kCannotOpen);
  EXPECT_EQ(file_system.ReadPath(folder / std::string(PATH_MAX, 'x'), bytes),
            ReadFailure::kCannotOpen);
  EXPECT_FALSE(file_system.MakeFolderBelow(*open, std::string(PATH_MAX, 'x')));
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
