#include "platform/new_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/new_folder.h"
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

// A pending file shows under no name until placed, is placed whole, leaves
// what has the name alone (so another name can be tried) and leaves nothing
// when dropped.
TEST_P(WriteNewFileTest, APendingFileAppearsWholeUnderAFreeName) {
  folder_.Write("voc.txt", "old");
  folder_.MakeFolder("dir.txt");
  std::unique_ptr<PendingFile> file = StartNewFile(fd_, GetParam());
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Write("one "));
  EXPECT_TRUE(file->Write("two"));
  for (const std::string& entry : Entries(folder_)) {  // a temporary name is hidden
    EXPECT_TRUE(entry.starts_with(".") || entry == "voc.txt" || entry == "dir.txt") << entry;
  }
  EXPECT_EQ(file->Place("voc.txt"), NewFileResult::kTaken);
  EXPECT_EQ(file->Place("dir.txt"), NewFileResult::kTaken);
  EXPECT_EQ(file->Place("voc+.txt"), NewFileResult::kWritten);
  file.reset();
  EXPECT_EQ(folder_.Read("voc.txt"), "old");
  EXPECT_EQ(folder_.Read("voc+.txt"), "one two");
  EXPECT_EQ(Entries(folder_), (std::set<std::string>{"voc.txt", "dir.txt", "voc+.txt"}));

  std::unique_ptr<PendingFile> dropped = StartNewFile(fd_, GetParam());
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(dropped->Write("never named"));
  dropped.reset();
  EXPECT_EQ(Entries(folder_), (std::set<std::string>{"voc.txt", "dir.txt", "voc+.txt"}));
  EXPECT_FALSE(StartNewFile(-1, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, WriteNewFileTest,
                         testing::Values(PlaceMethod::kUnnamed, PlaceMethod::kRenameNoReplace,
                                         PlaceMethod::kLink, PlaceMethod::kExclusive),
                         [](const testing::TestParamInfo<PlaceMethod>& info) {
                           switch (info.param) {
                             case PlaceMethod::kUnnamed:
                               return "Unnamed";
                             case PlaceMethod::kRenameNoReplace:
                               return "RenameNoReplace";
                             case PlaceMethod::kLink:
                               return "Link";
                             case PlaceMethod::kExclusive:
                               return "Exclusive";
                           }
                           return "";
                         });

// A kill at any moment, SIGKILL included, leaves either nothing or the whole
// file: the new file has no name until it is complete.
TEST(WriteNewFileKillTest, AKilledWriterLeavesNoTemporaryName) {
  TempFolder folder;
  const std::string bytes(64 << 20, 'x');
  for (int delay_us : {0, 2000, 20000}) {
    const pid_t child = fork();
    if (child == 0) {
      const int fd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
      for (int i = 0;; ++i) WriteNewFile(fd, "voc" + std::to_string(i) + ".fic", bytes);
    }
    usleep(delay_us);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (const std::string& name : Entries(folder)) {
      EXPECT_TRUE(name.starts_with("voc")) << name;
      EXPECT_EQ(std::filesystem::file_size(folder / name), bytes.size()) << name;
    }
  }
}

// Runs `arm_and_raise` (given the folder's descriptor, it arms a removal and
// raises `signal_number`) in a child process, and expects the signal to end
// it with nothing but keep.fic left in the folder.
void ExpectOnlyKeptAfterSignal(int signal_number, const TempFolder& folder,
                               const std::function<void(int fd)>& arm_and_raise) {
  const pid_t child = fork();
  if (child == 0) {
    signal(signal_number, SIG_DFL);
    arm_and_raise(open(folder.path().c_str(), O_RDONLY | O_DIRECTORY));
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
  EXPECT_EQ(Entries(folder), std::set<std::string>{"keep.fic"}) << signal_number;
}

// On file systems without unnamed files, the temporary name goes with the
// process when one of the usual signals ends it.
TEST(RemoveOnSignalTest, TheFileGoesWhenASignalEndsTheProcess) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    TempFolder folder;
    folder.Write(".quillane-1-0.tmp", "half");
    folder.Write("keep.fic", "kept");
    ExpectOnlyKeptAfterSignal(signal_number, folder, [&](int fd) {
      const RemoveOnSignal guard(fd, ".quillane-1-0.tmp");
      raise(signal_number);
    });
  }
}

// A pending folder and all below it go when a signal ends the process.
TEST(HiddenFolderTest, GoesWithEverythingBelowItWhenASignalEndsTheProcess) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    TempFolder folder;
    folder.Write("keep.fic", "kept");
    ExpectOnlyKeptAfterSignal(signal_number, folder, [&](int fd) {
      const std::unique_ptr<HiddenFolder> hidden = HiddenFolder::Create(fd);
      std::string path = folder / hidden->name();
      for (int depth = 0; depth < 200; ++depth) {
        path += "/d";
        std::filesystem::create_directory(path);
        std::filesystem::create_directory(path + "/empty");
        for (const char* name : {"a.fic", "b.fic"}) std::ofstream(path + "/" + name) << "x";
      }
      raise(signal_number);
    });
  }
}

// A placed folder stays whole; one never placed goes.
TEST(HiddenFolderTest, IsPlacedWithoutReplacingAnythingOrElseRemoved) {
  TempFolder folder;
  folder.Write("taken", "a file");
  std::filesystem::create_directory(folder / "empty");
  const int fd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  {
    const std::unique_ptr<HiddenFolder> hidden = HiddenFolder::Create(fd);
    std::ofstream(folder / hidden->name() + "/a.fic") << "x";
    EXPECT_EQ(hidden->Place("taken"), NewFileResult::kTaken);
    EXPECT_EQ(hidden->Place("empty"), NewFileResult::kTaken);  // even an empty folder
    EXPECT_EQ(hidden->Place("new"), NewFileResult::kWritten);
  }
  { const std::unique_ptr<HiddenFolder> dropped = HiddenFolder::Create(fd); }
  close(fd);
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"empty", "new", "taken"}));
  EXPECT_TRUE(std::filesystem::exists(folder / "new/a.fic"));
}

}  // namespace
}  // namespace quillane
