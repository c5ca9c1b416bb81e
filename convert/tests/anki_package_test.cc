/*
 * Packs small Anki collections into package bytes, converts the folder that holds them and
 * compares the fiches, names and error texts that come out. Tests that need no disk go through
 * Tree, whose folder is filled by Write, converted by Convert and then read back by Fiches or
 * Names. Two tests run on a real temporary folder instead, where hidden leftovers and path limits
 * can show. Shapes and kShapesFiches are a pair, so a deck or note changed in one needs the
 * matching change in the other. The last tests call AnkiFieldText and FolderNames directly.
 */
#include "convert/anki_package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "convert/anki_field_text.h"
#include "convert/anki_names.h"
#include "convert/kvtml_folder.h"
#include "fiche/fiche_lines.h"
#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"
#include "platform/utf.h"
#include "testing/anki_package_builder.h"
#include "testing/error_of.h"
#include "testing/kvtml_bytes.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

using Lines = std::vector<std::u16string>;
const std::string kFolder = "/home/ana/voc";

// Every shape of deck and field that a package may hold.
TestCollection Shapes() {
  // Deck 14 is filtered, so note 105, whose card names 14 and then 10, ends up in deck 10, Groupe
  // 1. Note 104 has cards in 12 and 13 and appears once, under 12, its first. Note 99 is listed
  // last but leads its fiche, because notes follow their ids. Decks 1 and 15 get no note and give
  // no fiche. Note 101 has a single field, which leaves an empty second line. Animaux and animaux
  // differ by case alone, so the second file becomes animaux+.fic while its title line stays as
  // written.
  return {{{1, "Default"},
           {10, "Français::Verbes::Groupe 1"},
           {11, "A/B"},
           {12, "Animaux"},
           {13, "animaux"},
           {14, "Filtré", true},
           {15, "Vide"}},
          {{100, {"<b>aller</b>", "to&nbsp;<i>go</i>"}, {{10}}},
           {101, {"seul"}, {{11}}},
           {102, {"{{c1::Paris::capitale}} est en {{c2::France}}", "x"}, {{12}}},
           {103, {"chat<br>chien", "<div>cat</div><div>dog</div>"}, {{13}}},
           {104, {"deux", "two"}, {{12}, {13}}},
           {105, {"filtré", "filtered"}, {{14, 10}}},
           {106, {"[sound:a.mp3]eau<img src=\"x.jpg\">", "water &amp; &#233;t&eacute;"}, {{12}}},
           {99, {"d'abord", "first"}, {{10}}}}};
}

// What Shapes() gives, by path below the package's folder.
const std::map<std::string, Lines> kShapesFiches = {
    {"Français/Verbes/Groupe 1.fic",
     {u"Groupe 1", u"d'abord", u"first", u"aller", u"to\u00A0go", u"filtré", u"filtered"}},
    {"A／B.fic", {u"A/B", u"seul", u""}},
    {"Animaux.fic",
     {u"Animaux", u"Paris est en France", u"x", u"deux", u"two", u"eau", u"water & été"}},
    {"animaux+.fic", {u"animaux", u"chat chien", u"cat dog"}},
};

// One folder in a fake file system. Cases run in a loop build a new Tree each time, so that free
// names such as "pkg" are not already taken by the case before.
class Tree {
 public:
  Tree() { file_system_.AddFolder(kFolder); }
  FakeFileSystem& file_system() { return file_system_; }
  void Write(const std::string& name, const std::string& bytes) {
    file_system_.AddFile(kFolder + "/" + name, bytes);
  }
  // The run's fiches; the error's message when it fails ("" otherwise).
  std::string Convert(std::vector<std::string>* written = nullptr) {
    std::string last = kFolder;
    const CodePage& page = CodePage::Windows1252();
    const ConvertSetup setup{file_system_, page, AccentTable::For(page), Collation(), "/"};
    ConvertObserver observer;
    // Paths are kept in the order they are reported, which lets a test check the order of
    // conversion as well as the result. `written` may be null when a test does not need them.
    observer.fiche_written = [&](const std::string& path) {
      if (written) written->push_back(path);
    };
    // A run that throws nothing gives "(no error)", the text the tests compare with. Paths
    // reported before a failure stay in `written`.
    return ErrorOf([&] { ConvertKvtmlFolder(kFolder, setup, last, observer); });
  }
  // Every file below `folder`, by its path below it, with its lines.
  std::map<std::string, Lines> Fiches(const std::string& folder) {
    // The map holds files alone. An empty folder leaves no trace in it, so a test for leftover
    // folders has to look at Names.
    std::map<std::string, Lines> fiches;
    Collect(folder, "", fiches);
    return fiches;
  }
  std::vector<std::string> Names(const std::string& relative = "") {
    return file_system_.Names(relative.empty() ? kFolder : kFolder + "/" + relative);
  }

 private:
  void Collect(const std::string& folder, const std::string& relative,
               std::map<std::string, Lines>& fiches) {
    for (const std::string& name : file_system_.Names(folder)) {
      const std::string path = folder + "/" + name;
      const std::string below = relative.empty() ? name : relative + "/" + name;
      if (file_system_.KindOf(path) == PathKind::kFolder) {
        Collect(path, below, fiches);
        continue;
      }
      FicheLines fiche;
      const std::string bytes = file_system_.Contents(path);
      // FF FE is the UTF-16LE byte order mark. It is checked on the raw bytes because Decode is
      // also given a code page, and the decoded lines would not show which encoding was written.
      EXPECT_TRUE(bytes.starts_with("\xFF\xFE")) << below;
      fiche.Decode(bytes, CodePage::Windows1252());
      Lines lines;
      for (size_t i = 0; i < fiche.Count(); ++i) lines.emplace_back(fiche.Line(i));
      fiches[below] = lines;
    }
  }
  FakeFileSystem file_system_;
};

TEST(AnkiPackage, EveryVersionGivesTheDecksAsFoldersOfFiches) {
  struct Case {
    int version;
    bool meta;
  } cases[] = {{1, true}, {1, false}, {2, true}, {2, false}, {3, true}};
  // Versions 1 and 2 run with the meta flag on and off, version 3 with it on. The five packages
  // hold the same collection and must give identical fiches.
  for (const Case& c : cases) {
    Tree tree;
    tree.Write("pkg.apkg", AnkiPackageBytes(c.version, Shapes(), c.meta));
    std::vector<std::string> written;
    EXPECT_EQ(tree.Convert(&written), "(no error)");
    EXPECT_EQ(tree.Fiches(kFolder + "/pkg"), kShapesFiches) << c.version << " " << c.meta;
    EXPECT_EQ(written.size(), kShapesFiches.size());
    // The package stays beside its folder, and no temporary name is left at the top level.
    EXPECT_EQ(tree.Names(), (std::vector<std::string>{"pkg", "pkg.apkg"}));
  }
}

TEST(AnkiPackage, EachNoteGoesToTheDeckOfItsFirstCardThatADeckOwns) {
  // Note 10 has no card and is dropped. Note 11 names deck 99, which does not exist, and falls to
  // Default. Note 12's first card sits in filtered deck 3 with no deck of origin, so its second
  // card decides: Normal. Note 13 has just such a filtered card and is dropped. Note 14 has cards
  // in 2 and then 1, and the first wins although 1 is the lower id.
  const TestCollection collection = {{{1, "Default"}, {2, "Normal"}, {3, "Filtré", true}},
                                     {{10, {"sans carte", "x"}, {}},
                                      {11, {"deck inconnu", "y"}, {{99}}},
                                      {12, {"filtré sans origine", "z"}, {{3}, {2}}},
                                      {13, {"filtré seulement", "w"}, {{3}}},
                                      {14, {"deux decks", "v"}, {{2}, {1}}}}};
  for (int version : {1, 3}) {
    Tree tree;
    tree.Write("p.apkg", AnkiPackageBytes(version, collection));
    EXPECT_EQ(tree.Convert(), "(no error)");
    EXPECT_EQ(tree.Fiches(kFolder + "/p"),
              (std::map<std::string, Lines>{
                  {"Default.fic", {u"Default", u"deck inconnu", u"y"}},
                  {"Normal.fic", {u"Normal", u"filtré sans origine", u"z", u"deux decks", u"v"}}}))
        << version;
  }
}

TEST(AnkiPackage, PackagesAndKvtmlFilesConvertInNameOrderUnderFreeNames) {
  Tree tree;
  const TestCollection one = {{{1, "Default"}}, {{1, {"a", "b"}, {{1}}}}};
  tree.Write("b.kvtml", OldKvtmlBytes("Voc", {{"chat", "cat"}}));
  tree.Write("A.APKG", AnkiPackageBytes(3, one));
  tree.Write("c.colpkg", AnkiPackageBytes(1, one));
  // The file "A" and the folder "A+" both block the name that A.APKG would take, so its fiches go
  // to "A++". Files and folders share one set of names, and neither may be overwritten or merged
  // into.
  tree.Write("A", "a file");
  tree.file_system().AddFolder(kFolder + "/A+");
  std::vector<std::string> written;
  EXPECT_EQ(tree.Convert(&written), "(no error)");
  EXPECT_EQ(written, (std::vector<std::string>{kFolder + "/A++/Default.fic", kFolder + "/b.fic",
                                               kFolder + "/c/Default.fic"}));
  EXPECT_EQ(tree.Fiches(kFolder + "/A++"),
            (std::map<std::string, Lines>{{"Default.fic", {u"Default", u"a", u"b"}}}));
}

// Writes `value` as four little-endian bytes at `offset` from the start of each occurrence of
// `signature`; 100 becomes 64 00 00 00. In a ZIP the uncompressed size lies 22 bytes into a local
// header (PK 03 04) and 24 into a central one (PK 01 02). Each match must have at least offset + 4
// bytes after its start, since the writes are not bounds-checked. The caller's bytes are
// untouched, as the text is taken by value.
std::string Patched(std::string bytes, std::string_view signature, size_t offset, uint32_t value) {
  for (size_t at = bytes.find(signature); at != std::string::npos;
       at = bytes.find(signature, at + 1)) {
    for (int i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>(value >> (8 * i));
  }
  return bytes;
}

TEST(AnkiPackage, UnreadablePackageStopsTheRunAndWritesNothingForIt) {
  const TestCollection shapes = Shapes();
  const std::string v1 = AnkiPackageBytes(1, shapes);
  std::string corrupt = AnkiDatabaseBytes(11, shapes);
  // The first 100 bytes are SQLite's file header. Leaving them whole keeps the file recognisable
  // as a database, so the failure comes from its damaged pages and not from the "not an SQLite
  // database" check.
  for (size_t i = 100; i < corrupt.size(); i += 7) corrupt[i] = '\xA5';
  const std::string view = AnkiDatabaseBytes(11, shapes, NotesShape::kView);
  const std::string virtual_table = AnkiDatabaseBytes(18, shapes, NotesShape::kVirtualTable);
  // The collection's member declares 100 bytes in both headers and inflates to far more.
  const std::string past_size =
      Patched(Patched(ZipBytes({{"collection.anki2", AnkiDatabaseBytes(11, shapes)}}), "PK\x03\x04",
                      22, 100),
              "PK\x01\x02", 24, 100);
  // 8 MiB of zeros compress to very little, so the package itself is small. Unpacked, they exceed
  // the 4 MiB of memory room set for each case below, which is what must stop the run.
  const std::string zeros(8 << 20, '\0');
  struct Case {
    std::string what;
    std::string bytes;
    std::string cause;
  } cases[] = {
      {"truncated zip", v1.substr(0, v1.size() / 2), "zip archive"},
      {"past its declared size", past_size, "collection.anki2"},
      {"zstd bomb",
       ZipBytes({{"meta", AnkiMetaBytes(3)}, {"collection.anki21b", ZstdBytes(zeros, false)}}),
       "zstd frame: too large for the memory left"},
      {"corrupt database", ZipBytes({{"collection.anki2", corrupt}}), "database"},
      {"notes a view", ZipBytes({{"collection.anki2", view}}), "database: no table notes"},
      {"notes a virtual table", ZipBytes({{"collection.anki2", virtual_table}}),
       "database: no table notes"},
      {"no database", ZipBytes({{"collection.anki2", "hello"}}), "not an SQLite database"},
      {"no collection", ZipBytes({{"media", "{}"}}), "no member collection.anki2"},
      {"version 0", ZipBytes({{"meta", ""}, {"collection.anki2", "x"}}), "package version too new"},
      {"version 4", ZipBytes({{"meta", AnkiMetaBytes(4)}}), "package version too new"},
  };
  for (const Case& c : cases) {
    Tree tree;
    tree.file_system().SetMemoryRoom(4 << 20);
    // The package sits between two vocabulary files in name order. a.fic must exist afterwards,
    // since a.kvtml was finished first, and c.fic must not, since the run stops at b.apkg.
    tree.Write("a.kvtml", OldKvtmlBytes("Voc", {{"chat", "cat"}}));
    tree.Write("b.apkg", c.bytes);
    tree.Write("c.kvtml", OldKvtmlBytes("Voc", {{"chien", "dog"}}));
    const std::string error = tree.Convert();
    EXPECT_TRUE(error.starts_with("Paquet Anki illisible / Unreadable Anki package: " + kFolder +
                                  "/b.apkg (" + c.cause))
        << c.what << ": " << error;
    EXPECT_TRUE(error.ends_with(")")) << error;
    EXPECT_EQ(tree.Names(), (std::vector<std::string>{"a.fic", "a.kvtml", "b.apkg", "c.kvtml"}))
        << c.what;
  }
}

TEST(AnkiPackage, RealFolderAppearsWholeWithNothingHiddenLeft) {
  TempFolder folder;
  folder.Write("pkg.apkg", AnkiPackageBytes(3, Shapes()));
  folder.Write("bad.apkg", "PK");
  PosixFileSystem file_system;
  const CodePage& page = CodePage::Windows1252();
  const ConvertSetup setup{file_system, page, AccentTable::For(page), Collation(), "/"};
  std::string last;
  EXPECT_TRUE(ErrorOf([&] {
                ConvertKvtmlFolder(folder.path(), setup, last);
              }).starts_with("Paquet Anki illisible"));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
    // The walk is recursive and includes names that start with a dot, so a hidden work folder left
    // behind would show up in the set.
    names.insert(std::filesystem::relative(entry.path(), folder.path()).string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"bad.apkg", "pkg.apkg"}));  // bad sorts first

  std::filesystem::remove(folder / "bad.apkg");
  EXPECT_EQ(ErrorOf([&] { ConvertKvtmlFolder(folder.path(), setup, last); }), "(no error)");
  // The second run finds "pkg" taken by the first and writes a whole new folder, "pkg+", instead
  // of replacing the earlier one.
  EXPECT_EQ(ErrorOf([&] { ConvertKvtmlFolder(folder.path(), setup, last); }), "(no error)");
  names.clear();
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"pkg", "pkg+", "pkg.apkg"}));
  FicheLines fiche;
  fiche.Load(file_system, folder / "pkg+/Français/Verbes/Groupe 1.fic", page);
  EXPECT_EQ(fiche.Line(0), u"Groupe 1");
  EXPECT_EQ(fiche.Line(4), u"to\u00A0go");
}

// A deck tree deeper than a path may be: the run stops, and the half-written
// folder goes with everything in it.
TEST(AnkiPackage, AFolderThatCannotBeWrittenWholeLeavesNothing) {
  TempFolder folder;
  std::string deep = "Langues";
  // Each "::abc" turns into "/abc", 4 bytes, so 1500 of them make a path of over 6000 bytes, past
  // the 4096 that Linux accepts. Each part stays short, so it is the length of the path that fails
  // and not that of a name.
  for (int i = 0; i < 1500; ++i) deep += "::abc";
  const TestCollection collection = {
      {{1, "Default"}, {2, "Langues::Allemand"}, {3, deep}},
      {{1, {"Hund", "chien"}, {{2}}}, {2, {"tief", "profond"}, {{3}}}}};
  folder.Write("pkg.apkg", AnkiPackageBytes(1, collection));
  PosixFileSystem file_system;
  const CodePage& page = CodePage::Windows1252();
  const ConvertSetup setup{file_system, page, AccentTable::For(page), Collation(), "/"};
  std::string last;
  // The error names the place under "pkg", the folder's final name, even though that folder must
  // not exist once the run has stopped.
  EXPECT_TRUE(ErrorOf([&] { ConvertKvtmlFolder(folder.path(), setup, last); })
                  .starts_with("Impossible de créer le dossier / Cannot create the folder: " +
                               folder.path() + "/pkg/Langues/abc/abc/"));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::set<std::string>{"pkg.apkg"});
}

TEST(AnkiFieldText, GivesTheTextAFieldShowsOnOneLine) {
  // Inline tags vanish without a space, while br, div and p separate words by one. A cloze keeps
  // its answer and loses its hint, nested ones included; one that is never closed stays as typed.
  // Bytes that are not UTF-8, and NUL, become U+FFFD. Texts holding a NUL give their length
  // explicitly, because a plain literal would end there. Some literals are split in two because a
  // hex escape would swallow a following letter such as "d" or "e".
  const struct {
    std::string html;
    std::u16string text;
  } cases[] = {
      {"plain", u"plain"},
      {"  a \t b\r\nc\xE2\x80\xA8"
       "d  ",
       u"a b c d"},
      {"<b>gras</b> et <i>ital<u>ique</u></i>", u"gras et italique"},
      {"<b>Hund</b>e <i>r</i>\xC3\xA9"
       "el",
       u"Hunde réel"},
      {"a</div>b</p>c</span>d", u"abcd"},
      {"<html><body>page</body></html>", u"page"},
      {"a&nbsp;b &amp; &lt;c&gt; &#233;&#x20AC; &eacute;", u"a\u00A0b & <c> é€ é"},
      {"un<br>deux<br/>trois", u"un deux trois"},
      {"<div>un</div><div>deux</div>trois<p>quatre</p>", u"un deux trois quatre"},
      {"x<div>y</div>", u"x y"},
      {"[sound:a.mp3]son [sound:b.ogg]", u"son"},
      {"<img src=\"a.png\">image", u"image"},
      {"{{c1::Paris}}", u"Paris"},
      {"{{c1::Paris::ville}} et {{c12::Rome}}", u"Paris et Rome"},
      {"{{c1::a {{c2::b::h}} c::hint}}", u"a b c"},
      {"{{c1::<b>gras</b>}}", u"gras"},
      {"{{c1::ouvert", u"{{c1::ouvert"},
      {"a::b }} {{x}}", u"a::b }} {{x}}"},
      {"bad \xFF\xFE utf-8", u"bad \uFFFD\uFFFD utf-8"},
      {"<b>bad \xFF\xC3</b> \xE2\x80 <i>x</i>", u"bad \uFFFD\uFFFD \uFFFD x"},
      {std::string("<b>nul\0</b>\0", 12), u"nul\uFFFD\uFFFD"},
      {std::string("nul\0here", 8), u"nul\uFFFDhere"},
      {"e\xCC\x81t\xC3\xA9", u"\u00E9t\u00E9"},
      {"<script>x()</script><style>p{}</style>vu", u"vu"},
      {"<meta charset=\"latin1\">\xC3\xA9", u"é"},
      {"1 < 2 & 3", u"1 < 2 & 3"},
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(AnkiFieldText(c.html), c.text) << c.html;
}

TEST(AnkiFieldText, DeepNestingAndLongTextsStayLinear) {
  // A walk that recursed once per level could exhaust the stack at 100000 nested tags.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<b>";
  deep += "x";
  EXPECT_EQ(AnkiFieldText(deep), u"x");
  std::string clozes;
  for (int i = 0; i < 100000; ++i) clozes += "{{c1::a";
  // The closings all come after the openings, so the innermost cloze closes first. Searching the
  // text again from its start for each of the 100000 pairs would take billions of steps.
  for (int i = 0; i < 100000; ++i) clozes += "}}";
  EXPECT_EQ(AnkiFieldText(clozes), std::u16string(100000, u'a'));
}

TEST(FolderNames, MakesDeckPartsUsableAndApart) {
  // The limit of 20 counts bytes, ending included: 16 letters and ".fic" fill it, and a "+" then
  // costs one more letter. Nine "é" take 18 bytes, so one whole letter is dropped and none is cut
  // in half.
  FolderNames names(20);
  const struct {
    std::string text;
    std::string ending;
    std::string name;
  } cases[] = {
      {"Verbes", ".fic", "Verbes.fic"},
      {"verbes", ".fic", "verbes+.fic"},
      {"VERBES", ".fic", "VERBES++.fic"},
      {"Verbes", "", "Verbes"},  // a folder beside the fiche
      {"a/b", "",
       "a\xEF\xBC\x8F"
       "b"},
      {".", "", "_."},
      {"..", "", "_.."},
      {".cache", "", "_.cache"},
      {"", ".fic", "_.fic"},
      {std::string("n\0l", 3), "", "n_l"},
      {"\xC3\xA9t\xC3\xA9", "", "\xC3\xA9t\xC3\xA9"},
      {"e\xCC\x81t\xC3\xA9", "", "e\xCC\x81t\xC3\xA9+"},
      {"\xC3\x89T\xC3\x89", "", "\xC3\x89T\xC3\x89++"},
      {"abcdefghijklmnopqrstuvwxyz", ".fic", "abcdefghijklmnop.fic"},
      {"abcdefghijklmnopqrstuvwxyz", ".fic", "abcdefghijklmno+.fic"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", ".fic",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.fic"},
  };
  // The cases share one FolderNames, which remembers the names it gave, so their order matters.
  // "VERBES" gets "++" because "Verbes.fic" and "verbes+.fic" came before it. Names are compared
  // without regard to case or to composed and decomposed accents, but are returned in the spelling
  // they came in.
  for (const auto& c : cases) EXPECT_EQ(names.Take(c.text, c.ending), c.name) << c.text;
}

}  // namespace
}  // namespace quillane
