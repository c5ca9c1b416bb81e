// The commands under limits on descriptors and memory: all they should give,
// or the error that names what ran out; never fewer results with success.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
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

}  // namespace
}  // namespace quillane
