// The search core against bad input on a real disk. Each test says what the
// user gets and checks that the search changed nothing on disk.
//
// Rows covered elsewhere:
//  - links to folders (and link loops) are never walked:
//    search/tests/search_fiches_test.cc WalksARealTree;
//  - a chain of 1,500 folders, past the path length limit, is cut, not fatal:
//    search/tests/search_fiches_test.cc FolderChainPastThePathLimitIsCutNotFatal;
//  - what the lister takes from a folder (dangling links, pipes and folders named
//    *.fic): search/tests/posix_folder_lister_test.cc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fiche/collation.h"
#include "platform/error.h"
#include "platform/launcher.h"
#include "platform/posix_file_system.h"
#include "platform/utf.h"
#include "search/open_result_fiche.h"
#include "search/result_list.h"
#include "search/search_fiches.h"
#include "testing/error_of.h"
#include "testing/recording_launcher.h"
#include "testing/resource_limits.h"
#include "testing/temp_folder.h"
#include "tests/bad_input/tree_state.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

const std::string kEntry = FicheBytes({u"T", u"chat", u"cat"});

struct Found {
  std::vector<std::string> paths;  // the real path of each raw result, in walk order
  uint64_t term_count = 0;
  bool root_entered = false;
};

// Searches for "chat" below `root`.
Found Search(const std::string& root, FileSystem& lister) {
  const Collation collation;
  const RawResults raw =
      SearchFiches(u"chat", root, {CodePage::Windows1252(), collation, lister, "/", {}, {}, {}});
  Found found{{}, raw.term_count, raw.root_entered};
  for (size_t i = 0; i < raw.size(); ++i) found.paths.emplace_back(raw.Path(i));
  return found;
}

Found Search(const std::string& root) {
  PosixFileSystem lister;
  return Search(root, lister);
}

// The real file system, with a hook run right after each folder is listed: the
// moment at which a folder or a fiche can change under a search.
class ChangingLister : public PosixFileSystem {
 public:
  explicit ChangingLister(std::function<void(const std::string& folder)> after_list)
      : after_list_(std::move(after_list)) {}
  bool List(const Folder& folder, NameFilter keep_file, FolderListing& listing) override {
    const bool listed = PosixFileSystem::List(folder, keep_file, listing);
    after_list_(folder.path());
    return listed;
  }

 private:
  std::function<void(const std::string&)> after_list_;
};

// Fiches that cannot be read whatever the rights (the tests may run as root):
// entries named *.fic that are no regular file are not listed; a listed one that
// cannot be read (/proc/self/mem gives EIO) is skipped alone.
TEST(SearchBadInput, UnreadableFichesAreLeftOutOrSkippedAlone) {
  TempFolder tree;
  tree.Write("a/1.fic", kEntry);
  fs::create_symlink(tree / "missing", tree / "a/dangling.fic");
  fs::create_symlink("loop.fic", tree / "a/loop.fic");
  ASSERT_EQ(mkfifo((tree / "a/pipe.fic").c_str(), 0644), 0);
  fs::create_symlink("pipe.fic", tree / "a/link-to-pipe.fic");
  tree.Write("a/dir.fic/in.fic", kEntry);  // a folder named *.fic is walked
  fs::create_directory_symlink(tree / "missing", tree / "a/dangling-folder");
  fs::create_directory_symlink("loop", tree / "a/loop");
  tree.Write("a/z.fic", kEntry);
  tree.Write("b/1.fic", kEntry);
  fs::create_symlink("/proc/self/mem", tree / "b/m.fic");
  tree.Write("b/z.fic", kEntry);
  tree.Write("b/sub/s.fic", kEntry);
  const TreeState before = StateOf(tree.path());

  const Found found = Search(tree.path());
  EXPECT_TRUE(found.root_entered);
  EXPECT_THAT(found.paths,
              ElementsAre(tree / "a/1.fic", tree / "a/z.fic", tree / "b/1.fic", tree / "b/z.fic",
                          tree / "a/dir.fic/in.fic", tree / "b/sub/s.fic"));
  EXPECT_EQ(found.term_count, 6u);
  EXPECT_EQ(StateOf(tree.path()), before);
}

// A root that cannot be entered gives the header alone; no error, nothing read.
TEST(SearchBadInput, RootThatCannotBeEnteredGivesTheHeaderAlone) {
  TempFolder tree;
  tree.Write("real/x.fic", kEntry);
  fs::create_directory_symlink(tree / "missing", tree / "dangling");
  fs::create_directory_symlink("loop", tree / "loop");
  ASSERT_EQ(mkfifo((tree / "pipe").c_str(), 0644), 0);
  tree.Write("removed/x.fic", kEntry);
  RemoveTree(tree / "removed");
  const TreeState before = StateOf(tree.path());
  for (const char* root : {"dangling", "loop", "pipe", "removed", "real/x.fic"}) {
    const Found found = Search(tree / root);
    EXPECT_FALSE(found.root_entered) << root;
    EXPECT_TRUE(found.paths.empty()) << root;
    EXPECT_EQ(found.term_count, 0u) << root;
  }
  EXPECT_EQ(StateOf(tree.path()), before);
}

// A queued folder removed before the walk reaches it gives nothing; the search
// goes on with the others.
TEST(SearchBadInput, FolderRemovedMidWalkGivesNothingAndTheWalkGoesOn) {
  TempFolder tree;
  tree.Write("a/1.fic", kEntry);
  tree.Write("a/deep/2.fic", kEntry);
  tree.Write("b/1.fic", kEntry);
  tree.Write("b/sub/2.fic", kEntry);
  tree.Write("c/1.fic", kEntry);
  ChangingLister lister([&](const std::string& folder) {
    if (folder == tree.path()) RemoveTree(tree / "b");
  });
  const Found found = Search(tree.path(), lister);
  EXPECT_THAT(found.paths, ElementsAre(tree / "a/1.fic", tree / "c/1.fic", tree / "a/deep/2.fic"));
  EXPECT_EQ(found.term_count, 3u);
}

// A fiche that changes after its folder is listed cannot be opened: it alone is
// skipped; the rest of its folder, its sub-folders and every other folder are
// searched. A pipe must not block the search.
TEST(SearchBadInput, FicheReplacedAfterTheListingIsSkippedAlone) {
  std::vector<FileChange> changes = UnreadableReplacements();
  changes.emplace_back("removed", [](const std::string& p) { fs::remove(p); });
  for (const auto& [change, apply] : changes) {
    TempFolder tree;
    for (const char* name : {"a/1.fic", "a/2.fic", "a/3.fic", "a/sub/s.fic", "b/b.fic"}) {
      tree.Write(name, kEntry);
    }
    ChangingLister lister([&](const std::string& folder) {
      if (folder == tree / "a") apply(tree / "a/2.fic");
    });
    const Found found = Search(tree.path(), lister);
    EXPECT_THAT(found.paths, ElementsAre(tree / "a/1.fic", tree / "a/3.fic", tree / "b/b.fic",
                                         tree / "a/sub/s.fic"))
        << change;
    EXPECT_EQ(found.term_count, 4u) << change;
    EXPECT_EQ(tree.Read("a/3.fic"), kEntry);
  }
}

// A sparse fiche loads like any file: its zeros are NUL characters of one line.
// Without mark an ANSI text, after FF FE UTF-16: either way the title alone, no
// term, no result; the search goes on in its folder. (1 GB: bench/limits.)
TEST(SearchBadInput, SparseFicheIsOneLongLineOfNulCharacters) {
  constexpr off_t kSize = off_t{16} << 20;
  TempFolder tree;
  struct Case {
    std::string head;
    size_t units;
  } cases[] = {{"", kSize}, {"\xFF\xFE", (kSize - 2) / 2}};
  for (const Case& c : cases) {
    ASSERT_FALSE(MakeSparse(tree / "a.fic", c.head, kSize).empty());
    FicheLines lines;
    PosixFileSystem file_system;
    lines.Load(file_system, tree / "a.fic", CodePage::Windows1252());
    ASSERT_EQ(lines.Count(), 1u);
    EXPECT_EQ(lines.Line(0).size(), c.units);
    EXPECT_EQ(lines.Line(0).find_first_not_of(u'\0'), std::u16string_view::npos);
  }
  tree.Write("b.fic", kEntry);
  const TreeState before = StateOf(tree.path());
  const Found found = Search(tree.path());
  EXPECT_THAT(found.paths, ElementsAre(tree / "b.fic"));
  EXPECT_EQ(found.term_count, 1u);
  EXPECT_EQ(StateOf(tree.path()), before);
}

// A fiche that cannot be read into memory counts as one that cannot be opened:
// Load fails with the open error and keeps its lines; the search skips it alone,
// silently, and goes on.
TEST(SearchBadInput, FicheTooBigForMemoryCountsAsOneThatCannotBeOpened) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  TempFolder tree;
  tree.Write("f/a.fic", kEntry);
  ASSERT_FALSE(MakeSparse(tree / "f/b.fic", "", off_t{1} << 30).empty());
  tree.Write("f/c.fic", kEntry);
  tree.Write("g/d.fic", kEntry);
  FicheLines lines;
  PosixFileSystem file_system;
  lines.Load(file_system, tree / "f/a.fic", CodePage::Windows1252());
  Found found;
  {
    AddressSpaceLimit limit(256 << 20);
    EXPECT_EQ(ErrorOf([&] { lines.Load(file_system, tree / "f/b.fic", CodePage::Windows1252()); }),
              "Impossible d'ouvrir le fichier " + (tree / "f/b.fic"));
    found = Search(tree.path());
  }
  EXPECT_EQ(lines.Count(), 3u);
  EXPECT_EQ(lines.Line(1), u"chat");
  EXPECT_THAT(found.paths, ElementsAre(tree / "f/a.fic", tree / "f/c.fic", tree / "g/d.fic"));
}

// 10,000 fiches in one folder: every one is read, in name order, and every
// distinct result is listed. (100,000: bench/limits.)
TEST(SearchBadInput, TenThousandFichesInOneFolder) {
  constexpr int kFiches = 10'000;
  TempFolder tree;
  const std::string folder = tree.MakeFolder("many");
  for (int i = 0; i < kFiches; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%05d.fic", i);
    std::ofstream(folder + name, std::ios::binary) << kEntry;
  }
  const Collation collation;
  PosixFileSystem lister;
  const RawResults raw =
      SearchFiches(u"chat", folder, {CodePage::Windows1252(), collation, lister, "/", {}, {}, {}});
  ASSERT_EQ(raw.size(), size_t{kFiches});
  EXPECT_EQ(raw.Path(0), folder + "/00000.fic");
  EXPECT_EQ(raw.Path(kFiches - 1), folder + "/09999.fic");
  EXPECT_EQ(raw.term_count, uint64_t{kFiches});
  const ResultList list = BuildResultList(raw, CodePage::Windows1252(), collation);
  EXPECT_EQ(list.results.size(), size_t{kFiches});
  EXPECT_EQ(list.caption,
            u"10000 résultats (sur 10000 termes) / 10000 results (over 10000 terms):");
}

// 1,000 levels of folders: every level is searched, breadth-first without
// recursion. Past the path length limit a fiche cannot be opened: the fiche whose
// path is PATH_MAX - 1 bytes long is read, the one a byte longer ends its folder.
TEST(SearchBadInput, ThousandLevelsAndTheFicheOnePastThePathLimit) {
  TempFolder tree;
  const std::string top = tree.MakeFolder("top");
  const std::string bottom = MakeChain(top, std::vector<std::string>(1000, "d"), "x.fic", kEntry);
  ASSERT_FALSE(bottom.empty());
  Found found = Search(top);
  ASSERT_EQ(found.paths.size(), 1000u);
  EXPECT_EQ(found.paths.back(), bottom + "/x.fic");
  EXPECT_EQ(found.term_count, 1000u);

  // From the bottom on: names that bring a folder to PATH_MAX - 1 - 6 bytes, so
  // that its "/x.fic" is the longest path that can be opened; below it ".fic"
  // (hidden fiches are read) one byte past.
  constexpr size_t kLongest = PATH_MAX - 1;
  const std::vector<std::string> names = NamesToLength(bottom.size(), kLongest - 6);
  const std::string last = MakeChain(bottom, names, "x.fic", kEntry);
  const std::string past = MakeChain(last, {"p"}, ".fic", kEntry);
  ASSERT_EQ((past + "/.fic").size(), kLongest + 1);
  MakeChain(past, {"q"}, "x.fic", kEntry);  // below a folder whose fiche failed

  found = Search(top);
  ASSERT_EQ(found.paths.size(), 1000u + names.size());
  EXPECT_EQ(found.paths.back(), last + "/x.fic");
  EXPECT_EQ(found.paths.back().size(), kLongest);
  RemoveTree(top);
}

// Names with quotes, control characters, leading dashes and bytes that are not
// UTF-8: shown readably on one line ("?" for a control character, U+FFFD for a
// bad byte), while opening a result starts the editor on that exact file.
TEST(SearchBadInput, OddNamesAreShownOnOneLineAndOpenTheirOwnFiche) {
  TempFolder tree;
  const std::vector<std::pair<std::string, std::u16string>> fiches = {
      {"\"quoted\" it's.fic", u"\"quoted\" it's.fic"},
      {"new\nline.fic", u"new?line.fic"},
      {"tab\tand\rcr.fic", u"tab?and?cr.fic"},
      {"-n.fic", u"-n.fic"},
      {"--help.fic", u"--help.fic"},
      {"bad \xFF\xFE bytes.fic", u"bad \uFFFD\uFFFD bytes.fic"},
      {"-dir/new\nfolder/$(x) `y`.fic", u"-dir/new?folder/$(x) `y`.fic"},
      {"\xC3(/x.fic", u"\uFFFD(/x.fic"},
  };
  std::vector<std::u16string> raw_lines, shown;
  for (size_t i = 0; i < fiches.size(); ++i) {
    // Each fiche its own title, so that the opened file can be told apart.
    const std::u16string title = u"T" + Utf8ToUtf16(std::to_string(i));
    tree.Write(fiches[i].first, FicheBytes({title, u"chat", u"cat"}));
    raw_lines.push_back(u"chat : cat (" + title + u"·" + Utf8ToUtf16(tree.path()) + u"/" +
                        fiches[i].second + u"¸)");
    // The list shows each result through the ANSI code page, which lacks U+FFFD.
    shown.push_back(raw_lines.back());
    std::replace(shown.back().begin(), shown.back().end(), u'\uFFFD', u'?');
  }
  const TreeState before = StateOf(tree.path());

  const Collation collation;
  PosixFileSystem lister;
  const RawResults raw = SearchFiches(
      u"chat", tree.path(), {CodePage::Windows1252(), collation, lister, "/", {}, {}, {}});
  std::vector<std::u16string> found_lines;
  for (size_t i = 0; i < raw.size(); ++i) found_lines.emplace_back(raw.Line(i));
  EXPECT_THAT(found_lines, UnorderedElementsAreArray(raw_lines));
  const ResultList list = BuildResultList(raw, CodePage::Windows1252(), collation);
  EXPECT_THAT(list.results, UnorderedElementsAreArray(shown));

  for (size_t k = 1; k < list.FileListCount(); ++k) {
    RecordingLauncher launcher;
    const std::string command = OpenResultFiche(list, static_cast<int>(k), "", lister, launcher);
    ASSERT_EQ(launcher.started.size(), 1u);
    const std::vector<std::string>& argv = launcher.started[0];
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[0], "xdg-open");
    EXPECT_EQ(command, "xdg-open \"" + argv[1] + "\"");
    // The file opened is the one whose title the result shows.
    const std::u16string item = list.FileListItem(k);
    const std::u16string title = LinesOf(argv[1]).at(0);
    EXPECT_EQ(item.substr(item.find(u" (") + 2, title.size() + 1), title + u"·");
  }
  EXPECT_EQ(StateOf(tree.path()), before);
}

}  // namespace
}  // namespace quillane
