// The built `quillane` tool against bad input on a real disk: the exact output,
// error and exit status, and nothing changed on disk but the fiches it reports.
// The rows that need a hook inside a run (a folder or a file changed mid-run,
// a name taken during a write) are tested on the cores.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "testing/kvtml_bytes.h"
#include "testing/resource_limits.h"
#include "testing/run_quillane.h"
#include "testing/temp_folder.h"
#include "tests/bad_input/tree_state.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;

const std::string kEntry = FicheBytes({u"T", u"chat", u"cat"});
const std::string kKvtml = OldKvtmlBytes("Voc", {{"chat", "cat"}});
constexpr char kHeader[] = "Résultats de la recherche sur / Results for: chat.\n";
constexpr char kNotAFolder[] =
    "Dossier introuvable ou inaccessible / Folder not found or not accessible: ";

std::string Result(const std::string& path) { return "chat : cat (T·" + path + "¸)\n"; }

size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// The real path of a temporary folder, as the tool's working folder reports it.
std::string RealPath(const TempFolder& folder) { return fs::canonical(folder.path()).string(); }

// Entries that are no regular file are not listed; a listed fiche that cannot
// be read is skipped alone and named on standard error; the status stays 0.
TEST(CommandBadInput, SearchLeavesUnreadableFichesOutAndNamesThem) {
  TempFolder tree;
  tree.Write("a/1.fic", kEntry);
  fs::create_symlink(tree / "missing", tree / "a/dangling.fic");
  ASSERT_EQ(mkfifo((tree / "a/pipe.fic").c_str(), 0644), 0);
  tree.Write("a/dir.fic/in.fic", kEntry);
  tree.Write("b/1.fic", kEntry);
  fs::create_symlink("/proc/self/mem", tree / "b/m.fic");
  tree.Write("b/z.fic", kEntry);
  const TreeState before = StateOf(tree.path());
  const QuillaneRun run = RunQuillane({"search", "chat", tree.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + tree / "b/m.fic\n");
  EXPECT_EQ(run.out, kHeader + Result(tree / "a/1.fic") + Result(tree / "a/dir.fic/in.fic") +
                         Result(tree / "b/1.fic") + Result(tree / "b/z.fic") +
                         "4 résultats (sur 4 termes) / 4 results (over 4 terms):\n");
  EXPECT_EQ(StateOf(tree.path()), before);
}

// A working folder removed under the tool: without FOLDER, or with a relative
// one, there is no folder to search or convert; nothing falls back to "/".
TEST(CommandBadInput, RemovedWorkingFolderIsAnErrorOfStatusTwo) {
  TempFolder tree;
  tree.Write("abs/x.fic", kEntry);
  const std::vector<std::vector<std::string>> refused = {
      {"search", "chat"}, {"search", "chat", "rel"}, {"search", "chat", "."},
      {"convert"},        {"convert", "rel"},        {"convert", "--", "."}};
  QuillaneOptions in_removed_folder;
  in_removed_folder.working_folder = tree / "gone";
  in_removed_folder.working_folder_removed = true;
  for (const std::vector<std::string>& args : refused) {
    tree.MakeFolder("gone");
    const QuillaneRun run = RunQuillane(args, in_removed_folder);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
    EXPECT_EQ(run.err,
              "Dossier courant introuvable ou inaccessible / Current folder not found or not "
              "accessible\n")
        << args.back();
  }
  tree.MakeFolder("gone");
  const QuillaneRun run = RunQuillane({"search", "chat", tree / "abs"}, in_removed_folder);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kHeader + Result(tree / "abs/x.fic") +
                         "1 résultats (sur 1 termes) / 1 results (over 1 terms):\n");
}

// Whatever the memory it may map, the tool never aborts: it finishes, or it
// stops with one line and status 1.
TEST(CommandBadInput, OutOfMemoryIsOneLineAndStatusOne) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  TempFolder tree;
  std::vector<std::u16string> lines = {u"T"};
  for (int i = 0; i < 300'000; ++i) {
    const std::u16string number = Utf8ToUtf16(std::to_string(i));
    lines.push_back(u"chat " + number);
    lines.push_back(u"cat " + number);
  }
  tree.Write("big.fic", FicheBytes(lines));
  int out_of_memory = 0;
  for (rlim_t megabytes = 32; megabytes <= 320; megabytes += 8) {
    QuillaneOptions options;
    options.address_space_limit = megabytes << 20;
    const QuillaneRun run = RunQuillane({"search", "chat", tree.path()}, options);
    // Below some limit the system cannot even load the program's libraries.
    if (run.status == 127 &&
        run.err.find("error while loading shared libraries") != std::string::npos) {
      continue;
    }
    if (run.status == 1) {
      EXPECT_EQ(run.err, "Mémoire insuffisante / Out of memory\n") << megabytes;
      ++out_of_memory;
    } else {
      EXPECT_EQ(run.status, 0) << megabytes << " " << run.err;
    }
  }
  EXPECT_GT(out_of_memory, 0);
}

TEST(CommandBadInput, FolderThatCannotBeEnteredIsAnErrorOfStatusTwo) {
  TempFolder tree;
  fs::create_directory_symlink(tree / "missing", tree / "dangling");
  fs::create_directory_symlink("loop", tree / "loop");
  ASSERT_EQ(mkfifo((tree / "pipe").c_str(), 0644), 0);
  const TreeState before = StateOf(tree.path());
  for (const char* name : {"dangling", "loop", "pipe", "missing"}) {
    const QuillaneRun run = RunQuillane({"search", "chat", tree / name});
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kNotAFolder + (tree / name) + "\n") << name;
  }
  for (const char* name : {"dangling", "loop", "missing"}) {
    const QuillaneRun run = RunQuillane({"convert", tree / name});
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kNotAFolder + (tree / name) + "\n") << name;
  }
  // A file of any kind, a pipe too, names its folder: nothing there to convert.
  const QuillaneRun run = RunQuillane({"convert", tree / "pipe"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(StateOf(tree.path()), before);
}

// A folder named "-dir" is an option unless it follows "--" or is written
// "./-dir"; names found on disk are never options. The search prints each
// result on one line, control characters as "?"; the conversion prints the path
// of each fiche in the same printable form (bad bytes as U+FFFD).
TEST(CommandBadInput, OddNamesAndNamesThatLookLikeOptions) {
  TempFolder tree;
  const std::string root = RealPath(tree);
  const std::vector<std::pair<std::string, std::string>> fiches = {
      {"-n.fic", "-n.fic"},
      {"--help.fic", "--help.fic"},
      {"new\nline.fic", "new?line.fic"},
      {"\"q\" it's $(x).fic", "\"q\" it's $(x).fic"},
      {"bad \xFF.fic", "bad ?.fic"},  // through the ANSI code page, as shown
  };
  for (const auto& [name, shown] : fiches) tree.Write("-dir/" + name, kEntry);
  for (const char* name : {"-k.kvtml", "new\nkvtml.kvtml", "bad \xFF k.kvtml"}) {
    tree.Write(std::string("-dir/") + name, kKvtml);
  }
  const TreeState before = StateOf(tree.path());
  QuillaneOptions in_tree;
  in_tree.working_folder = root;

  for (const std::string dir : {"-dir", "./-dir"}) {
    const QuillaneRun run =
        RunQuillane(dir == "-dir" ? std::vector<std::string>{"search", "--", "chat", dir}
                                  : std::vector<std::string>{"search", "chat", dir},
                    in_tree);
    EXPECT_EQ(run.status, 0) << dir;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(LineCount(run.out), fiches.size() + 2) << run.out;
    for (const auto& [name, shown] : fiches) {
      EXPECT_NE(run.out.find(Result(root + "/-dir/" + shown)), std::string::npos) << shown;
    }
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"search", "chat", "-dir"}, {"convert", "-dir"}}) {
    const QuillaneRun run = RunQuillane(args, in_tree);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Option inconnue : -dir / Unknown option: -dir (quillane " + args[0] + " --help)\n");
  }
  EXPECT_EQ(StateOf(tree.path()), before);

  const QuillaneRun run = RunQuillane({"convert", "--", "-dir"}, in_tree);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> added;
  size_t printed = 0;
  for (const auto& [base, shown] : std::vector<std::pair<std::string, std::string>>{
           {"-k", "-k"}, {"new\nkvtml", "new?kvtml"}, {"bad \xFF k", "bad \uFFFD k"}}) {
    const std::string path = root + "/-dir/" + shown + ".fic";
    EXPECT_NE(run.out.find(path + "\n"), std::string::npos) << base;
    printed += path.size() + 1;
    added.push_back("-dir/" + base + ".fic");
  }
  EXPECT_EQ(run.out.size(), printed);
  EXPECT_EQ(WithoutAdded(StateOf(tree.path()), added), before);
}

// Control characters in a fiche (ESC and BEL of a terminal title, a screen
// clear, DEL, C1, U+2029) and a line end in the word: every printed line stays
// one line and drives nothing; each of them is "?", a tab stays a tab.
TEST(CommandBadInput, ControlCharactersArePrintedAsQuestionMarks) {
  TempFolder tree;
  tree.Write("e.fic",
             FicheBytes({u"T\x1B]0;PWNED\x07", u"chat \x1B[2J\tz\x7F\u0085\u2029", u"x\x01\x9B"}));
  const std::string root = RealPath(tree);
  const TreeState before = StateOf(tree.path());
  QuillaneRun run = RunQuillane({"search", "chat", root});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kHeader + std::string("chat ?[2J\tz??? : x?? (T?]0;PWNED?·") + root +
                         "/e.fic¸)\n1 résultats (sur 1 termes) / 1 results (over 1 terms):\n");
  run = RunQuillane({"search", "ch\nat\x1B\t", root});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "Résultats de la recherche sur / Results for: ch?at?\t.\n"
            "0 résultats (sur 1 termes) / 0 results (over 1 terms):\n");
  // The error lines name a folder or an option the same way.
  run = RunQuillane({"convert", root + "/no\nsuch\x1B"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, kNotAFolder + root + "/no?such?\n");
  run = RunQuillane({"search", "-\x07\n", "chat"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Option inconnue : -?? / Unknown option: -?? (quillane search --help)\n");
  EXPECT_EQ(StateOf(tree.path()), before);
}

// A KVTML file that cannot be read ends the run: status 1, the error box text
// on standard error, the fiches written before it on standard output.
TEST(CommandBadInput, ConvertStopsAtAnUnreadableKvtmlFile) {
  TempFolder folder;
  folder.Write("a.kvtml", kKvtml);
  fs::create_symlink("/proc/self/mem", folder / "b.kvtml");
  folder.Write("c.kvtml", kKvtml);
  const TreeState before = StateOf(folder.path());
  const QuillaneRun run = RunQuillane({"convert", folder.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, (folder / "a.fic") + "\n");
  EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + (folder / "b.kvtml") + ".\n");
  EXPECT_EQ(WithoutAdded(StateOf(folder.path()), {"a.fic"}), before);
}

// A KVTML file whose fiche does not fit: status 1 with the creation error; the
// fiche before it is complete; nothing partial is left.
void ExpectFullDiskEndsTheRun(const std::string& folder, const QuillaneOptions& options) {
  const TreeState before = StateOf(folder);
  const QuillaneRun run = RunQuillane({"convert", folder}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, folder + "/a.fic\n");
  EXPECT_EQ(run.err, "Impossible de créer le fichier " + folder + "/b.fic.\n");
  EXPECT_EQ(WithoutAdded(StateOf(folder), {"a.fic"}), before);
  EXPECT_EQ(LinesOf(folder + "/a.fic"), (std::vector<std::u16string>{u"Voc", u"chat", u"cat"}));
}

std::string BigKvtml() {
  std::string kvtml = "<kvtml title=\"Big\">\n<e>\n";
  while (kvtml.size() < (32 << 10)) kvtml += "<o>" + std::string(100, 'o') + "</o>\n";
  return kvtml + "</kvtml>\n";
}

TEST(CommandBadInput, ConvertOnAFullDisk) {
  TempFolder tree;
  const std::string folder = tree.MakeFolder("disk");
  SmallDisk disk(folder, "256k");
  if (!disk.error().empty()) GTEST_SKIP() << disk.error();
  tree.Write("disk/a.kvtml", kKvtml);
  tree.Write("disk/b.kvtml", BigKvtml());
  ASSERT_TRUE(disk.FillLeaving("filler", 8 << 10));
  ExpectFullDiskEndsTheRun(folder, {});
}

TEST(CommandBadInput, ConvertPastTheFileSizeLimit) {
  TempFolder folder;
  folder.Write("a.kvtml", kKvtml);
  folder.Write("b.kvtml", BigKvtml());
  QuillaneOptions options;
  options.file_size_limit = 16 << 10;
  ExpectFullDiskEndsTheRun(folder.path(), options);
}

// A sparse fiche is one long title line: the search reads it and goes on.
TEST(CommandBadInput, SearchReadsASparseFicheAndGoesOn) {
  TempFolder tree;
  ASSERT_FALSE(MakeSparse(tree / "a.fic", "", off_t{16} << 20).empty());
  tree.Write("b.fic", kEntry);
  const QuillaneRun run = RunQuillane({"search", "chat", tree.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kHeader + Result(tree / "b.fic") +
                         "1 résultats (sur 1 termes) / 1 results (over 1 terms):\n");
}

TEST(CommandBadInput, TenThousandFichesInOneFolder) {
  TempFolder tree;
  for (int i = 0; i < 10'000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%05d.fic", i);
    std::ofstream(tree.path() + name, std::ios::binary) << kEntry;
  }
  const QuillaneRun run = RunQuillane({"search", "chat", tree.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(LineCount(run.out), 10'002u);
  EXPECT_TRUE(run.out.starts_with(kHeader + Result(tree / "00000.fic")));
  EXPECT_TRUE(run.out.ends_with(Result(tree / "09999.fic") +
                                "10000 résultats (sur 10000 termes) / "
                                "10000 results (over 10000 terms):\n"));
}

// A chain of folders to the fiche of PATH_MAX - 1 bytes, which is printed; the
// one a byte longer is left out and named on standard error. (1,000 levels: on
// the search core.)
TEST(CommandBadInput, SearchDownToThePathLimit) {
  TempFolder tree;
  const std::string top = tree.MakeFolder("top");
  const std::vector<std::string> names = NamesToLength(top.size(), PATH_MAX - 1 - 6);
  const std::string last = MakeChain(top, names, "x.fic", kEntry);
  MakeChain(last, {"p"}, ".fic", kEntry);
  const QuillaneRun run = RunQuillane({"search", "chat", top});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + last + "/p/.fic\n");
  EXPECT_EQ(LineCount(run.out), names.size() + 2);
  EXPECT_NE(run.out.find(Result(last + "/x.fic")), std::string::npos);
  EXPECT_EQ(run.out.find("/p/.fic"), std::string::npos);
  RemoveTree(top);
}

}  // namespace
}  // namespace quillane
