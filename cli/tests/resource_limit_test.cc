// The commands under limits on descriptors and memory: all they should give,
// or the error that names what ran out; never fewer results with success.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fiche_bytes.h"
#include "testing/kvtml_bytes.h"
#include "testing/memory_cgroup.h"
#include "testing/resource_limits.h"
#include "testing/run_quillane.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

constexpr char kTooManyOpenFiles[] = "Trop de fichiers ouverts / Too many open files.\n";
constexpr char kOutOfMemory[] = "Mémoire insuffisante / Out of memory\n";

size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(ResourceLimitTest, SearchUnderADescriptorLimitGivesEveryResultOrTheCause) {
  TempFolder tree;
  for (int i = 0; i < 100; ++i) {
    tree.Write("d" + std::to_string(100 + i) + "/f.fic", FicheBytes({u"T", u"chat", u"cat"}));
  }
  for (const rlim_t limit : {8, 12, 20}) {
    const QuillaneRun run =
        RunQuillane({"search", "chat", tree.path()}, {.open_files_limit = limit});
    if (run.status == 0) {
      EXPECT_EQ(LineCount(run.out), 102u) << limit;  // the header, 100 results, the count
      EXPECT_EQ(run.err, "") << limit;
    } else {
      EXPECT_EQ(run.status, 1) << limit;
      EXPECT_EQ(run.err, kTooManyOpenFiles) << limit;
    }
  }
}

// The conversion makes fiches on several threads, each reading a file: under
// a low descriptor limit it takes fewer, and converts every file as one does.
TEST(ResourceLimitTest, ConvertUnderADescriptorLimitConvertsEveryFile) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  for (const rlim_t limit : {7, 8, 10, 12}) {
    TempFolder tree;
    for (int i = 0; i < 100; ++i) {
      tree.Write("v" + std::to_string(100 + i) + ".kvtml",
                 OldKvtmlBytes("Titre", {{"chat", "cat"}}));
    }
    const QuillaneRun run = RunQuillane({"convert", tree.path()}, {.open_files_limit = limit});
    EXPECT_EQ(run.status, 0) << limit << ": " << run.err;
    EXPECT_EQ(LineCount(run.out), 100u) << limit;
  }
}

// One descriptor beside the standard streams: each command stops and says
// why, rather than calling what it could not open missing or unreadable.
TEST(ResourceLimitTest, EveryCommandNamesTheDescriptorLimitWhenItCannotKeepWithinIt) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  TempFolder tree;
  tree.Write("fiches/sub/a.fic", FicheBytes({u"T", u"chat", u"cat"}));
  tree.Write("kvtml/voc.kvtml", OldKvtmlBytes("Titre", {{"chat", "cat"}}));
  const std::vector<std::vector<std::string>> commands = {
      {"search", "chat", tree / "fiches"},
      {"convert", tree / "kvtml"},
      {"export", "tsv", tree / "fiches", tree / "out"},
  };
  for (const std::vector<std::string>& command : commands) {
    const QuillaneRun run = RunQuillane(command, {.open_files_limit = 4});
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_EQ(run.err, kTooManyOpenFiles) << command[0];
  }
}

// A fiche whose reading would pass the cgroup's limit is skipped alone, rather
// than the kernel ending the search.
TEST(ResourceLimitTest, FicheTooBigForTheMemoryCgroupIsSkippedAlone) {
  MemoryCgroup cgroup(200 << 20);
  if (!cgroup.error().empty()) GTEST_SKIP() << cgroup.error();
  TempFolder tree;
  tree.Write("a.fic", FicheBytes({u"T", u"chat", u"cat"}));
  const std::string big = tree.Write("b.fic", "");
  ASSERT_EQ(truncate(big.c_str(), 130 << 20), 0);  // sparse: its zeros cost no disk
  const QuillaneRun run =
      RunQuillane({"search", "chat", tree.path()}, {.cgroup_procs = cgroup.procs()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Résultats de la recherche sur / Results for: chat.\n"
            "chat : cat (T·" +
                tree / "a.fic" +
                "¸)\n"
                "1 résultats (sur 1 termes) / 1 results (over 1 terms):\n");
  EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + big + "\n");
}

// Fiches whose bytes and text fit under the limit but whose line index does
// not: a fiche without byte order mark of 3-byte lines (its index takes more
// than twice its bytes and text) and one of empty lines (eight bytes for each
// byte). Each command skips and names them and goes on with the small one
// beside them, rather than the kernel ending it.
TEST(ResourceLimitTest, FichesWhoseLineIndexWouldPassTheMemoryCgroupAreSkippedAlone) {
  MemoryCgroup cgroup(300 << 20);
  if (!cgroup.error().empty()) GTEST_SKIP() << cgroup.error();
  TempFolder folder;
  const std::string tree = folder / "tree";
  folder.Write("tree/a.fic", FicheBytes({u"T", u"chat", u"cat"}));
  std::string lines;
  for (int i = 0; i < 53'000'000 / 3; ++i) lines += "ab\n";
  const std::string short_lines = folder.Write("tree/b.fic", lines);
  lines.assign(60'000'000, '\n');
  const std::string empty_lines = folder.Write("tree/c.fic", lines);
  lines = std::string();
  const std::string skipped = "Impossible d'ouvrir le fichier " + short_lines +
                              "\nImpossible d'ouvrir le fichier " + empty_lines + "\n";
  struct Case {
    std::vector<std::string> command;
    std::string out;
  };
  const Case cases[] = {
      {{"search", "chat", tree},
       "Résultats de la recherche sur / Results for: chat.\nchat : cat (T·" + tree +
           "/a.fic¸)\n1 résultats (sur 1 termes) / 1 results (over 1 terms):\n"},
      {{"export", "tsv", tree, folder / "tsv"}, folder / "tsv/a.tsv\n"},
      {{"export", "anki", tree, folder / "all.apkg"}, folder / "all.apkg\n"},
  };
  for (const Case& c : cases) {
    const QuillaneRun run = RunQuillane(c.command, {.cgroup_procs = cgroup.procs()});
    EXPECT_EQ(run.status, 0) << c.command[0] << " " << c.command[1];
    EXPECT_EQ(run.out, c.out) << c.command[0] << " " << c.command[1];
    EXPECT_EQ(run.err, skipped) << c.command[0] << " " << c.command[1];
  }
}

// A KVTML file whose parse would hold more than the cgroup allows (eight
// bytes an empty entry, each one a fiche's two lines) stops the conversion
// with the error that names it, after the file before it, rather than the
// kernel ending it.
TEST(ResourceLimitTest, KvtmlFileWhoseParseWouldPassTheMemoryCgroupEndsTheRunWithTheOpenError) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
  MemoryCgroup cgroup(300 << 20);
  if (!cgroup.error().empty()) GTEST_SKIP() << cgroup.error();
  TempFolder folder;
  folder.Write("a.kvtml", OldKvtmlBytes("Titre", {{"chat", "cat"}}));
  std::string entries;
  for (int i = 0; i < 5'000'000; ++i) entries += "<entry/>";
  const std::string big =
      folder.Write("b.kvtml", "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><entries>" +
                                  entries + "</entries></kvtml>\n");
  entries = std::string();
  const QuillaneRun run = RunQuillane({"convert", folder.path()}, {.cgroup_procs = cgroup.procs()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, folder / "a.fic\n");
  EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + big + ".\n");
}

// Under any address-space limit, from too little to start to enough for all,
// every command ends by itself: all it should give (a fiche that does not fit
// named as skipped), or status 1 with the one line that says why after the
// fiches skipped so far, never a signal. The tree holds many small fiches, a few big ones full of
// results, and KVTML files to convert.
TEST(ResourceLimitTest, EveryCommandUnderEveryAddressSpaceLimitEndsWithItsResultsOrOutOfMemory) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  TempFolder folder;
  const std::string tree = folder / "tree", kvtml = folder / "kvtml";
  std::vector<std::u16string> big = {u"Grande"};
  for (int i = 0; i < 60'000; ++i) {
    big.push_back(u"chat " + std::u16string(1, u'a' + i % 26));
    big.push_back(u"cat");
  }
  for (int i = 0; i < 400; ++i) {
    const std::string name = "tree/d" + std::to_string(i % 8) + "/f" + std::to_string(i) + ".fic";
    folder.Write(name, i % 100 == 0 ? FicheBytes(big) : FicheBytes({u"T", u"chat", u"cat"}));
  }
  for (int i = 0; i < 20; ++i) {
    folder.Write("kvtml/v" + std::to_string(i) + ".kvtml",
                 OldKvtmlBytes("Titre", {{"chat", "cat"}}));
  }
  const std::vector<std::vector<std::string>> commands = {
      {"search", "chat", tree},
      {"convert", kvtml},
      {"export", "tsv", tree, folder / "tsv"},
      {"export", "anki", tree, folder / "all.apkg"},
  };
  for (rlim_t megabytes = 60; megabytes <= 600; megabytes += 20) {
    for (const std::vector<std::string>& command : commands) {
      const std::string what = command[0] + " " + command[1] + " " + std::to_string(megabytes);
      const QuillaneRun run = RunQuillane(command, {.address_space_limit = megabytes << 20});
      ASSERT_TRUE(run.status == 0 || run.status == 1) << what << ": " << run.status;
      // The fiches skipped as the run went, then the error that ended it.
      std::string_view err = run.err;
      if (run.status == 1) {
        ASSERT_TRUE(err.ends_with(kOutOfMemory)) << what << ": " << run.err;
        err.remove_suffix(std::string_view(kOutOfMemory).size());
      }
      for (const std::string_view line :
           std::views::split(err, '\n') | std::views::transform([](auto part) {
             return std::string_view(part.begin(), part.end());
           })) {
        EXPECT_TRUE(line.empty() || line.starts_with("Impossible d'ouvrir le fichier " + tree))
            << what << ": " << run.err;
      }
      std::filesystem::remove_all(folder / "tsv");
      std::filesystem::remove(folder / "all.apkg");
      for (int i = 0; i < 20; ++i) {
        std::filesystem::remove(kvtml + "/v" + std::to_string(i) + ".fic");
      }
    }
  }
}

}  // namespace
}  // namespace quillane
