// What the in-memory file system adds for tests; what it shares with the real
// one is tested on both in file_system_test.cc.
#include "platform/fake_file_system.h"

#include <gtest/gtest.h>

#include "testing/error_of.h"

namespace quillane {
namespace {

TEST(FakeFileSystemTest, FoldersThatRefuseNewFilesAndFilesThatCannotBeRead) {
  FakeFileSystem file_system;
  file_system.AddFolder("/locked");
  file_system.RefuseNewFiles("/locked");
  file_system.AddUnreadableFile("/f/locked.fic");
  const auto locked = file_system.OpenFolder("/locked");
  EXPECT_FALSE(file_system.MakeFolderBelow(*locked, "new"));
  EXPECT_EQ(file_system.CreateNewFile(*locked, "a.tsv", "x"), NewFileResult::kFailed);
  std::string bytes;
  EXPECT_EQ(file_system.ReadFile(*file_system.OpenFolder("/f"), "locked.fic", bytes),
            ReadFailure::kCannotOpen);
}

// Open folders and reads take handles; one past the limit fails as the real
// one does when it runs out of descriptors.
TEST(FakeFileSystemTest, HandlesBeyondTheLimitAreTooManyOpenFiles) {
  FakeFileSystem file_system;
  file_system.AddFile("/a/b/c.fic", "c");
  file_system.LimitHandles(2);
  EXPECT_EQ(file_system.HandlesLeft(), 2u);
  const auto a = file_system.OpenFolder("/a");
  auto b = file_system.OpenFolderBelow(*a, "b");
  EXPECT_EQ(file_system.HandlesLeft(), 0u);
  std::string bytes;
  EXPECT_EQ(ErrorOf([&] { file_system.ReadFile(*b, "c.fic", bytes); }),
            "Trop de fichiers ouverts / Too many open files");
  EXPECT_EQ(ErrorOf([&] { file_system.OpenFolder("/"); }),
            "Trop de fichiers ouverts / Too many open files");
  b.reset();
  EXPECT_EQ(file_system.HandlesLeft(), 1u);
  EXPECT_EQ(file_system.ReadFile(*a, "b/c.fic", bytes), ReadFailure::kNone);
  EXPECT_EQ(file_system.MostHandlesOpen(), 2u);
}

}  // namespace
}  // namespace quillane
