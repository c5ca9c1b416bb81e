#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/fiche_bytes.h"
#include "testing/run_quillane.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;

QuillaneRun RunExport(std::vector<std::string> args, const QuillaneOptions& options = {}) {
  args.insert(args.begin(), "export");
  return RunQuillane(args, options);
}

TEST(ExportCommand, WritesKvtmlAndTsvAndListsEachFile) {
  TempFolder folder;
  folder.Write("fiches/a.fic", FicheBytes({u"Animaux", u"le chat", u"the cat"}));
  folder.Write("fiches/sub/b.FIC", FicheBytes({u"B", u"x", u"y"}));
  const std::string out = folder / "out/new";

  const QuillaneRun kvtml =
      RunExport({"--locales", "fr,en", "kvtml", "--", folder / "fiches", out});
  EXPECT_EQ(kvtml.status, 0);
  EXPECT_EQ(kvtml.err, "");
  EXPECT_EQ(kvtml.out, out + "/a.kvtml\n" + out + "/sub/b.kvtml\n");
  EXPECT_NE(folder.Read("out/new/a.kvtml").find("<locale>fr</locale>"), std::string::npos);

  // Relative paths, from the working folder; a second run takes "+" names.
  QuillaneOptions in_folder;
  in_folder.working_folder = folder.path();
  const QuillaneRun tsv = RunExport({"tsv", "fiches", "out/new"}, in_folder);
  EXPECT_EQ(tsv.status, 0);
  EXPECT_EQ(tsv.out, out + "/a.tsv\n" + out + "/sub/b.tsv\n");
  EXPECT_EQ(folder.Read("out/new/a.tsv"),
            "#separator:tab\n#html:false\nle chat\tthe cat\n");
  const QuillaneRun again = RunExport({"--locales=de,fr", "kvtml", folder / "fiches", out});
  EXPECT_EQ(again.out, out + "/a+.kvtml\n" + out + "/sub/b+.kvtml\n");
  EXPECT_NE(folder.Read("out/new/a+.kvtml").find("<locale>de</locale>"), std::string::npos);
}

// A fiche whose characters KVTML cannot carry is named and written.
TEST(ExportCommand, NamesFichesWithReplacedCharacters) {
  TempFolder folder;
  folder.Write("fiches/a.fic", FicheBytes({u"A", std::u16string(u"bell\u0007", 5)}));
  folder.Write("fiches/c.fic", FicheBytes({u"C"}));
  const QuillaneRun run = RunExport({"kvtml", folder / "fiches", folder / "out"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, folder / "out/a.kvtml\n" + folder / "out/c.kvtml\n");
  EXPECT_EQ(run.err, "Caractères remplacés par U+FFFD / Characters replaced by U+FFFD: " +
                         folder / "fiches/a.fic\n");
}

// A fiche that cannot be read (here: too large for the memory allowed) is named
// and skipped.
TEST(ExportCommand, NamesAndSkipsFichesThatCannotBeRead) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  TempFolder folder;
  folder.Write("fiches/a.fic", FicheBytes({u"A"}));
  const std::string big = folder.Write("fiches/big.fic", "");
  fs::resize_file(big, size_t{1} << 30);  // sparse
  folder.Write("fiches/c.fic", FicheBytes({u"C"}));
  QuillaneOptions limited;
  limited.address_space_limit = size_t{512} << 20;
  const QuillaneRun run = RunExport({"tsv", folder / "fiches", folder / "out"}, limited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, folder / "out/a.tsv\n" + folder / "out/c.tsv\n");
  EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + folder / "fiches/big.fic\n");
}

TEST(ExportCommand, UsageFoldersThatCannotBeEnteredOrMadeAndNesting) {
  TempFolder folder;
  const std::string fiches = folder.MakeFolder("fiches");
  folder.Write("fiches/a.fic", FicheBytes({u"A"}));
  const std::string file = folder.Write("file", "");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"kvtml", fiches},
           {"xml", fiches, folder / "out"},
           {"-x", "kvtml", fiches, folder / "out"},
           {"kvtml", fiches, folder / "out", "extra"},
           {"--locales", "fr", "kvtml", fiches, folder / "out"},
           {"--locales", "fr,e n", "kvtml", fiches, folder / "out"},
           {"--locales=fr,en", "tsv", fiches, folder / "out"},
           {"kvtml", fiches, folder / "out", "--locales"},
           {"kvtml", folder / "missing", folder / "out"},
           {"kvtml", "", folder / "out"},
           {"kvtml", fiches, ""},
           {"kvtml", fiches, file + "/out"},
           {"kvtml", fiches, fiches},
           {"kvtml", fiches, fiches + "/out"},
           {"tsv", fiches, folder.path()}}) {
    const QuillaneRun run = RunExport(args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(RunExport({"kvtml", fiches, fiches + "/out"}).err,
            "Dossiers imbriqués / Nested folders: " + fiches + ", " + fiches + "/out\n");
  EXPECT_FALSE(fs::exists(folder / "out"));
  EXPECT_FALSE(fs::exists(fiches + "/out"));
}

TEST(ExportCommand, AWriteFailureStopsTheRunWithWhatWasWritten) {
  TempFolder folder;
  folder.Write("fiches/a.fic", FicheBytes({u"A"}));
  folder.Write("fiches/b.fic", FicheBytes({u"B"}));
  folder.Write("fiches/sub/c.fic", FicheBytes({u"C"}));
  folder.MakeFolder("out/b.kvtml");
  const QuillaneRun run = RunExport({"kvtml", folder / "fiches", folder / "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, folder / "out/a.kvtml\n");
  EXPECT_EQ(run.err, "Impossible de créer le fichier " + folder / "out/b.kvtml.\n");

  // A link planted in the output folder is never followed.
  folder.MakeFolder("victim");
  fs::remove(folder / "out/b.kvtml");
  fs::create_directory_symlink(folder / "victim", folder / "out/sub");
  const QuillaneRun planted = RunExport({"tsv", folder / "fiches", folder / "out"});
  EXPECT_EQ(planted.status, 1);
  EXPECT_EQ(planted.out, folder / "out/a.tsv\n" + folder / "out/b.tsv\n");
  EXPECT_EQ(planted.err,
            "Impossible de créer le dossier / Cannot create the folder: " + folder / "out/sub.\n");
  EXPECT_TRUE(fs::is_empty(folder / "victim"));
}

TEST(ExportCommand, HelpShowsTheCommand) {
  const QuillaneRun run = RunQuillane({"--help"});
  EXPECT_NE(run.out.find("quillane export [--locales TERM,TRANSLATION] kvtml|tsv [--] FOLDER "
                         "OUTDIR\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quillane
