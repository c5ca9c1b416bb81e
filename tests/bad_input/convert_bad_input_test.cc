// The conversion core against bad input on a real disk. Each test says what the
// user gets (the error that ends the run, or the fiches written) and checks that
// nothing else on disk changed: no KVTML file or existing fiche touched, no
// temporary file left.
//
// Rows covered elsewhere:
//  - a KVTML file removed after the listing:
//    convert/tests/kvtml_folder_test.cc AKvtmlFileGoneSinceTheListingEndsTheRun;
//  - a folder with the fiche's name, and a fiche name taken by a dangling link:
//    AFolderWithTheFicheNameEndsTheRun, ANameTakenByALinkCountsAsAFile (same file);
//  - a fiche name taken between the test and the write, for each way of placing
//    the file: convert/tests/new_file_test.cc NeverReplacesWhatHasTheName; the
//    run's side of it is NameTakenWhileTheFicheIsWrittenAside below.
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "convert/kvtml_folder.h"
#include "platform/error.h"
#include "platform/posix_file_system.h"
#include "testing/anki_package_builder.h"
#include "testing/kvtml_bytes.h"
#include "testing/resource_limits.h"
#include "testing/temp_folder.h"
#include "tests/bad_input/tree_state.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Lines = std::vector<std::u16string>;

const std::string kKvtml = OldKvtmlBytes("Voc", {{"chat", "cat"}});
const Lines kFiche = {u"Voc", u"chat", u"cat"};

// A KVTML file whose fiche (two bytes a character) holds about 2 * `bytes`.
std::string BigKvtml(size_t bytes) {
  std::string kvtml = "<kvtml title=\"Big\">\n<e>\n";
  while (kvtml.size() < bytes) kvtml += "<o>" + std::string(100, 'o') + "</o>\n";
  return kvtml + "</kvtml>\n";
}

ConvertSetup TestSetup() {
  static PosixFileSystem file_system;
  const CodePage& page = CodePage::Windows1252();
  return {file_system, page, AccentTable::For(page), Collation(), "/"};
}

struct ConvertRun {
  std::string error;  // empty when the run ended normally
  Names written;      // as the observer saw them
  size_t last_done = 0;
};

// Converts `folder`; `on_progress(k)` runs as the gauge shows k: 0 once the
// names are listed, before any file is read, then k as file k (1..N) is about
// to be written.
ConvertRun Convert(const std::string& folder, const std::function<void(size_t)>& on_progress = {}) {
  ConvertRun run;
  ConvertObserver observer{[&](size_t done, size_t) {
                             run.last_done = done;
                             if (on_progress) on_progress(done);
                           },
                           [&](const std::string& path) { run.written.push_back(path); },
                           {}};
  std::string last_folder = "/";
  try {
    ConvertKvtmlFolder(folder, TestSetup(), last_folder, observer);
  } catch (const Error& error) {
    run.error = error.what();
  }
  return run;
}

// Entries named *.kvtml that are no regular file are not listed and end nothing;
// a listed file that cannot be read (a link to /proc/self/mem gives EIO), or that
// becomes a folder, a pipe or such a link after the listing, ends the run with
// the open error naming it. The fiches before it stay; nothing else changes.
TEST(ConvertBadInput, UnreadableKvtmlFileEndsTheRunWithTheOpenError) {
  const std::vector<FileChange> changes = UnreadableReplacements();
  for (const auto& [change, apply] : changes) {
    TempFolder folder;
    for (const char* name : {"a.kvtml", "b.kvtml", "c.kvtml"}) folder.Write(name, kKvtml);
    fs::create_symlink("missing", folder / "dangling.kvtml");
    fs::create_symlink("loop.kvtml", folder / "loop.kvtml");
    ASSERT_EQ(mkfifo((folder / "pipe.kvtml").c_str(), 0644), 0);
    folder.MakeFolder("dir.kvtml");
    TreeState before = StateOf(folder.path());
    const ConvertRun run = Convert(folder.path(), [&](size_t k) {
      if (k == 0) apply(folder / "b.kvtml");
    });
    EXPECT_EQ(run.error, "Impossible d'ouvrir le fichier " + (folder / "b.kvtml")) << change;
    EXPECT_EQ(run.written, Names{folder / "a.fic"}) << change;
    EXPECT_EQ(run.last_done, 2u);
    EXPECT_EQ(LinesOf(folder / "a.fic"), kFiche);
    TreeState after = WithoutAdded(StateOf(folder.path()), {"a.fic"});
    after.erase("b.kvtml");
    before.erase("b.kvtml");
    EXPECT_EQ(after, before) << change;
  }
}

// A folder that cannot be listed (gone, a dangling link, a link loop) is no
// failure: the run converts nothing and writes nothing.
TEST(ConvertBadInput, FolderThatCannotBeListedConvertsNothing) {
  TempFolder tree;
  tree.Write("real/a.kvtml", kKvtml);
  fs::create_directory_symlink(tree / "missing", tree / "dangling");
  fs::create_directory_symlink("loop", tree / "loop");
  const TreeState before = StateOf(tree.path());
  for (const char* name : {"missing", "dangling", "loop"}) {
    std::string last_folder = tree / name;  // what a front end kept from before
    const ConvertReport report = ConvertKvtmlFolder(tree / name, TestSetup(), last_folder);
    EXPECT_TRUE(report.fiches.empty()) << name;
    EXPECT_EQ(last_folder, tree / name);
  }
  EXPECT_EQ(StateOf(tree.path()), before);
}

// The folder moved away in the middle of a run: the run goes on in the folder
// that it listed, wherever that now is, so every KVTML file gets its fiche
// beside it; nothing is written under the old name.
TEST(ConvertBadInput, FolderMovedMidRunIsConvertedWhereItWent) {
  TempFolder tree;
  const std::string folder = tree.MakeFolder("voc");
  for (const char* name : {"voc/a.kvtml", "voc/b.kvtml"}) tree.Write(name, kKvtml);
  const ConvertRun run = Convert(folder, [&](size_t k) {
    if (k == 2) fs::rename(folder, tree / "moved");
  });
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.written, (Names{folder + "/a.fic", folder + "/b.fic"}));
  EXPECT_FALSE(fs::exists(folder));
  const TreeState moved = StateOf(tree / "moved");
  EXPECT_EQ(moved.size(), 4u);
  EXPECT_EQ(moved.at("b.kvtml").bytes, kKvtml);
  EXPECT_EQ(LinesOf(tree / "moved/a.fic"), kFiche);
  EXPECT_EQ(LinesOf(tree / "moved/b.fic"), kFiche);
}

// Whatever has the fiche's name, short of a folder, counts as taken: the fiche
// goes under the next free name and the thing is never opened or followed.
TEST(ConvertBadInput, FicheNameTakenByAPipeOrALinkGetsTheNextName) {
  TempFolder folder;
  folder.Write("a.kvtml", kKvtml);
  folder.Write("b.kvtml", kKvtml);
  folder.Write("c.kvtml", kKvtml);
  folder.MakeFolder("sub");
  ASSERT_EQ(mkfifo((folder / "a.fic").c_str(), 0644), 0);
  fs::create_symlink("b.fic", folder / "b.fic");
  fs::create_directory_symlink("sub", folder / "c.fic");
  const TreeState before = StateOf(folder.path());
  const ConvertRun run = Convert(folder.path());
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.written, (Names{folder / "a+.fic", folder / "b+.fic", folder / "c+.fic"}));
  EXPECT_EQ(WithoutAdded(StateOf(folder.path()), {"a+.fic", "b+.fic", "c+.fic"}), before);
}

// An Anki package's folder name taken by a pipe, a link to a folder or a
// dangling link: the next free name; nothing there is opened, followed or
// replaced. A package that cannot be read then ends the run and leaves nothing.
TEST(ConvertBadInput, AnkiPackageFolderNameTakenGetsTheNextNameAndABadPackageLeavesNothing) {
  TempFolder folder;
  const TestCollection deck = {{{1, "Default"}}, {{1, {"chat", "cat"}, {{1}}}}};
  folder.Write("p.apkg", AnkiPackageBytes(3, deck));
  folder.Write("q.apkg", AnkiPackageBytes(3, deck).substr(0, 300));
  folder.MakeFolder("sub");
  ASSERT_EQ(mkfifo((folder / "p").c_str(), 0644), 0);
  fs::create_directory_symlink("sub", folder / "p+");
  fs::create_symlink("nowhere", folder / "p++");
  const TreeState before = StateOf(folder.path());
  const ConvertRun run = Convert(folder.path());
  EXPECT_TRUE(run.error.starts_with("Paquet Anki illisible / Unreadable Anki package: " +
                                    folder / "q.apkg (zip archive: "))
      << run.error;
  EXPECT_EQ(run.written, (Names{folder / "p+++/Default.fic"}));
  EXPECT_EQ(WithoutAdded(StateOf(folder.path()), {"p+++", "p+++/Default.fic"}), before);
}

// A sparse KVTML file loads as one line of NUL characters: no title, no entry,
// the fiche "Sans titre". (1 GB: bench/limits.)
TEST(ConvertBadInput, SparseKvtmlFileGivesAnUntitledFiche) {
  TempFolder folder;
  ASSERT_FALSE(MakeSparse(folder / "sparse.kvtml", "", off_t{16} << 20).empty());
  const TreeState before = StateOf(folder.path());
  const ConvertRun run = Convert(folder.path());
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(LinesOf(folder / "sparse.fic"), Lines{u"Sans titre"});
  EXPECT_EQ(WithoutAdded(StateOf(folder.path()), {"sparse.fic"}), before);
}

// A KVTML file that cannot be read into memory counts as one that cannot be
// opened: the run ends with the open error.
TEST(ConvertBadInput, KvtmlFileTooBigForMemoryEndsTheRunWithTheOpenError) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  TempFolder folder;
  folder.Write("a.kvtml", kKvtml);
  ASSERT_FALSE(MakeSparse(folder / "b.kvtml", "", off_t{1} << 30).empty());
  const TreeState before = StateOf(folder.path());
  ConvertRun run;
  {
    AddressSpaceLimit limit(256 << 20);
    run = Convert(folder.path());
  }
  EXPECT_EQ(run.error, "Impossible d'ouvrir le fichier " + (folder / "b.kvtml"));
  EXPECT_EQ(run.written, Names{folder / "a.fic"});
  EXPECT_EQ(WithoutAdded(StateOf(folder.path()), {"a.fic"}), before);
}

// 10,000 KVTML files in one folder: 10,000 fiches, in name order.
// (100,000: bench/limits.)
TEST(ConvertBadInput, TenThousandKvtmlFilesInOneFolder) {
  constexpr int kFiles = 10'000;
  TempFolder folder;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%05d.kvtml", i);
    std::ofstream(folder.path() + name, std::ios::binary) << kKvtml;
  }
  const ConvertRun run = Convert(folder.path());
  EXPECT_EQ(run.error, "");
  ASSERT_EQ(run.written.size(), size_t{kFiles});
  EXPECT_EQ(run.written.front(), folder / "00000.fic");
  EXPECT_EQ(run.written.back(), folder / "09999.fic");
  EXPECT_EQ(LinesOf(folder / "09999.fic"), kFiche);
  EXPECT_EQ(StateOf(folder.path()).size(), size_t{2 * kFiles});
}

// A folder 1,000 levels down converts like any other. Near the path length
// limit the fiche, written through the open folder, always can be; a KVTML file
// whose path is PATH_MAX - 1 bytes is read, one whose path is a byte longer
// cannot be opened and ends the run.
TEST(ConvertBadInput, ThousandLevelsDownAndTheFileOnePastThePathLimit) {
  TempFolder tree;
  const std::string top = tree.MakeFolder("top");
  const int deep_fd = OpenChain(top, Names(1000, "d"));
  ASSERT_TRUE(WriteAt(deep_fd, "a.kvtml", kKvtml));
  close(deep_fd);
  std::string deep = top;
  for (int level = 0; level < 1000; ++level) deep += "/d";
  ConvertRun run = Convert(deep);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.written, Names{deep + "/a.fic"});

  constexpr size_t kLongest = PATH_MAX - 1;
  const std::string a = "/a.kvtml";  // then "/bb.kvtml", one byte longer
  const Names names = NamesToLength(deep.size(), kLongest - a.size());
  const std::string last = MakeChain(deep, names, "a.kvtml", kKvtml);
  ASSERT_EQ((last + a).size(), kLongest);
  const int last_fd = OpenChain(deep, names);
  ASSERT_TRUE(WriteAt(last_fd, "bb.kvtml", kKvtml));
  close(last_fd);
  run = Convert(last);
  EXPECT_EQ(run.error, "Impossible d'ouvrir le fichier " + last + "/bb.kvtml");
  EXPECT_EQ(run.written, Names{last + "/a.fic"});
  EXPECT_EQ(run.last_done, 2u);
  RemoveTree(top);
}

// Names with quotes, control characters, leading dashes and bytes that are not
// UTF-8: each KVTML file gives its fiche under the same base name.
TEST(ConvertBadInput, OddNamesGiveFichesOfTheSameNames) {
  TempFolder folder;
  const Names bases = {"\"quoted\" it's", "new\nline",          "tab\tcr\r", "-n",
                       "--help",          "bad \xFF\xFE bytes", "$(x) `y`",  "\xC3("};
  for (const std::string& base : bases) folder.Write(base + ".kvtml", kKvtml);
  const TreeState before = StateOf(folder.path());
  const ConvertRun run = Convert(folder.path());
  EXPECT_EQ(run.error, "");
  Names fiches;
  for (const std::string& base : bases) {
    fiches.push_back(base + ".fic");
    EXPECT_EQ(LinesOf(folder / fiches.back()), kFiche) << base;
  }
  EXPECT_EQ(run.written.size(), bases.size());
  EXPECT_EQ(WithoutAdded(StateOf(folder.path()), fiches), before);
}

// A disk that fills up during the run: the fiche that does not fit ends the run
// with the creation error; the fiches before it are complete; no partial fiche
// or temporary file is left; the KVTML files are untouched.
void ExpectFullDiskEndsTheRun(const std::string& folder, const TreeState& before) {
  const ConvertRun run = Convert(folder);
  EXPECT_EQ(run.error, "Impossible de créer le fichier " + folder + "/b.fic");
  EXPECT_EQ(run.written, Names{folder + "/a.fic"});
  EXPECT_EQ(LinesOf(folder + "/a.fic"), kFiche);
  EXPECT_EQ(WithoutAdded(StateOf(folder), {"a.fic"}), before);
}

TEST(ConvertBadInput, FullDiskEndsTheRunWithTheCreationError) {
  TempFolder tree;
  const std::string folder = tree.MakeFolder("disk");
  SmallDisk disk(folder, "256k");
  if (!disk.error().empty()) GTEST_SKIP() << disk.error();
  tree.Write("disk/a.kvtml", kKvtml);
  tree.Write("disk/b.kvtml", BigKvtml(32 << 10));
  ASSERT_TRUE(disk.FillLeaving("filler", 8 << 10));
  ExpectFullDiskEndsTheRun(folder, StateOf(folder));
}

// The same where a mount is not allowed: a write past the file size limit
// fails with EFBIG, as a full disk fails with ENOSPC.
TEST(ConvertBadInput, FileSizeLimitEndsTheRunAsAFullDiskDoes) {
  TempFolder folder;
  folder.Write("a.kvtml", kKvtml);
  folder.Write("b.kvtml", BigKvtml(32 << 10));
  const TreeState before = StateOf(folder.path());
  FileSizeLimit limit(16 << 10);
  ExpectFullDiskEndsTheRun(folder.path(), before);
}

// Another program takes the fiche's name while the run writes it aside: the
// file it made is never replaced; the fiche goes under the next name. The
// other program acts when the run's temporary file appears, so it wins the race
// nearly always; whoever wins, nothing is lost.
TEST(ConvertBadInput, NameTakenWhileTheFicheIsWrittenAside) {
  TempFolder folder;
  const std::string kvtml = BigKvtml(4 << 20);
  const size_t entries = std::count(kvtml.begin(), kvtml.end(), '\n') - 3;
  folder.Write("voc.kvtml", kvtml);
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.path().c_str(), IN_CREATE), 0);
  std::atomic<bool> done{false};
  bool taken = false;
  std::thread other([&] {
    alignas(inotify_event) char events[4096];
    while (!done) {
      pollfd ready{watch, POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) continue;
      const ssize_t n = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += sizeof(inotify_event) + event->len;
        if (event->len == 0 || std::string_view(event->name).find(".tmp") == std::string::npos) {
          continue;
        }
        const int fd = open((folder / "voc.fic").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) taken = write(fd, "theirs", 6) == 6;
        if (fd >= 0) close(fd);
        return;
      }
    }
  });
  const ConvertRun run = Convert(folder.path());
  done = true;
  other.join();
  close(watch);
  EXPECT_EQ(run.error, "");
  RecordProperty("name_taken_first", taken ? "yes" : "no");
  if (taken) {
    EXPECT_EQ(folder.Read("voc.fic"), "theirs");
    EXPECT_EQ(run.written, Names{folder / "voc+.fic"});
  } else {
    EXPECT_EQ(run.written, Names{folder / "voc.fic"});
  }
  EXPECT_EQ(LinesOf(run.written.at(0)).size(), 1 + entries);
  EXPECT_EQ(StateOf(folder.path()).size(), taken ? 3u : 2u);  // no temporary file
}

}  // namespace
}  // namespace quillane
