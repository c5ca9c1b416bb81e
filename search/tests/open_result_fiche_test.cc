#include "search/open_result_fiche.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/error.h"
#include "platform/fake_file_system.h"
#include "testing/error_of.h"
#include "testing/recording_launcher.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

using testing::ElementsAre;

ResultList TwoResults() {
  ResultList list;
  list.header = u"Résultats de la recherche sur / Results for: col.";
  // The title holds a "·": the path comes from the record, not from the markers.
  list.results.Add(
      {u"col·legi", u" : ", u"school", u" (", u"Català·Catalan", u"·", u"/f/ca.fic", u"¸)"}, 0,
      "/f/ca.fic");
  list.results.Add({u"x", u" : ", u"y", u" (", u"T", u"·", u"/f/it's \"$(rm -rf ~)\" a.fic", u"¸)"},
                   1, "/f/it's \"$(rm -rf ~)\" a.fic");
  return list;
}

// The fiches of TwoResults().
class Fiches : public FakeFileSystem {
 public:
  Fiches() {
    const ResultList list = TwoResults();
    for (size_t i = 0; i < list.results.size(); ++i) AddFile(std::string(list.results.Path(i)), "");
  }
};

TEST(OpenResultFicheTest, StartsTheDesktopDefaultOnTheRecordsPath) {
  RecordingLauncher launcher;
  Fiches fiches;
  EXPECT_EQ(OpenResultFiche(TwoResults(), 1, "", fiches, launcher), "xdg-open \"/f/ca.fic\"");
  EXPECT_THAT(launcher.started, ElementsAre(ElementsAre("xdg-open", "/f/ca.fic")));
}

TEST(OpenResultFicheTest, EditorSettingWordsThenThePathAsOneArgument) {
  RecordingLauncher launcher;
  Fiches fiches;
  EXPECT_EQ(
      OpenResultFiche(TwoResults(), 2, "\"/opt/my editor/ed\" --new-window", fiches, launcher),
      "\"/opt/my editor/ed\" --new-window \"/f/it's \"$(rm -rf ~)\" a.fic\"");
  EXPECT_THAT(launcher.started, ElementsAre(ElementsAre("/opt/my editor/ed", "--new-window",
                                                        "/f/it's \"$(rm -rf ~)\" a.fic")));
}

TEST(OpenResultFicheTest, HintLineStartsNothing) {
  RecordingLauncher launcher;
  Fiches fiches;
  EXPECT_EQ(OpenResultFiche(TwoResults(), 0, "", fiches, launcher), "xdg-open \"\"");
  EXPECT_TRUE(launcher.started.empty());
}

TEST(OpenResultFicheTest, IndexOutsideTheListIsTheListIndexError) {
  RecordingLauncher launcher;
  Fiches fiches;
  for (int index : {-1, 3, -7}) {
    EXPECT_EQ(ErrorOf([&] { OpenResultFiche(TwoResults(), index, "", fiches, launcher); }),
              "Indice de liste hors limites (" + std::to_string(index) + ")");
  }
  EXPECT_TRUE(launcher.started.empty());
}

// A fiche removed, or replaced by a folder, since the search is named and
// nothing is started; a program that cannot be started is named.
TEST(OpenResultFicheTest, FicheGoneOrProgramThatCannotStartIsAnError) {
  RecordingLauncher launcher;
  Fiches fiches;
  fiches.Remove("/f/ca.fic");
  EXPECT_EQ(ErrorOf([&] { OpenResultFiche(TwoResults(), 1, "", fiches, launcher); }),
            "Impossible d'ouvrir le fichier /f/ca.fic");
  fiches.AddFolder("/f/ca.fic");
  EXPECT_EQ(ErrorOf([&] { OpenResultFiche(TwoResults(), 1, "", fiches, launcher); }),
            "Impossible d'ouvrir le fichier /f/ca.fic");
  EXPECT_TRUE(launcher.started.empty());

  launcher.starts = false;
  for (const auto& [editor, program] : {std::pair{"", "xdg-open"}, {"ka\x1Bte -n", "ka?te"}}) {
    EXPECT_EQ(ErrorOf([&] { OpenResultFiche(TwoResults(), 2, editor, fiches, launcher); }),
              std::string("Impossible de lancer / Cannot start: ") + program);
  }
}

// The rules of QProcess::splitCommand.
TEST(SplitCommandTest, SplitsLikeQt) {
  struct Case {
    const char* command;
    std::vector<std::string> words;
  };
  for (const Case& c :
       std::vector<Case>{{"gedit --new", {"gedit", "--new"}},
                         {"\"a b\" c", {"a b", "c"}},
                         {"a\\ b", {"a\\", "b"}},
                         {"'a b'", {"'a", "b'"}},
                         {"\"\"\"x\"\"\"", {"\"x\""}},
                         {"a\"b c\"d", {"ab cd"}},
                         {"\"\"", {}},
                         {"\"a b", {"a b"}},
                         {"   ", {}},
                         {"a\"\"\"b", {"a\"b"}},
                         {"\"\"\"\"", {"\""}},
                         {"a\tb\xC2\xA0"
                          "c",
                          {"a", "b", "c"}},
                         {"x \"\" y", {"x", "y"}},
                         {"$(touch x); `y` | z", {"$(touch", "x);", "`y`", "|", "z"}}}) {
    EXPECT_EQ(SplitCommand(c.command), c.words) << c.command;
  }
}

// The real launcher: no shell reads the arguments, it tells a program that
// could not start, and nothing is left to reap.
TEST(PosixLauncherTest, StartsDetachedWithoutAShell) {
  TempFolder folder;
  const std::string target = folder / "a $(echo b) 'c'.txt";
  const std::string not_executable = folder.Write("plain", "echo x\n");
  PosixLauncher launcher;
  EXPECT_TRUE(launcher.Start({"touch", target}));
  EXPECT_FALSE(launcher.Start({"/no/such/program", "x"}));
  EXPECT_FALSE(launcher.Start({"no-such-program-in-path"}));
  EXPECT_FALSE(launcher.Start({not_executable}));
  EXPECT_TRUE(launcher.Start({}));
  for (int i = 0; i < 500 && !std::filesystem::exists(target); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace quillane
