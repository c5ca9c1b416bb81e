#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/run_quillane.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

// Runs the built `quillane search ARGS` with `options`.
// Options that read the settings of `config_folder`.
QuillaneOptions SettingsIn(const std::string& config_folder) {
  QuillaneOptions options;
  options.config_folder = config_folder;
  return options;
}

QuillaneRun RunQuillaneSearch(std::vector<std::string> args, const QuillaneOptions& options = {}) {
  args.insert(args.begin(), "search");
  return RunQuillane(args, options);
}

const std::string kSamples = QUILLANE_SAMPLE_FICHES;

TEST(SearchCommandTest, PrintsWhatTheWindowShowsOverTheSamples) {
  const QuillaneRun run = RunQuillaneSearch({"chat", kSamples});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Résultats de la recherche sur / Results for: chat.\n"
            "la chatte : the she-cat (Animaux / Animals·" +
                kSamples +
                "/animaux.fic¸)\n"
                "le chat : die Katze (Tiere / Animaux·" +
                kSamples +
                "/allemand/tiere.fic¸)\n"
                "le chat : el gato (En casa / À la maison·" +
                kSamples +
                "/espagnol/casa.fic¸)\n"
                "le chat : the cat (Animaux / Animals·" +
                kSamples +
                "/animaux.fic¸)\n"
                "4 résultats (sur 32 termes) / 4 results (over 32 terms):\n");
}

TEST(SearchCommandTest, DoubleDashLetsTheWordBeginWithADash) {
  const QuillaneRun run = RunQuillaneSearch({"--", "-cat", kSamples});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("the she-cat : la chatte"), std::string::npos);
}

// The header keeps the word as typed; the search tests it as "?" in ANSI.
TEST(SearchCommandTest, WordBeyondU0000FFFFIsKeptInTheHeaderAndSearchedAsAQuestionMark) {
  const QuillaneRun run = RunQuillaneSearch({"\xF0\x9F\x98\x80", kSamples});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Résultats de la recherche sur / Results for: \xF0\x9F\x98\x80.\n"
            "À quelle heure ? : At what time? (En voyage / Travelling·" +
                kSamples +
                "/Voyage.FIC¸)\n"
                "At what time? : À quelle heure ? (En voyage / Travelling·" +
                kSamples +
                "/Voyage.FIC¸)\n"
                "2 résultats (sur 32 termes) / 2 results (over 32 terms):\n");
}

TEST(SearchCommandTest, UsageErrorsAndFoldersThatCannotBeEntered) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"-x", "chat"},
                                             {"a", "b", "c"},
                                             {"chat", kSamples + "/missing"},
                                             {"chat", kSamples + "/animaux.fic"}}) {
    const QuillaneRun run = RunQuillaneSearch(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(" / "), std::string::npos) << run.err;  // bilingual
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST(SearchCommandTest, UnknownCodePageSettingIsAWarning) {
  TempFolder config;
  config.Write("Zephyl/Quillane.conf", "[General]\ncodepage=no-such-page\n");
  const QuillaneRun run = RunQuillaneSearch({"chat", kSamples}, SettingsIn(config.path()));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("no-such-page"), std::string::npos);
  EXPECT_NE(run.out.find("4 résultats"), std::string::npos);
}

TEST(SearchCommandTest, SettingsThatCannotBeUsedAreWarningsAndTheSearchRuns) {
  const struct Case {
    const char* name;
    std::string settings;  // empty: a FIFO that nothing writes to
    std::string warning;
  } cases[] = {
      {"fifo", "", "Réglages illisibles / Settings unreadable: CONF (not a regular file)\n"},
      {"utf16", "codepage=UTF-16BE\n",
       "Réglage codepage non ANSI : « UTF-16BE », windows-1252 est utilisée / codepage setting "
       "is not an ANSI code page: \"UTF-16BE\", windows-1252 is used\n"},
      {"ebcdic", "codepage=ibm-037\n",
       "Réglage codepage non ANSI : « ibm-037 », windows-1252 est utilisée / codepage setting "
       "is not an ANSI code page: \"ibm-037\", windows-1252 is used\n"},
      {"continuation", "editor=kate\n  -n\n",
       "Ligne de réglages ignorée / Settings line ignored: CONF:2\n"},
  };
  for (const Case& c : cases) {
    TempFolder config;
    const std::string conf = config / "Zephyl/Quillane.conf";
    if (c.settings.empty()) {
      config.MakeFolder("Zephyl");
      ASSERT_EQ(mkfifo(conf.c_str(), 0600), 0);
    } else {
      config.Write("Zephyl/Quillane.conf", c.settings);
    }
    std::string warning = c.warning;
    if (const size_t at = warning.find("CONF"); at != std::string::npos) {
      warning.replace(at, 4, conf);
    }
    const QuillaneRun run = RunQuillaneSearch({"chat", kSamples}, SettingsIn(config.path()));
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.err, warning) << c.name;
    EXPECT_NE(run.out.find("4 résultats"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace quillane
