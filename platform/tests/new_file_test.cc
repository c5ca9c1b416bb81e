#include "platform/new_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "testing/temp_folder.h"

namespace quillane {
namespace {

std::set<std::string> Entries(const TempFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class WriteNewFileTest : public testing::TestWithParam<PlaceMethod> {
 protected:
  void SetUp() override { fd_ = open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY); }
  void TearDown() override { close(fd_); }

  TempFolder folder_;
  int fd_ = -1;
};

TEST_P(WriteNewFileTest, WritesANewFileAndNothingElse) {
  EXPECT_EQ(WriteNewFile(fd_, "voc.fic", std::string("\xFF\xFE\0a", 4), GetParam()),
            NewFileResult::kWritten);
  EXPECT_EQ(folder_.Read("voc.fic"), std::string("\xFF\xFE\0a", 4));
  EXPECT_EQ(Entries(folder_), std::set<std::string>{"voc.fic"});
}

TEST_P(WriteNewFileTest, NeverReplacesWhatHasTheName) {
  folder_.Write("voc.fic", "old");
  folder_.MakeFolder("dir.fic");
  std::filesystem::create_symlink("missing", folder_ / "link.fic");
  for (const char* name : {"voc.fic", "dir.fic", "link.fic"}) {
    EXPECT_EQ(WriteNewFile(fd_, name, "new", GetParam()), NewFileResult::kTaken) << name;
  }
  EXPECT_EQ(folder_.Read("voc.fic"), "old");
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "dir.fic"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
  EXPECT_EQ(Entries(folder_), (std::set<std::string>{"voc.fic", "dir.fic", "link.fic"}));
}

TEST_P(WriteNewFileTest, FailsCleanlyWhereNothingCanBeCreated) {
  const std::string long_name(300, 'x');
  EXPECT_EQ(WriteNewFile(fd_, long_name, "a", GetParam()), NewFileResult::kFailed);
  EXPECT_EQ(WriteNewFile(fd_, "sub/voc.fic", "a", GetParam()), NewFileResult::kFailed);
  EXPECT_EQ(WriteNewFile(-1, "voc.fic", "a", GetParam()), NewFileResult::kFailed);
  EXPECT_TRUE(Entries(folder_).empty());
}

TEST_P(WriteNewFileTest, FailsInAFolderItMayNotWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  folder_.Write("keep.fic", "old");
  std::filesystem::permissions(
      folder_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(WriteNewFile(fd_, "voc.fic", "a", GetParam()), NewFileResult::kFailed);
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(Entries(folder_), std::set<std::string>{"keep.fic"});
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, WriteNewFileTest,
                         testing::Values(PlaceMethod::kRenameNoReplace, PlaceMethod::kLink,
                                         PlaceMethod::kExclusive),
                         [](const testing::TestParamInfo<PlaceMethod>& info) {
                           switch (info.param) {
                             case PlaceMethod::kRenameNoReplace:
                               return "RenameNoReplace";
                             case PlaceMethod::kLink:
                               return "Link";
                             case PlaceMethod::kExclusive:
                               return "Exclusive";
                           }
                           return "";
                         });

}  // namespace
}  // namespace quillane
