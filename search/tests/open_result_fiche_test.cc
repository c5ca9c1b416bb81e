#include "search/open_result_fiche.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/error.h"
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

TEST(OpenResultFicheTest, StartsTheDesktopDefaultOnTheRecordsPath) {
  RecordingLauncher launcher;
  EXPECT_EQ(OpenResultFiche(TwoResults(), 1, "", launcher), "xdg-open \"/f/ca.fic\"");
  EXPECT_THAT(launcher.started, ElementsAre(ElementsAre("xdg-open", "/f/ca.fic")));
}

TEST(OpenResultFicheTest, EditorSettingWordsThenThePathAsOneArgument) {
  RecordingLauncher launcher;
  EXPECT_EQ(OpenResultFiche(TwoResults(), 2, "\"/opt/my editor/ed\" --new-window", launcher),
            "\"/opt/my editor/ed\" --new-window \"/f/it's \"$(rm -rf ~)\" a.fic\"");
  EXPECT_THAT(launcher.started, ElementsAre(ElementsAre("/opt/my editor/ed", "--new-window",
                                                        "/f/it's \"$(rm -rf ~)\" a.fic")));
}

TEST(OpenResultFicheTest, HintLineStartsNothing) {
  RecordingLauncher launcher;
  EXPECT_EQ(OpenResultFiche(TwoResults(), 0, "", launcher), "xdg-open \"\"");
  EXPECT_TRUE(launcher.started.empty());
}

TEST(OpenResultFicheTest, IndexOutsideTheListIsTheListIndexError) {
  RecordingLauncher launcher;
  for (int index : {-1, 3, -7}) {
    EXPECT_EQ(ErrorOf([&] { OpenResultFiche(TwoResults(), index, "", launcher); }),
              "Indice de liste hors limites (" + std::to_string(index) + ")");
  }
  EXPECT_TRUE(launcher.started.empty());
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

// The real launcher: no shell reads the arguments, and nothing is left to reap.
TEST(PosixLauncherTest, StartsDetachedWithoutAShell) {
  TempFolder folder;
  const std::string target = folder / "a $(echo b) 'c'.txt";
  PosixLauncher launcher;
  launcher.Start({"touch", target});
  launcher.Start({"/no/such/program", "x"});  // ignored
  launcher.Start({});
  for (int i = 0; i < 500 && !std::filesystem::exists(target); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace quillane
