#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "fiche/fiche_lines.h"
#include "platform/posix_file_system.h"
#include "search/search_fiches.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

// Runs `quillane convert ARGS` in this process, capturing both streams.
CommandRun RunConvertCaptured(const std::vector<std::string>& args) {
  TempFolder folder;
  const std::string out_path = folder / "out", err_path = folder / "err";
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(1), saved_err = dup(2);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT, 0644);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT, 0644);
  dup2(out, 1);
  dup2(err, 2);
  const int status = RunConvert(args);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  for (int fd : {out, err, saved_out, saved_err}) close(fd);
  return {status, folder.Read("out"), folder.Read("err")};
}

// The same with the settings folder `config` in place of the user's.
CommandRun RunConvertWithSettings(const TempFolder& config, const std::vector<std::string>& args) {
  const char* const saved = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_value = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  const CommandRun run = RunConvertCaptured(args);
  if (saved) {
    setenv("XDG_CONFIG_HOME", saved_value.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  return run;
}

// The old KWordQuiz form, UTF-8 without byte order mark.
std::string OldKvtml(const std::string& title, const std::string& term,
                     const std::string& translation) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE kvtml SYSTEM \"kvoctrain.dtd\">\n"
         "<kvtml encoding=\"UTF-8\" generator=\"kwordquiz 0.9.2\" cols=\"2\" lines=\"1\" title=\"" +
         title + "\">\n" + "  <e>\n" + "    <o width=\"250\">" + term + "</o>\n" +
         "    <t width=\"250\">" + translation + "</t>\n" + "  </e>\n" + "</kvtml>\n";
}

TEST(ConvertCommand, PrintsTheFichesWrittenThatTheSearchThenFinds) {
  TempFolder folder;
  folder.Write("animaux.kvtml", OldKvtml("Animaux", "le chat", "the cat"));
  folder.Write("Caf\xC3\xA9.kvtml", OldKvtml("Boissons", "le caf\xC3\xA9", "coffee"));
  const CommandRun run = RunConvertCaptured({folder.path()});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, folder / "animaux.fic\n" + folder / "Caf\xC3\xA9.fic\n");

  const CodePage& page = CodePage::Windows1252();
  const Collation collation;
  PosixFileSystem lister;
  const SearchContext context{page, collation, lister, "/", {}, {}, {}};
  const RawResults cafe = SearchFiches(u"CAF\u00C9", folder.path(), context);
  ASSERT_EQ(cafe.size(), 1u);
  EXPECT_TRUE(cafe.Line(0).starts_with(u"le caf\u00E9 : coffee (Boissons"));
  EXPECT_EQ(cafe.Path(0), folder / "Caf\xC3\xA9.fic");
  const RawResults cat = SearchFiches(u"cat", folder.path(), context);
  ASSERT_EQ(cat.size(), 1u);
  EXPECT_TRUE(cat.Line(0).starts_with(u"the cat : le chat (Animaux"));
  EXPECT_EQ(cat.term_count, 2u);
}

TEST(ConvertCommand, DefaultsToTheWorkingFolderAndTakesDoubleDash) {
  TempFolder folder;
  folder.Write("-voc.kvtml", OldKvtml("T", "a", "b"));
  const std::string saved = std::filesystem::current_path();
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  const CommandRun first = RunConvertCaptured({});
  const CommandRun second = RunConvertCaptured({"--", "-voc.kvtml"});
  ASSERT_EQ(chdir(saved.c_str()), 0);
  EXPECT_EQ(first.status, kExitOk);
  EXPECT_EQ(first.out, folder / "-voc.fic\n");
  EXPECT_EQ(second.status, kExitOk);
  EXPECT_EQ(second.out, folder / "-voc+.fic\n");
}

TEST(ConvertCommand, AFailurePrintsWhatWasWrittenAndTheErrorBoxText) {
  TempFolder folder;
  folder.Write("a.kvtml", OldKvtml("T", "a", "b"));
  folder.Write("voc.kvtml", OldKvtml("T", "a", "b"));
  folder.MakeFolder("voc.fic");
  const CommandRun run = RunConvertCaptured({folder.path()});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.out, folder / "a.fic\n");
  EXPECT_EQ(run.err, "Impossible de créer le fichier " + folder / "voc.fic.\n");
}

TEST(ConvertCommand, UsageErrorsAndFoldersThatCannotBeEntered) {
  TempFolder folder;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-x"}, {"a", "b"}, {folder / "missing"}, {""}, {folder / "missing/x.kvtml"}}) {
    const CommandRun run = RunConvertCaptured(args);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ConvertCommand, UnknownCodePageSettingIsAWarning) {
  TempFolder config;
  config.Write("Zephyl/Quillane.conf", "[General]\ncodepage=no-such-page\n");
  TempFolder folder;
  folder.Write("voc.kvtml", OldKvtml("T", "a", "b"));
  const CommandRun run = RunConvertWithSettings(config, {folder.path()});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_NE(run.err.find("no-such-page"), std::string::npos);
  EXPECT_EQ(run.out, folder / "voc.fic\n");
}

TEST(ConvertCommand, SaysWhichKvtmlFilesItReadInTheCodePage) {
  TempFolder config;
  config.Write("Zephyl/Quillane.conf", "[General]\ncodepage=windows-1257\n");
  TempFolder folder;
  // It says UTF-8 and holds windows-1257 bytes: F0 is "š" there.
  const std::string mislabelled =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kvtml version=\"2.0\"><information><title>Gyv\xFBnai</title></information>\n"
      "<entries><entry><translation id=\"0\"><text>\xF0uo</text></translation>"
      "<translation id=\"1\"><text>dog</text></translation></entry></entries></kvtml>\n";
  folder.Write("a.kvtml", mislabelled);
  folder.Write("b\x1B[2J.kvtml", mislabelled);
  folder.Write("c.kvtml", OldKvtml("T", "a", "b"));
  const CommandRun run = RunConvertWithSettings(config, {folder.path()});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(run.out, folder / "a.fic\n" + folder / "b?[2J.fic\n" + folder / "c.fic\n");
  auto line = [](const std::string& path) {
    return "Fichier KVTML lu en windows-1257 : " + path +
           " / KVTML file read as windows-1257: " + path + "\n";
  };
  EXPECT_EQ(run.err, line(folder / "a.kvtml") + line(folder / "b?[2J.kvtml"));
  FicheLines fiche;
  PosixFileSystem file_system;
  fiche.Load(file_system, folder / "a.fic", CodePage::Windows1252());
  ASSERT_EQ(fiche.Count(), 3u);
  EXPECT_EQ(fiche.Line(0), u"Gyvūnai");
  EXPECT_EQ(fiche.Line(1), u"šuo");
}

}  // namespace
}  // namespace quillane
