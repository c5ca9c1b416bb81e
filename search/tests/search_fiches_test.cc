#include "search/search_fiches.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"
#include "testing/error_of.h"
#include "testing/fiche_bytes.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

using testing::ElementsAre;

struct Found {
  std::vector<std::u16string> lines;
  std::vector<std::string> paths;
  uint64_t term_count;
  bool root_entered;
  std::vector<std::string> not_opened;   // fiches, in walk order
  std::vector<std::string> not_entered;  // folders below the root
};

Found Search(std::u16string_view word, std::string_view root, FileSystem& lister,
             std::string current_folder = "/") {
  const Collation collation;
  Found found;
  SearchContext context{CodePage::Windows1252(), collation, lister, current_folder, {}, {}, {}};
  context.fiche_not_opened = [&](const std::string& path) { found.not_opened.push_back(path); };
  context.folder_not_entered = [&](const std::string& path) { found.not_entered.push_back(path); };
  const RawResults raw = SearchFiches(word, root, context);
  found.term_count = raw.term_count;
  found.root_entered = raw.root_entered;
  for (size_t i = 0; i < raw.size(); ++i) {
    found.lines.emplace_back(raw.Line(i));
    found.paths.emplace_back(raw.Path(i));
  }
  return found;
}

TEST(SearchFichesTest, ResultLineHasItsEightPieces) {
  FakeFileSystem lister;
  lister.AddFile("/fiches/anglais.fic",
                 FicheBytes({u"Animaux", u"chien", u"dog", u"chat", u"cat"}));
  EXPECT_THAT(Search(u"ha", "/fiches", lister).lines,
              ElementsAre(u"chat : cat (Animaux·/fiches/anglais.fic¸)"));
  // A word in a term and in its translation: each line with the other as partner.
  EXPECT_THAT(Search(u"at", "/fiches", lister).lines,
              ElementsAre(u"chat : cat (Animaux·/fiches/anglais.fic¸)",
                          u"cat : chat (Animaux·/fiches/anglais.fic¸)"));
}

TEST(SearchFichesTest, TermCountAndAnOddLastTermWithoutPartner) {
  FakeFileSystem lister;
  lister.AddFile("/f/a.fic", FicheBytes({u"T", u"un", u"one", u"deux"}));
  lister.AddFile("/f/b.fic", FicheBytes({u"deux seul"}));  // a title only
  lister.AddFile("/f/c.fic", "");                          // an empty fiche
  const Found found = Search(u"deux", "/f", lister);
  EXPECT_EQ(found.term_count, 2u);
  EXPECT_THAT(found.lines, ElementsAre(u"deux :  (T·/f/a.fic¸)"));
}

TEST(SearchFichesTest, EmptyWordFindsNothingButCountsTerms) {
  FakeFileSystem lister;
  lister.AddFile("/f/a.fic", FicheBytes({u"T", u"un", u"one", u"deux", u"two"}));
  const Collation collation;
  const RawResults raw =
      SearchFiches(u"", "/f", {CodePage::Windows1252(), collation, lister, "/", {}, {}, {}});
  EXPECT_EQ(raw.header, u"Résultats de la recherche sur / Results for: .");
  EXPECT_EQ(raw.size(), 0u);
  EXPECT_EQ(raw.term_count, 2u);
  EXPECT_TRUE(raw.root_entered);
}

TEST(SearchFichesTest, RootThatCannotBeEnteredGivesTheHeaderAlone) {
  FakeFileSystem lister;
  lister.AddFile("/f/a.fic", FicheBytes({u"T", u"x", u"y"}));
  const Found found = Search(u"x", "/missing", lister);
  EXPECT_FALSE(found.root_entered);
  EXPECT_TRUE(found.lines.empty());
  EXPECT_EQ(found.term_count, 0u);
}

// One locked or unreadable fiche never hides the rest of its folder or what
// lies below it; it and an unenterable folder are reported, in walk order.
TEST(SearchFichesTest, AFicheThatCannotBeOpenedIsSkippedAlone) {
  FakeFileSystem lister;
  lister.AddFile("/f/a.fic", FicheBytes({u"A", u"x", u"y"}));
  lister.AddUnreadableFile("/f/b.fic");
  lister.AddFile("/f/c.fic", FicheBytes({u"C", u"x", u"y"}));
  lister.AddFile("/f/sub/d.fic", FicheBytes({u"D", u"x", u"y"}));
  lister.AddFile("/f/sub/e.fic", "");
  lister.AddFolder("/f/sub/locked");
  lister.AddFile("/g/e.fic", FicheBytes({u"E", u"x", u"y"}));
  lister.SetAfterList([&](const std::string& folder) {
    if (folder == "/f/sub") lister.Remove("/f/sub/e.fic");
    if (folder == "/f/sub") lister.Remove("/f/sub/locked");
  });
  const Found found = Search(u"x", "/", lister);
  EXPECT_THAT(found.paths, ElementsAre("/f/a.fic", "/f/c.fic", "/g/e.fic", "/f/sub/d.fic"));
  EXPECT_EQ(found.term_count, 4u);
  EXPECT_THAT(found.not_opened, ElementsAre("/f/b.fic", "/f/sub/e.fic"));
  EXPECT_THAT(found.not_entered, ElementsAre("/f/sub/locked"));
}

TEST(SearchFichesTest, FichesOfTheRootFolderReadWithTwoSlashes) {
  FakeFileSystem lister;
  lister.AddFile("/x.fic", FicheBytes({u"X", u"mot", u"word"}));
  lister.AddFile("/f/y.fic", FicheBytes({u"Y", u"mot", u"word"}));
  const Found found = Search(u"mot", "/", lister);
  EXPECT_THAT(found.lines, ElementsAre(u"mot : word (X·//x.fic¸)", u"mot : word (Y·/f/y.fic¸)"));
  EXPECT_THAT(found.paths, ElementsAre("//x.fic", "/f/y.fic"));
}

TEST(SearchFichesTest, ShownPathIsUtf8WithControlsAsQuestionMarksRealPathKept) {
  FakeFileSystem lister;
  const std::string odd = "/f/a\nb\xFF\xC3\xA9.fic";
  lister.AddFile(odd, FicheBytes({u"T", u"mot", u"word"}));
  const Found found = Search(u"mot", "/f", lister);
  EXPECT_THAT(found.lines, ElementsAre(u"mot : word (T·/f/a?b\uFFFDé.fic¸)"));
  EXPECT_THAT(found.paths, ElementsAre(odd));
}

// Many fiches go through the hand-over between the walking and the matching
// thread: every one arrives once, in walk order, and one that cannot be opened
// is skipped alone.
TEST(SearchFichesTest, ManyFichesKeepWalkOrder) {
  FakeFileSystem lister;
  std::vector<std::string> expected;
  for (int folder = 0; folder < 3; ++folder) {
    for (int i = 0; i < 150; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/r/d%d/f%03d.fic", folder, i);
      if (folder == 1 && i == 100) {
        lister.AddUnreadableFile(name);
        continue;
      }
      lister.AddFile(name, FicheBytes({u"T", u"mot", u"word", u"autre", u"other"}));
      expected.push_back(name);
    }
  }
  const Found found = Search(u"mot", "/r", lister);
  EXPECT_EQ(found.paths, expected);
  EXPECT_THAT(found.not_opened, ElementsAre("/r/d1/f100.fic"));
  EXPECT_EQ(found.term_count, 2 * expected.size());
}

// A hundred folders of one fiche each, under limits on what may be open at
// once: every result while the search can keep within the limit, else the
// error that names the cause; never fewer results without an error.
TEST(SearchFichesTest, FewHandlesLeftGiveEveryResultOrTheCause) {
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/r/d%03d/f.fic", i);
    expected.push_back(name);
  }
  auto tree = [&](FakeFileSystem& limited, size_t limit) {
    for (const std::string& path : expected) {
      limited.AddFile(path, FicheBytes({u"T", u"mot", u"word"}));
    }
    limited.LimitHandles(limit);
  };
  for (const size_t limit : {3, 4, 5, 9, 17, 1000}) {
    FakeFileSystem limited;
    tree(limited, limit);
    const Found found = Search(u"mot", "/r", limited);
    EXPECT_EQ(found.paths, expected) << limit;
    EXPECT_THAT(found.not_opened, ElementsAre()) << limit;
    EXPECT_LE(limited.MostHandlesOpen(), limit);
  }
  for (const size_t limit : {1, 2}) {
    FakeFileSystem limited;
    tree(limited, limit);
    EXPECT_EQ(ErrorOf([&] { Search(u"mot", "/r", limited); }),
              "Trop de fichiers ouverts / Too many open files")
        << limit;
  }
}

// Fiches are read several at once, so a small fiche is ready before a big one
// queued ahead of it, and big ones fill the memory allowed for reading ahead:
// results still come in walk order, each fiche's once.
TEST(SearchFichesTest, FichesOfVeryDifferentSizesKeepWalkOrder) {
  FakeFileSystem lister;
  std::vector<std::string> expected;
  uint64_t terms = 0;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/r/d%d/f%03d.fic", i / 70, i);
    if (i % 37 == 5) {
      lister.AddUnreadableFile(name);
      continue;
    }
    std::vector<std::u16string> lines = {u"T", u"mot", u"word"};
    if (i % 11 == 3) lines.resize(1 + 2 * 150'000, u"autre chose");  // about 1.6 million units
    lister.AddFile(name, FicheBytes(lines));
    terms += (lines.size() - 1) / 2;
    expected.push_back(name);
  }
  const Found found = Search(u"mot", "/r", lister);
  EXPECT_EQ(found.paths, expected);
  EXPECT_EQ(found.term_count, terms);
  EXPECT_EQ(found.not_opened.size(), 8u);
}

// The real file system: a relative root, the hidden folder, links, case of *.fic.
TEST(SearchFichesTest, WalksARealTree) {
  TempFolder tree;
  const std::string entry = FicheBytes({u"T", u"chat", u"cat"});
  tree.Write("f/b.FIC", entry);
  tree.Write("f/a.fic", entry);
  tree.Write("f/notes.txt", entry);
  std::string junk;  // binary bytes without a line end: one line, no term
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n') junk += static_cast<char>(b);
  }
  tree.Write("f/junk.fic", junk);
  tree.Write("f/empty.fic", "");
  tree.Write("f/.hidden/h.fic", entry);
  tree.Write("f/sub/c.fic", entry);
  tree.Write("elsewhere/l.fic", entry);
  std::filesystem::create_directory_symlink(tree / "f/sub", tree / "f/loop");
  std::filesystem::create_directory_symlink(tree / "f", tree / "f/sub/back");
  std::filesystem::create_symlink(tree / "elsewhere/l.fic", tree / "f/link.fic");
  PosixFileSystem lister;
  int progress = 0;
  const Collation collation;
  const RawResults raw = SearchFiches(
      u"CHAT", "f",
      {CodePage::Windows1252(), collation, lister, tree.path(), [&] { ++progress; }, {}, {}});
  std::vector<std::string> paths;
  for (size_t i = 0; i < raw.size(); ++i) paths.emplace_back(raw.Path(i));
  EXPECT_THAT(paths, ElementsAre(tree / "f/a.fic", tree / "f/b.FIC", tree / "f/link.fic",
                                 tree / "f/sub/c.fic"));
  EXPECT_EQ(raw.term_count, 4u);
  EXPECT_GE(progress, 2);

  // A second search reads what was added in between.
  tree.Write("f/sub/d.fic", entry);
  EXPECT_EQ(SearchFiches(u"chat", tree / "f",
                         {CodePage::Windows1252(), collation, lister, "/", {}, {}, {}})
                .size(),
            5u);
}

TEST(SearchFichesTest, FolderChainPastThePathLimitIsCutNotFatal) {
  TempFolder tree;
  const std::string entry = FicheBytes({u"T", u"chat", u"cat"});
  // 1,500 levels of 8-byte names: past PATH_MAX (4096) well before the bottom.
  std::string relative = "deep";
  std::string chain = tree / relative;
  std::filesystem::create_directory(chain);
  int fd = open(chain.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < 1500; ++level) {
    mkdirat(fd, "level123", 0755);
    const int next = openat(fd, "level123", O_RDONLY | O_DIRECTORY);
    const int file = openat(next, "x.fic", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(file, entry.data(), entry.size()), static_cast<ssize_t>(entry.size()));
    close(file);
    close(fd);
    fd = next;
  }
  close(fd);
  PosixFileSystem lister;
  const Collation collation;
  const RawResults raw =
      SearchFiches(u"chat", chain, {CodePage::Windows1252(), collation, lister, "/", {}, {}, {}});
  EXPECT_GT(raw.size(), 100u);
  EXPECT_LT(raw.size(), 1500u);
  // Let TempFolder remove the chain: std::filesystem cannot go that deep either.
  std::string rm = "rm -rf -- '" + chain + "'";
  EXPECT_EQ(std::system(rm.c_str()), 0);
}

}  // namespace
}  // namespace quillane
