// The in-memory file system keeps the promises of FileSystem that the export
// relies on, as the real one does (posix_file_system_test.cc).
#include "platform/fake_file_system.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(FakeFileSystemTest, MakesAndEntersFoldersWithoutFollowingLinks) {
  FakeFileSystem file_system;
  file_system.AddFile("/out/kept/old.txt", "old");
  file_system.AddFile("/out/file", "");
  file_system.AddFolder("/elsewhere");
  file_system.AddLink("/out/planted", "/elsewhere");
  file_system.AddFolder("/locked");
  file_system.RefuseNewFiles("/locked");
  const auto out = file_system.OpenFolder("/out");
  ASSERT_TRUE(out);

  const auto made = file_system.MakeFolderBelow(*out, "new");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->path(), "/out/new");
  EXPECT_EQ(file_system.CreateNewFile(*made, "a.tsv", "x"), NewFileResult::kWritten);
  EXPECT_EQ(file_system.Contents("/out/new/a.tsv"), "x");
  EXPECT_TRUE(file_system.MakeFolderBelow(*out, "kept"));
  EXPECT_FALSE(file_system.MakeFolderBelow(*out, "planted"));
  EXPECT_FALSE(file_system.MakeFolderBelow(*out, "file"));
  EXPECT_FALSE(file_system.MakeFolderBelow(*file_system.OpenFolder("/locked"), "new"));
  EXPECT_TRUE(file_system.Names("/elsewhere").empty());
}

TEST(FakeFileSystemTest, IdentitiesClimbFromTheRealFolderToTheRoot) {
  FakeFileSystem file_system;
  file_system.AddFolder("/a/b");
  file_system.AddLink("/link-to-b", "/a/b");
  const auto b = file_system.OpenFolder("/a/b");
  const std::vector<FolderId> upward = file_system.IdentitiesUpward(*b);
  ASSERT_EQ(upward.size(), 3u);
  EXPECT_EQ(file_system.IdentitiesUpward(*file_system.OpenFolder("/link-to-b")), upward);
  EXPECT_EQ(upward[1], file_system.IdentitiesUpward(*file_system.OpenFolder("/a"))[0]);
  EXPECT_EQ(upward[2], file_system.IdentitiesUpward(*file_system.OpenFolder("/"))[0]);
}

TEST(FakeFileSystemTest, ReadsIntoAStringOrTheCallersBuffer) {
  FakeFileSystem file_system;
  file_system.AddFile("/f/a.fic", "bytes");
  file_system.AddUnreadableFile("/f/locked.fic");
  const auto folder = file_system.OpenFolder("/f");
  std::string bytes = "old";
  StringReadBuffer buffer(bytes);
  EXPECT_EQ(file_system.ReadFileInto(*folder, "a.fic", buffer), ReadFailure::kNone);
  EXPECT_EQ(bytes, "bytes");
  EXPECT_EQ(file_system.ReadFile(*folder, "locked.fic", bytes), ReadFailure::kCannotOpen);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(file_system.ReadFile(*folder, "a.fic", bytes), ReadFailure::kNone);
  EXPECT_EQ(bytes, "bytes");
}

}  // namespace
}  // namespace quillane
