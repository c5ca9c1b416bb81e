#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "testing/run_quillane.h"

namespace quillane {
namespace {

// Each usage error is one bilingual line that names the problem and where the
// command's usage is shown; nothing is printed on standard output.
TEST(CommandLineTest, UsageErrorsNameTheProblemInOneBilingualLine) {
  const struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"search"}, "Argument manquant : MOT / Missing argument: WORD (quillane search --help)\n"},
      {{"search", "-x", "chat"},
       "Option inconnue : -x / Unknown option: -x (quillane search --help)\n"},
      {{"search", "a", "b", "c"},
       "Argument en trop : c / Extra argument: c (quillane search --help)\n"},
      {{"convert", "a", "b"},
       "Argument en trop : b / Extra argument: b (quillane convert --help)\n"},
      {{"export", "xml", "a", "b"},
       "Format inconnu : xml / Unknown format: xml (quillane export --help)\n"},
      {{"export", "--locales", "fr", "kvtml", "a"},
       "Argument manquant : SORTIE|FICHIER / Missing argument: OUTDIR|FILE (quillane export "
       "--help)\n"},
      {{"export", "--locales", "fr", "kvtml", "a", "b"},
       "--locales : deux codes de langue pour kvtml, comme fr,en : fr / --locales: two language "
       "codes for kvtml, such as fr,en: fr (quillane export --help)\n"},
      {{"export", "kvtml", "a", "b", "--locales"},
       "Valeur manquante : --locales / Missing value: --locales (quillane export --help)\n"},
      {{"export", "--bell\a", "kvtml", "a", "b"},
       "Option inconnue : --bell? / Unknown option: --bell? (quillane export --help)\n"},
      {{"frobnicate"},
       "Commande inconnue : frobnicate / Unknown command: frobnicate "
       "(quillane --help)\n"},
  };
  for (const Case& c : cases) {
    const QuillaneRun run = RunQuillane(c.args);
    EXPECT_EQ(run.status, kExitUsage) << testing::PrintToString(c.args);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// "--help" (or "-h") anywhere before "--" shows the command's usage and runs nothing.
TEST(CommandLineTest, HelpAfterACommandShowsItsUsage) {
  const struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"search", "--help"}, "Usage: quillane search [--] WORD [FOLDER]\n"},
      {{"search", "chat", "-h"}, "Usage: quillane search [--] WORD [FOLDER]\n"},
      {{"convert", "--help"}, "Usage: quillane convert [--] [FOLDER]\n"},
      {{"export", "kvtml", "--help", "/no/such/folder"},
       "Usage: quillane export [--locales TERM,TRANSLATION] kvtml|tsv [--] FOLDER OUTDIR\n"},
  };
  for (const Case& c : cases) {
    const QuillaneRun run = RunQuillane(c.args);
    EXPECT_EQ(run.status, kExitOk) << testing::PrintToString(c.args);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(c.first_line)) << run.out;
    EXPECT_NE(run.out.find("Exit status:"), std::string::npos);
  }
}

// After "--", "--help" is an operand: here the word searched for.
TEST(CommandLineTest, HelpAfterTheEndOfOptionsIsAnOperand) {
  const QuillaneRun run = RunQuillane({"search", "--", "--help", QUILLANE_SAMPLE_FICHES});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_NE(run.out.find("\n0 résultats (sur "), std::string::npos) << run.out;
}

// The tool's --help and the README show the same synopsis of every command.
TEST(CommandLineTest, ReadmeAndHelpShowTheSameSynopses) {
  const QuillaneRun help = RunQuillane({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  std::ifstream file(QUILLANE_README);
  std::stringstream readme;
  readme << file.rdbuf();
  for (const Command& command : Commands()) {
    for (const std::string& synopsis : SynopsisLines(*command.syntax)) {
      EXPECT_NE(help.out.find(synopsis + "\n"), std::string::npos) << synopsis;
      EXPECT_NE(readme.str().find(synopsis + " "), std::string::npos) << synopsis;
    }
  }
}

}  // namespace
}  // namespace quillane
