#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/anki_text.h"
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
  EXPECT_EQ(folder.Read("out/new/a.tsv"), "#separator:tab\n#html:false\nle chat\tthe cat\n");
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

// --locales takes the language codes KDE writes, script and variant included.
TEST(ExportCommand, LocalesTakeKdeLanguageCodes) {
  TempFolder folder;
  folder.Write("fiches/a.fic", FicheBytes({u"A", u"x", u"y"}));
  const struct Case {
    std::string locales;
    bool taken;
  } cases[] = {
      {"sr@latin,ca@valencia", true},
      {"pt_BR,zh-Hant-TW", true},
      {"fr,eng", true},
      {"f,en", false},
      {"fr,en@", false},
      {"fr_,en", false},
      {"fr,en@x1", false},
      {"frnc,en", false},
      {"fr,en,de", false},
  };
  for (const Case& c : cases) {
    const std::string out = folder / ("out-" + c.locales);
    const QuillaneRun run = RunExport({"--locales", c.locales, "kvtml", folder / "fiches", out});
    EXPECT_EQ(run.status, c.taken ? 0 : 2) << c.locales << ": " << run.err;
    if (c.taken) {
      const std::string term = c.locales.substr(0, c.locales.find(','));
      EXPECT_NE(folder.Read("out-" + c.locales + "/a.kvtml").find("<locale>" + term + "</locale>"),
                std::string::npos);
    }
  }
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
  EXPECT_EQ(run.err, "Impossible de créer le fichier / Cannot create the file: " +
                         folder / "out/b.kvtml (Is a directory)\n");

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

// Three fiches in two folders, in three encodings, with a title holding "::",
// a term that begins with "#" and a translation that begins with '"', read back
// by Anki's rules: every pair, three decks below one root, unique GUIDs.
TEST(ExportCommand, AnkiReadsEveryPairOfTheCollectionBack) {
  TempFolder folder;
  folder.Write("Fiches/animaux.fic",
               FicheBytes({u"Animaux", u"#chat", u"\"cat\"", u"le chien", u"the dog"}));
  folder.Write("Fiches/espagnol/verbos.fic",
               "\xEF\xBB\xBFVerbos::irregulares\r\nser\r\n\xC3\xAAtre\r\n");       // UTF-8
  folder.Write("Fiches/espagnol/casa.fic", " Casa \r\nla casa\r\nla maison\r\n");  // ANSI
  const QuillaneRun run = RunExport({"anki", folder / "Fiches", folder / "collection.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, folder / "collection.txt\n");

  const AnkiText text = ReadAnkiText(folder.Read("collection.txt"));
  EXPECT_EQ(text.headers.at("separator"), "tab");
  EXPECT_EQ(text.headers.at("deck column"), "3");
  EXPECT_EQ(text.headers.at("guid column"), "4");
  EXPECT_EQ(text.headers.count("columns"), 0u);
  std::vector<std::vector<std::string>> pairs_and_decks;
  std::set<std::string> guids;
  for (const std::vector<std::string>& note : text.notes) {
    ASSERT_EQ(note.size(), 4u);
    pairs_and_decks.push_back({note[0], note[1], note[2]});
    guids.insert(note[3]);
  }
  EXPECT_EQ(pairs_and_decks, (std::vector<std::vector<std::string>>{
                                 {"#chat", "\"cat\"", "Fiches::Animaux"},
                                 {"le chien", "the dog", "Fiches::Animaux"},
                                 {"la casa", "la maison", "Fiches::espagnol::Casa"},
                                 {"ser", "être", "Fiches::espagnol::Verbos：：irregulares"}}));
  EXPECT_EQ(guids.size(), 4u);

  // Never overwritten: the next export takes the next free name.
  const QuillaneRun again =
      RunExport({"anki", "--deck", "Langues", folder / "Fiches", folder / "collection.txt"});
  EXPECT_EQ(again.out, folder / "collection+.txt\n");
  EXPECT_EQ(ReadAnkiText(folder.Read("collection+.txt")).notes.at(0).at(2), "Langues::Animaux");
}

// Each run hashes under its own key: the notes, their decks and their GUIDs
// (of terms that recur in a fiche, of titles shared in a folder) are the same.
TEST(ExportCommand, AnkiGivesTheSameFileFromRunToRun) {
  TempFolder folder;
  std::vector<std::u16string> lines = {u"Verbes"};
  for (int i = 0; i < 200; ++i) {
    lines.push_back(u"terme " + std::u16string(1, static_cast<char16_t>(u'a' + i % 7)));
    lines.push_back(u"sens " + std::u16string(1, static_cast<char16_t>(u'a' + i % 11)));
  }
  folder.Write("Fiches/a.fic", FicheBytes(lines));
  folder.Write("Fiches/b.fic", FicheBytes(lines));
  folder.Write("Fiches/c.fic", FicheBytes({u"VERBES", u"x", u"y"}));
  const QuillaneRun first = RunExport({"anki", folder / "Fiches", folder / "first.txt"});
  const QuillaneRun second = RunExport({"anki", folder / "Fiches", folder / "second.txt"});
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(second.status, 0);
  const AnkiText text = ReadAnkiText(folder.Read("first.txt"));
  std::set<std::string> guids;
  for (const std::vector<std::string>& note : text.notes) guids.insert(note.at(3));
  EXPECT_EQ(guids.size(), 401u);
  EXPECT_EQ(text.notes.at(0).at(2), "Fiches::Verbes (a)");
  EXPECT_EQ(folder.Read("first.txt"), folder.Read("second.txt"));
}

TEST(ExportCommand, AnkiUsageAndFilesThatCannotBeWritten) {
  TempFolder folder;
  const std::string fiches = folder.MakeFolder("Fiches");
  folder.Write("Fiches/a.fic", FicheBytes({u"A", u"x", u"y"}));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"anki", fiches},
           {"--deck", "D", "tsv", fiches, folder / "out"},
           {"--locales", "fr,en", "anki", fiches, folder / "c.txt"},
           {"anki", fiches, folder / "c.txt", "--deck"},
           {"anki", "--deck", " :: ", fiches, folder / "c.txt"},
           {"anki", folder / "missing", folder / "c.txt"},
           {"anki", fiches, folder / "missing/c.txt"},
           {"anki", fiches, folder.path()},
           {"anki", fiches, ""}}) {
    const QuillaneRun run = RunExport(args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(RunExport({"anki", "--deck", " :: ", fiches, folder / "c.txt"}).err,
            "Nom de paquet vide / Empty deck name:  :: \n");

  // A full disk: the run fails and leaves no file, named or not.
  folder.Write("Fiches/big.fic", FicheBytes(std::vector<std::u16string>(20000, u"mot")));
  QuillaneOptions limited;
  limited.file_size_limit = 4096;
  const std::string out = folder.MakeFolder("out");
  const QuillaneRun full = RunExport({"anki", fiches, out + "/c.txt"}, limited);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.err, "Impossible de créer le fichier / Cannot create the file: " + out +
                          "/c.txt (File too large)\n");
  EXPECT_TRUE(fs::is_empty(out));
}

// A FILE that cannot be created is one bilingual line with the system's cause,
// status 2, and nothing is written.
TEST(ExportCommand, AFileThatCannotBeCreatedSaysWhy) {
  TempFolder folder;
  const std::string fiches = folder.MakeFolder("Fiches");
  folder.Write("Fiches/a.fic", FicheBytes({u"A", u"x", u"y"}));
  const std::string box = "Impossible de créer le fichier / Cannot create the file: ";
  struct Case {
    std::string file;
    std::string err;
  } cases[] = {
      {folder / "missing/c.txt", box + folder / "missing/c.txt (No such file or directory)\n"},
      {fiches, box + fiches + " (Is a directory)\n"},
      {folder / "Fiches/a.fic/c.txt", box + folder / "Fiches/a.fic/c.txt (Not a directory)\n"},
  };
  for (const Case& c : cases) {
    const QuillaneRun run = RunExport({"anki", fiches, c.file});
    EXPECT_EQ(run.status, 2) << c.file;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// Every export names a problem as `search` does: one line, no full stop.
TEST(ExportCommand, EveryExportEndsItsErrorLineAsTheSearchDoes) {
  TempFolder folder;
  const std::string missing = folder / "missing";
  const std::string line =
      "Dossier introuvable ou inaccessible / Folder not found or not accessible: " + missing + "\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"search", "mot", missing},
                                             {"export", "kvtml", missing, folder / "out"},
                                             {"export", "tsv", missing, folder / "out"},
                                             {"export", "anki", missing, folder / "c.txt"}}) {
    const QuillaneRun run = RunQuillane(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, line) << args[0];
  }
}

TEST(ExportCommand, HelpShowsTheCommand) {
  const QuillaneRun run = RunQuillane({"--help"});
  EXPECT_NE(run.out.find("quillane export [--locales TERM,TRANSLATION] kvtml|tsv [--] FOLDER "
                         "OUTDIR\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quillane
