// quillane export at the edges: names that hold control characters or are as
// long as a file name may be, folders it cannot enter, fiches that would not
// fit in memory, and folders nested through a bind mount.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testing/fiche_bytes.h"
#include "testing/run_quillane.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;

// True when `text` holds a byte that could drive a terminal: C0 but tab and
// line end, DEL, or a C1 control in UTF-8.
bool HoldsControlBytes(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && (text[i + 1] & 0xE0) == 0x80) return true;
  }
  return false;
}

// A launcher that runs the tool in a mount namespace of its own (as root of a
// user namespace when this process is not root) after the shell commands
// `setup`, so that a mount made for it is seen by it alone.
std::vector<std::string> InOwnMountNamespace(const std::string& setup) {
  return {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", setup + " && exec \"$0\" \"$@\""};
}

bool CanMakeMountNamespace() {
  return std::system("/usr/bin/unshare -rm true >/dev/null 2>&1") == 0;
}

struct PrintedNameCase {
  std::string fiche_name;
  std::string shown;  // the base name as the printed path shows it
};

void PrintTo(const PrintedNameCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.fiche_name);
}

class ExportPrintedNameTest : public testing::TestWithParam<PrintedNameCase> {};

// Every printed path is one line that cannot drive the terminal, as search
// and convert print theirs.
TEST_P(ExportPrintedNameTest, PrintsPathsWithControlCharactersAsQuestionMarks) {
  const PrintedNameCase& c = GetParam();
  TempFolder folder;
  folder.Write("fiches/" + c.fiche_name, FicheBytes({u"T", u"a", u"b"}));
  const QuillaneRun run = RunQuillane({"export", "tsv", folder / "fiches", folder / "out"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, folder / "out/" + c.shown + ".tsv\n");
  EXPECT_FALSE(HoldsControlBytes(run.out));
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Names, ExportPrintedNameTest,
                         testing::Values(PrintedNameCase{"a\x1b]0;x\x07"
                                                         "b.fic",
                                                         "a?]0;x?b"},
                                         PrintedNameCase{"two\nlines.fic", "two?lines"},
                                         PrintedNameCase{"c1\xc2\x9b"
                                                         "2J.fic",
                                                         "c1?2J"},
                                         PrintedNameCase{"tab\tkept.fic", "tab\tkept"},
                                         PrintedNameCase{"latin\xe9.fic", "latin\xef\xbf\xbd"}));

TEST(ExportCommandLimits, PrintsTheErrorLineWithControlCharactersAsQuestionMarks) {
  TempFolder folder;
  folder.Write("fiches/a\x1b[2J.fic", FicheBytes({u"A"}));
  folder.MakeFolder("out/a\x1b[2J.tsv");  // a folder where the file would go
  const QuillaneRun run = RunQuillane({"export", "tsv", folder / "fiches", folder / "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Impossible de créer le fichier / Cannot create the file: " +
                         folder / "out/a?[2J.tsv (Is a directory)\n");
}

// As an ordinary user (nobody, when the test runs as root), a folder that
// cannot be entered is named on standard error as the search names it, and the
// rest is exported.
TEST(ExportCommandLimits, NamesAFolderItCannotEnterAsTheSearchDoes) {
  TempFolder folder;
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::group_read | fs::perms::others_exec |
                                     fs::perms::others_read);
  folder.Write("src/ok/a.fic", FicheBytes({u"A", u"chat", u"cat"}));
  folder.Write("src/locked/b.fic", FicheBytes({u"B", u"chat", u"cat"}));
  fs::permissions(folder / "src/locked", fs::perms::none);
  fs::permissions(folder.MakeFolder("writable"), fs::perms::all);
  QuillaneOptions options;
  options.config_folder = folder.MakeFolder("config");
  if (geteuid() == 0) {
    options.launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  const std::string out = folder / "writable/out";
  const QuillaneRun run = RunQuillane({"export", "tsv", folder / "src", out}, options);
  const QuillaneRun search = RunQuillane({"search", "chat", folder / "src"}, options);
  fs::permissions(folder / "src/locked", fs::perms::owner_all);
  if (run.status == 126 || run.status == 127) GTEST_SKIP() << "nobody cannot start the tool here";

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, out + "/ok/a.tsv\n");
  EXPECT_EQ(run.err, "Dossier introuvable ou inaccessible / Folder not found or not accessible: " +
                         folder / "src/locked\n");
  EXPECT_EQ(run.err, search.err);
}

// A fiche is read only when three times its size fits in the memory the
// process can still take, as in the search: here /proc/meminfo says 100 MiB.
TEST(ExportCommandLimits, SkipsAFicheThatWouldNotFitInMemoryThreeTimes) {
  if (!CanMakeMountNamespace()) GTEST_SKIP() << "no mount namespace here";
  TempFolder folder;
  folder.Write("meminfo", "MemTotal:       1048576 kB\nMemAvailable:    102400 kB\n");
  folder.Write("fiches/a.fic", FicheBytes({u"A", u"chat", u"cat"}));
  const std::string big = folder.Write("fiches/big.fic", "\xff\xfe");
  fs::resize_file(big, size_t{48} << 20);  // 48 MiB of NUL characters, sparse
  QuillaneOptions options;
  options.launcher = InOwnMountNamespace("mount --bind '" + folder / "meminfo" + "' /proc/meminfo");
  const QuillaneRun run =
      RunQuillane({"export", "tsv", folder / "fiches", folder / "out"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, folder / "out/a.tsv\n");
  EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + big + "\n");
}

// A fiche name may be as long as the file system allows; its exported name,
// with the "+" of the series and the extension, is cut to fit, never inside
// a character, and the run goes on.
TEST(ExportCommandLimits, CutsNamesTooLongForTheFolderAndGoesOn) {
  TempFolder folder;
  std::string accents;
  for (int i = 0; i < 125; ++i) accents += "é";
  const std::string letters(251, 'x');
  folder.Write("fiches/" + letters + ".fic", FicheBytes({u"X"}));
  folder.Write("fiches/" + accents + "y.fic", FicheBytes({u"E"}));  // 251 bytes
  folder.Write("fiches/short.fic", FicheBytes({u"S"}));
  const std::string out = folder / "out";
  const std::string accents_248 = accents.substr(0, 248);  // 124 characters

  const QuillaneRun first = RunQuillane({"export", "kvtml", folder / "fiches", out});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, out + "/" + accents_248 + ".kvtml\n" + out + "/short.kvtml\n" + out + "/" +
                           letters.substr(0, 249) + ".kvtml\n");

  const QuillaneRun second = RunQuillane({"export", "kvtml", folder / "fiches", out});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, out + "/" + accents_248 + "+.kvtml\n" + out + "/short+.kvtml\n" + out +
                            "/" + letters.substr(0, 248) + "+.kvtml\n");
  const QuillaneRun third = RunQuillane({"export", "kvtml", folder / "fiches", out});
  EXPECT_EQ(third.status, 0);
  EXPECT_NE(third.out.find(out + "/" + accents.substr(0, 246) + "++.kvtml\n"), std::string::npos);
}

struct BindCase {
  std::string bound;   // the folder bound on mnt/part
  std::string folder;  // FOLDER
  std::string output;  // OUTDIR
  bool refused;
};

void PrintTo(const BindCase& c, std::ostream* os) {
  *os << c.bound << " on mnt/part, export " << c.folder << " into " << c.output;
}

class ExportBindMountTest : public testing::TestWithParam<BindCase> {};

// One folder inside the other through a bind mount, which ".." does not see,
// is refused as any nesting: exit 2, nothing written.
TEST_P(ExportBindMountTest, RefusesFoldersNestedThroughABindMount) {
  if (!CanMakeMountNamespace()) GTEST_SKIP() << "no mount namespace here";
  const BindCase& c = GetParam();
  TempFolder folder;
  folder.Write("src/a.fic", FicheBytes({u"A"}));
  folder.Write("src/sub/b.fic", FicheBytes({u"B"}));
  folder.Write("src/sub/deep/c.fic", FicheBytes({u"C"}));
  folder.MakeFolder("dst/inner");
  folder.MakeFolder("other");
  folder.MakeFolder("mnt/part");
  QuillaneOptions options;
  options.launcher =
      InOwnMountNamespace("mount --bind '" + folder / c.bound + "' '" + folder / "mnt/part" + "'");
  const QuillaneRun run =
      RunQuillane({"export", "tsv", folder / c.folder, folder / c.output}, options);
  if (c.refused) {
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Dossiers imbriqués / Nested folders: " + folder / c.folder + ", " +
                           folder / c.output + "\n");
    EXPECT_FALSE(fs::exists(folder / "src/sub/out"));
    EXPECT_FALSE(fs::exists(folder / "src/sub/deep/out"));
    EXPECT_TRUE(fs::is_empty(folder / "dst/inner"));
  } else {
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportBindMountTest,
                         testing::Values(BindCase{"src/sub", "src", "mnt/part/out", true},
                                         BindCase{"src/sub", "src", "mnt/part", true},
                                         BindCase{"src/sub", "src", "mnt/part/deep/out", true},
                                         BindCase{"src/sub/deep", "src/sub", "mnt/part", true},
                                         BindCase{"dst/inner", "mnt/part", "dst", true},
                                         BindCase{"other", "src", "mnt/part/out", false},
                                         BindCase{"src/sub", "mnt/part", "dst", false}));

}  // namespace
}  // namespace quillane
