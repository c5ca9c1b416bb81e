#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "fiche/tests/temp_folder.h"

namespace quillane {
namespace {

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the built `quillane search ARGS` with the settings folder `config`,
// capturing both streams.
CommandRun RunQuillaneSearch(const std::vector<std::string>& args, const std::string& config) {
  TempFolder folder;
  const std::string out_path = folder / "out", err_path = folder / "err";
  std::vector<std::string> argv = {QUILLANE_BINARY, "search"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argv_c;
  for (std::string& arg : argv) argv_c.push_back(arg.data());
  argv_c.push_back(nullptr);
  std::string config_env = "XDG_CONFIG_HOME=" + config;
  char lc_all[] = "LC_ALL=C.UTF-8";
  char* envp[] = {config_env.data(), lc_all, nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0644);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv_c[0], &files, nullptr, argv_c.data(), envp) == 0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&files);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.Read("out"), folder.Read("err")};
}

CommandRun RunSearchCaptured(const std::vector<std::string>& args) {
  TempFolder config;
  return RunQuillaneSearch(args, config.path());
}

const std::string kSamples = QUILLANE_SAMPLE_FICHES;

TEST(SearchCommandTest, PrintsWhatTheWindowShowsOverTheSamples) {
  const CommandRun run = RunSearchCaptured({"chat", kSamples});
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
  const CommandRun run = RunSearchCaptured({"--", "-cat", kSamples});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("the she-cat : la chatte"), std::string::npos);
}

// The header keeps the word as typed; the search tests it as "?" in ANSI.
TEST(SearchCommandTest, WordBeyondU0000FFFFIsKeptInTheHeaderAndSearchedAsAQuestionMark) {
  const CommandRun run = RunSearchCaptured({"\xF0\x9F\x98\x80", kSamples});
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
    const CommandRun run = RunSearchCaptured(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(" / "), std::string::npos) << run.err;  // bilingual
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST(SearchCommandTest, UnknownCodePageSettingIsAWarning) {
  TempFolder config;
  config.Write("Zephyl/Quillane.conf", "[General]\ncodepage=no-such-page\n");
  const CommandRun run = RunQuillaneSearch({"chat", kSamples}, config.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("no-such-page"), std::string::npos);
  EXPECT_NE(run.out.find("4 résultats"), std::string::npos);
}

}  // namespace
}  // namespace quillane
