// How every sub-command ends when its standard output cannot be written.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/fiche_bytes.h"
#include "testing/kvtml_bytes.h"
#include "testing/run_quillane.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

struct FullOutputCase {
  std::vector<std::string> args;  // FOLDER and OUT stand for folders of the test
  std::string message;
};

void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.args.front(); }

class FullOutputTest : public testing::TestWithParam<FullOutputCase> {};

// Standard output on a full disk (/dev/full): the job's own line on standard
// error, and status 1.
TEST_P(FullOutputTest, SaysThatItsOutputCannotBeWritten) {
  TempFolder folder;
  folder.Write("in/voc.kvtml", OldKvtmlBytes("Voc", {{"chat", "cat"}}));
  folder.Write("in/a.fic", FicheBytes({u"A", u"chat", u"cat"}));
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (arg == "FOLDER") arg = folder / "in";
    if (arg == "OUT") arg = folder / "out";
  }
  QuillaneOptions options;
  options.launcher = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
  const QuillaneRun run = RunQuillane(args, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FullOutputTest,
    testing::Values(
        FullOutputCase{{"search", "chat", "FOLDER"},
                       "Impossible d'écrire les résultats / Cannot write the results"},
        FullOutputCase{{"convert", "FOLDER"},
                       "Impossible d'écrire la liste des fiches / Cannot write the list of fiches"},
        FullOutputCase{{"export", "tsv", "FOLDER", "OUT"},
                       "Impossible d'écrire la liste des fichiers / Cannot write the list of "
                       "files"}));

}  // namespace
}  // namespace quillane
