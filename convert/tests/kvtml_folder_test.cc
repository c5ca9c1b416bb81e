#include "convert/kvtml_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fiche/fiche_lines.h"
#include "platform/error.h"
#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"
#include "platform/read_file.h"
#include "testing/error_of.h"
#include "testing/kvtml_bytes.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using L = std::vector<std::u16string>;
using Names = std::vector<std::string>;

const std::string kOldKvtml = OldKvtmlBytes("Voc", {{"chat", "cat"}});

// A folder of a file system kept in memory, the tests' tree: most runs need
// nothing of the real disk.
class Tree {
 public:
  explicit Tree(std::string path = "/home/ana/voc") : path_(std::move(path)) {
    file_system_.AddFolder(path_);
  }
  FakeFileSystem& file_system() { return file_system_; }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) {
    file_system_.AddFile(*this / name, std::string(bytes));
  }
  std::string Read(std::string_view name) const { return file_system_.Contents(*this / name); }
  void MakeFolder(std::string_view name) { file_system_.AddFolder(*this / name); }
  std::set<std::string> Entries(std::string_view name = "") const {
    const std::vector<std::string> names = file_system_.Names(name.empty() ? path_ : *this / name);
    return {names.begin(), names.end()};
  }
  L FicheAt(std::string_view name) const {
    FicheLines fiche;
    fiche.Decode(Read(name), CodePage::Windows1252());
    L lines;
    for (size_t i = 0; i < fiche.Count(); ++i) lines.emplace_back(fiche.Line(i));
    return lines;
  }
  ConvertSetup Setup(std::string current_folder = "/") {
    const CodePage& page = CodePage::Windows1252();
    return {file_system_, page, AccentTable::For(page), Collation(), std::move(current_folder)};
  }

 private:
  FakeFileSystem file_system_;
  std::string path_;
};

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A run that records what it reports.
struct Recorded {
  std::vector<std::pair<size_t, size_t>> progress;
  Names written;
  Names read_as_code_page;
  ConvertObserver Observer() {
    return {[this](size_t done, size_t total) { progress.emplace_back(done, total); },
            [this](const std::string& path) { written.push_back(path); },
            [this](const std::string& path) { read_as_code_page.push_back(path); }};
  }
};

TEST(ChooseKvtmlFolder, NamesAFolderOrTheFolderOfAFile) {
  Tree root("/r");
  root.Write("sub/voc.kvtml", "x");
  root.file_system().AddLink("/r/link", "/r/sub");
  const std::string sub = root / "sub";
  struct Case {
    std::string text;
    std::string current;
    std::optional<std::string> folder;
  } cases[] = {
      {sub, "/", sub},
      {sub + "/", "/", sub},
      {sub + "/./../sub//", "/", sub},
      {"sub", root.path(), sub},
      {"./sub/..", root.path(), root.path()},
      {"sub/voc.kvtml", root.path(), sub},
      {sub + "/voc.kvtml", "/nowhere", sub},
      {"link", root.path(), root / "link"},  // links kept as written
      {"/", "/", "/"},
      {"", root.path(), std::nullopt},
      {"missing", root.path(), std::nullopt},
      {sub + "/voc.kvtml/", "/", std::nullopt},
      {sub + "/voc.kvtml/.", "/", std::nullopt},
      {"sub", "", std::nullopt},  // no current folder: never "/sub"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseKvtmlFolder(root.file_system(), c.text, c.current), c.folder)
        << c.text << " in " << c.current;
  }
}

TEST(ListKvtmlNames, TakesVisibleRegularKvtmlFilesInNameOrder) {
  TempFolder folder;
  for (const char* name : {"c.kvtml", "A.kvtml", "b.kvtml", "VOC.KVTML", "x.Kvtml", ".hidden.kvtml",
                           "voc.fic", "a.kvtml.bak", "kvtml", "a.kvtml.kvtml"}) {
    folder.Write(name, "x");
  }
  folder.MakeFolder("dir.kvtml");
  fs::create_symlink("c.kvtml", folder / "link.kvtml");
  fs::create_symlink("missing", folder / "dangling.kvtml");
  fs::create_symlink("dir.kvtml", folder / "dirlink.kvtml");
  ASSERT_EQ(mkfifo((folder / "pipe.kvtml").c_str(), 0600), 0);
  PosixFileSystem file_system;
  EXPECT_EQ(ListKvtmlNames(file_system, *file_system.OpenFolder(folder.path()), Collation()),
            (Names{"A.kvtml", "a.kvtml.kvtml", "b.kvtml", "c.kvtml", "link.kvtml", "VOC.KVTML",
                   "x.Kvtml"}));
}

TEST(ListKvtmlNames, OrdersNamesThatAreNotUtf8) {
  Tree folder;
  for (const char* name :
       {"b\xFF.kvtml", "b\xFE.kvtml", "\xC3\xA9t\xC3\xA9.kvtml", "f.kvtml", "E.kvtml"}) {
    folder.Write(name, "x");
  }
  // Both ill-formed names read as "b\uFFFD" and keep their byte order.
  EXPECT_EQ(ListKvtmlNames(folder.file_system(), *folder.file_system().OpenFolder(folder.path()),
                           Collation()),
            (Names{"b\xFE.kvtml", "b\xFF.kvtml", "E.kvtml", "\xC3\xA9t\xC3\xA9.kvtml", "f.kvtml"}));
}

TEST(KvtmlBaseName, DropsTheFinalEndingWhateverItsCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"voc.kvtml", "voc"}, {"VOC.KVTML", "VOC"},         {"a.kvtml.kvtml", "a.kvtml"},
      {"a.KvTmL", "a"},     {"a b 'c'.kvtml", "a b 'c'"}, {"x.fic", "x.fic"},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(KvtmlBaseName(name), base) << name;
}

TEST(ConvertKvtmlFolder, WritesOneFicheBesideEachKvtmlFileInNameOrder) {
  Tree folder;
  folder.Write("b.kvtml", kOldKvtml);
  folder.Write("A.kvtml", "<kvtml title=\"A\">\n\n<o>x</o>\n");
  folder.Write("c.KVTML", kOldKvtml);
  Recorded recorded;
  std::string last_folder = "/";
  const ConvertReport report =
      ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder, recorded.Observer());
  EXPECT_EQ(report.folder, folder.path());
  EXPECT_EQ(last_folder, folder.path());
  const Names expected = {folder / "A.fic", folder / "b.fic", folder / "c.fic"};
  EXPECT_EQ(report.fiches, expected);
  EXPECT_EQ(recorded.written, expected);
  EXPECT_EQ(recorded.progress,
            (std::vector<std::pair<size_t, size_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(folder.FicheAt("A.fic"), (L{u"A", u"x"}));
  EXPECT_EQ(folder.FicheAt("b.fic"), (L{u"Voc", u"chat", u"cat"}));
  EXPECT_EQ(folder.Read("c.fic"), folder.Read("b.fic"));
}

TEST(ConvertKvtmlFolder, AddsPlusUntilNoFileHasTheName) {
  Tree folder;
  folder.Write("voc.kvtml", kOldKvtml);
  folder.Write("voc.fic", "first");
  folder.Write("voc+.fic", "second");
  std::string last_folder;
  EXPECT_EQ(ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder).fiches,
            Names{folder / "voc++.fic"});
  EXPECT_EQ(folder.Read("voc.fic"), "first");
  EXPECT_EQ(folder.Read("voc+.fic"), "second");
  // A second run writes a second set; fiches are never taken as input.
  EXPECT_EQ(ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder).fiches,
            Names{folder / "voc+++.fic"});
  EXPECT_EQ(folder.Entries(),
            (std::set<std::string>{"voc.kvtml", "voc.fic", "voc+.fic", "voc++.fic", "voc+++.fic"}));
}

// On the real disk: a dangling link is a name taken, and nothing is written
// where it points.
TEST(ConvertKvtmlFolder, ANameTakenByALinkCountsAsAFile) {
  TempFolder folder;
  folder.Write("voc.kvtml", kOldKvtml);
  fs::create_symlink("nowhere", folder / "voc.fic");
  PosixFileSystem file_system;
  const CodePage& page = CodePage::Windows1252();
  const ConvertSetup setup{file_system, page, AccentTable::For(page), Collation(), "/"};
  std::string last_folder;
  EXPECT_EQ(ConvertKvtmlFolder(folder.path(), setup, last_folder).fiches,
            Names{folder / "voc+.fic"});
  EXPECT_FALSE(fs::exists(folder / "nowhere"));
  EXPECT_EQ(Entries(folder.path()), (std::set<std::string>{"voc.kvtml", "voc.fic", "voc+.fic"}));
}

TEST(ConvertKvtmlFolder, EmptyFolderWritesNothing) {
  Tree folder;
  folder.Write("voc.fic", "x");
  Recorded recorded;
  std::string last_folder;
  EXPECT_TRUE(ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder, recorded.Observer())
                  .fiches.empty());
  EXPECT_EQ(recorded.progress, (std::vector<std::pair<size_t, size_t>>{{0, 0}}));
  EXPECT_EQ(folder.Entries(), std::set<std::string>{"voc.fic"});
}

TEST(ConvertKvtmlFolder, FolderTextChoosesTheFolderOrKeepsTheLastOne) {
  Tree root("/r");
  root.Write("one/a.kvtml", kOldKvtml);
  root.Write("two/b.kvtml", kOldKvtml);
  const ConvertSetup setup = root.Setup(root.path());
  std::string last_folder = root / "one";
  struct Step {
    std::string text;
    std::string folder;
  } steps[] = {
      {"", root / "one"},
      {"two", root / "two"},
      {"missing", root / "two"},
      {"one/a.kvtml", root / "one"},
      {root / "two/", root / "two"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(ConvertKvtmlFolder(step.text, setup, last_folder).folder, step.folder) << step.text;
    EXPECT_EQ(last_folder, step.folder);
  }
  EXPECT_EQ(root.Entries("one"), (std::set<std::string>{"a.kvtml", "a.fic", "a+.fic"}));
  EXPECT_EQ(root.Entries("two"), (std::set<std::string>{"b.kvtml", "b.fic", "b+.fic", "b++.fic"}));
}

// Without a current folder and without a folder listed before, a relative or
// empty text is the folder error: nothing is written anywhere, never in "/".
TEST(ConvertKvtmlFolder, NoFolderAtAllIsTheFolderError) {
  Tree root("/r");
  root.Write("voc.kvtml", kOldKvtml);
  root.file_system().AddFile("/voc.kvtml", kOldKvtml);
  const ConvertSetup setup = root.Setup("");
  for (const char* text : {"", "voc", "."}) {
    std::string last_folder;
    EXPECT_EQ(ErrorOf([&] { ConvertKvtmlFolder(text, setup, last_folder); }),
              std::string("Dossier introuvable ou inaccessible / Folder not found or not "
                          "accessible: ") +
                  text)
        << text;
  }
  EXPECT_EQ(root.file_system().Names("/"), (std::vector<std::string>{"r", "voc.kvtml"}));
  EXPECT_EQ(root.Entries(), std::set<std::string>{"voc.kvtml"});
}

TEST(ConvertKvtmlFolder, VersionTwoFilesAreReadAsXmlBesideTheOldForm) {
  Tree folder;
  folder.Write("a-old.kvtml", kOldKvtml);
  folder.Write("b-new.kvtml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n"
               "<kvtml version=\"2.0\">\n"
               " <information><title>Animaux</title></information>\n"
               " <identifiers><identifier id=\"0\"/><identifier id=\"1\"/></identifiers>\n"
               " <entries>\n"
               "  <entry id=\"0\"><translation id=\"0\"><text>l'\xC3\xA9l\xC3\xA9phant</text>"
               "</translation><translation id=\"1\"><text>rock &amp; roll</text></translation>"
               "</entry>\n"
               "  <entry id=\"1\"><translation id=\"0\"><text>\n   le chat\n  </text>"
               "</translation></entry>\n"
               " </entries>\n"
               "</kvtml>\n");
  folder.Write("c-broken.kvtml", "<kvtml version=\"2.0\">\n<entries>\n<entry>\n</kvtml>\n");
  Recorded recorded;
  std::string last_folder;
  const std::string error = ErrorOf(
      [&] { ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder, recorded.Observer()); });
  EXPECT_EQ(error.rfind("Fichier KVTML illisible / Unreadable KVTML file: " +
                            (folder / "c-broken.kvtml") + " (line 4: ",
                        0),
            0u)
      << error;
  EXPECT_EQ(recorded.written, (Names{folder / "a-old.fic", folder / "b-new.fic"}));
  EXPECT_EQ(folder.FicheAt("a-old.fic"), (L{u"Voc", u"chat", u"cat"}));
  EXPECT_EQ(folder.FicheAt("b-new.fic"),
            (L{u"Animaux", u"l'éléphant", u"rock & roll", u"le chat", u""}));
  EXPECT_EQ(folder.Entries().count("c-broken.fic"), 0u);
}

// Version 2 files that the old detection missed, and one that says UTF-8 and
// holds Latin-1, among the old form: every file gives its fiche.
TEST(ConvertKvtmlFolder, AFolderOfMislabelledAndHardToFindVersionTwoFilesGivesEveryFiche) {
  Tree folder;
  auto copy_fixture = [&](const std::string& fixture, const std::string& name) {
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(std::string(KVTML2_FIXTURES) + "/" + fixture, bytes),
              ReadFailure::kNone);
    folder.Write(name, bytes);
  };
  folder.Write("a-old.kvtml", kOldKvtml);
  copy_fixture("mislabelled_latin1.kvtml", "animals.kvtml");
  copy_fixture("long_prolog.kvtml", "forest.kvtml");
  copy_fixture("utf16le_no_bom.kvtml", "greek.kvtml");
  copy_fixture("kvtml_in_comment.kvtml", "bread.kvtml");
  Recorded recorded;
  std::string last_folder;
  ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder, recorded.Observer());
  EXPECT_EQ(recorded.written,
            (Names{folder / "a-old.fic", folder / "animals.fic", folder / "bread.fic",
                   folder / "forest.fic", folder / "greek.fic"}));
  EXPECT_EQ(recorded.read_as_code_page, Names{folder / "animals.kvtml"});
  EXPECT_EQ(folder.FicheAt("animals.fic"), (L{u"Djur", u"björn", u"bear", u"älg", u"elk"}));
  EXPECT_EQ(folder.FicheAt("bread.fic"), (L{u"Nouveau", u"le pain", u"the bread"}));
  EXPECT_EQ(folder.FicheAt("forest.fic"), (L{u"Après l'en-tête", u"la forêt", u"the forest"}));
  EXPECT_EQ(folder.FicheAt("greek.fic"),
            (L{u"Ελληνικά", u"la mer", u"the sea", u"l'été", u"summer"}));
}

TEST(ConvertKvtmlFolder, AFolderWithTheFicheNameEndsTheRun) {
  Tree folder;
  folder.Write("a.kvtml", kOldKvtml);
  folder.Write("voc.kvtml", kOldKvtml);
  folder.Write("z.kvtml", kOldKvtml);
  folder.MakeFolder("voc.fic");
  Recorded recorded;
  std::string last_folder;
  EXPECT_EQ(ErrorOf([&] {
              ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder, recorded.Observer());
            }),
            "Impossible de créer le fichier " + (folder / "voc.fic"));
  EXPECT_EQ(recorded.written, Names{folder / "a.fic"});
  EXPECT_EQ(recorded.progress.back(), (std::pair<size_t, size_t>{2, 3}));
  EXPECT_EQ(folder.Entries(),
            (std::set<std::string>{"a.kvtml", "voc.kvtml", "z.kvtml", "voc.fic", "a.fic"}));
  EXPECT_TRUE(folder.Entries("voc.fic").empty());
}

// Made on any number of threads, the run writes what one thread writes: the
// same fiches under the same "+" names, reported in name order, the gauge one
// file at a time, and at a failure nothing after the failing file.
TEST(ConvertKvtmlFolder, EveryThreadCountWritesWhatOneThreadWrites) {
  struct Run {
    std::string error;
    Recorded recorded;
    std::map<std::string, std::string> files;
  };
  auto run_with = [](size_t threads, bool failing) {
    Tree folder;
    for (int i = 0; i < 300; ++i) {
      const std::string name = "f" + std::to_string(1000 + i);
      folder.Write(name + (i % 50 == 7 ? ".KVTML" : ".kvtml"),
                   OldKvtmlBytes(name, {{"ch\xC3\xA2teau " + name, "castle"}}));
      if (i % 50 == 7) folder.Write(name + ".kvtml", kOldKvtml);  // the same fiche name
      if (i % 40 == 0) folder.Write(name + ".fic", "taken");
    }
    if (failing) folder.MakeFolder("f1150.fic");
    Run run;
    ConvertSetup setup = folder.Setup();
    setup.threads = threads;
    std::string last_folder;
    run.error = ErrorOf(
        [&] { ConvertKvtmlFolder(folder.path(), setup, last_folder, run.recorded.Observer()); });
    for (const std::string& name : folder.Entries()) {
      if (name.ends_with(".fic") && name != "f1150.fic") run.files[name] = folder.Read(name);
    }
    return run;
  };
  for (bool failing : {false, true}) {
    const Run one = run_with(1, failing);
    const size_t written = failing ? 150 + 3 : 300 + 6;  // the fiches before f1150
    ASSERT_EQ(one.recorded.written.size(), written) << failing;
    EXPECT_EQ(one.recorded.progress.back().first, failing ? 150 + 3 + 1 : 306);
    for (size_t k = 0; k < one.recorded.progress.size(); ++k) {
      EXPECT_EQ(one.recorded.progress[k].first, k);
    }
    for (size_t threads : {2, 3, 8}) {
      const Run many = run_with(threads, failing);
      EXPECT_EQ(many.error, one.error) << threads;
      EXPECT_EQ(many.recorded.progress, one.recorded.progress) << threads;
      EXPECT_EQ(many.recorded.written, one.recorded.written) << threads;
      EXPECT_EQ(many.files, one.files) << threads;
    }
  }
}

TEST(ConvertKvtmlFolder, AKvtmlFileGoneSinceTheListingEndsTheRun) {
  Tree folder;
  for (const char* name : {"a.kvtml", "b.kvtml", "c.kvtml"}) folder.Write(name, kOldKvtml);
  Recorded recorded;
  ConvertObserver observer = recorded.Observer();
  observer.progress = [&](size_t done, size_t total) {
    recorded.progress.emplace_back(done, total);
    // Once the names are listed, before any file is read.
    if (done == 0) folder.file_system().Remove(folder / "b.kvtml");
  };
  std::string last_folder;
  EXPECT_EQ(
      ErrorOf([&] { ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder, observer); }),
      "Impossible d'ouvrir le fichier " + (folder / "b.kvtml"));
  EXPECT_EQ(recorded.written, Names{folder / "a.fic"});
  EXPECT_EQ(recorded.progress.back(), (std::pair<size_t, size_t>{2, 3}));
  EXPECT_EQ(folder.Entries(), (std::set<std::string>{"a.kvtml", "c.kvtml", "a.fic"}));

  // The next run lists the folder afresh: the file added since is converted.
  folder.Write("b2.kvtml", kOldKvtml);
  EXPECT_EQ(ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder).fiches,
            (Names{folder / "a+.fic", folder / "b2.fic", folder / "c.fic"}));
}

TEST(ConvertKvtmlFolder, AFolderItMayNotWriteEndsTheRun) {
  Tree folder;
  folder.Write("voc.kvtml", kOldKvtml);
  folder.file_system().RefuseNewFiles(folder.path());
  std::string last_folder;
  EXPECT_EQ(ErrorOf([&] { ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder); }),
            "Impossible de créer le fichier " + (folder / "voc.fic"));
  EXPECT_EQ(folder.Entries(), std::set<std::string>{"voc.kvtml"});
}

TEST(ConvertKvtmlFolder, OddNamesAndContentsGiveFichesWithoutTrouble) {
  Tree folder;
  std::string huge_line = "<kvtml>\n\n<o>";
  huge_line.append(2'000'000, 'y');
  const std::pair<std::string, std::string> files[] = {
      {"l'\xC3\xA9t\xC3\xA9 \"x\" \xFF.kvtml", kOldKvtml},
      {"binary.kvtml", std::string("\0\x01\xFF\xFE\r\r\n\x80<o>\0</o>", 14)},
      {"cut-utf8.kvtml", "\xEF\xBB\xBF<kvtml title=\"T\">\n\n<o>\xC3"},
      {"huge.kvtml", huge_line},
      {"no-line-end.kvtml", "<kvtml title=\"One line\"><e><o>a</o><t>b</t></e></kvtml>"},
      {"utf16-bom.kvtml", std::string("\xFF\xFE<\0k\0v\0t\0m\0l\0>\0\n\0\n\0<\0o\0>\0a\0", 26)},
      {"utf16-no-bom.kvtml", std::string("<\0k\0v\0t\0m\0l\0>\0", 14)},
      {"utf8-no-bom.kvtml", "<kvtml title=\"\xC3\xA9\">\n\n<o>\xC3\xA9\xC5\x99</o>\n"},
  };
  for (const auto& [name, bytes] : files) folder.Write(name, bytes);
  std::string last_folder;
  const ConvertReport report = ConvertKvtmlFolder(folder.path(), folder.Setup(), last_folder);
  ASSERT_EQ(report.fiches.size(), std::size(files));
  const std::pair<std::string, L> fiches[] = {
      {"l'\xC3\xA9t\xC3\xA9 \"x\" \xFF.fic", {u"Voc", u"chat", u"cat"}},
      {"binary.fic", {u"Sans titre"}},
      {"cut-utf8.fic", {u"T", u""}},  // the cut sequence is one U+FFFD
      {"huge.fic", {u"Sans titre", u""}},
      {"no-line-end.fic", {u"One line"}},
      {"utf16-bom.fic", {u"Sans titre", u""}},
      {"utf16-no-bom.fic", {u"Sans titre"}},
      {"utf8-no-bom.fic", {u"\u00C3\u00A9", u"\u00E9\\v r"}},
  };
  for (const auto& [name, lines] : fiches) EXPECT_EQ(folder.FicheAt(name), lines) << name;
}

}  // namespace
}  // namespace quillane
