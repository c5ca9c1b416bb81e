#include "export/anki_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/anki_notes.h"
#include "platform/fake_file_system.h"
#include "platform/utf.h"
#include "testing/anki_text.h"
#include "testing/error_of.h"
#include "testing/fiche_bytes.h"

namespace quillane {
namespace {

using testing::ElementsAre;
using testing::Pair;

// Plans and runs the export of `folder` into `file`; returns the path written.
std::string Export(FakeFileSystem& file_system, const std::string& folder, const std::string& file,
                   const std::optional<std::string>& deck = {},
                   const ExportObserver& observer = {}) {
  AnkiExportPlan plan = PlanAnkiExport(folder, file, deck, file_system);
  return ExportAnki(plan, {file_system, CodePage::Windows1252(), Collation()}, observer);
}

// Each note's fields by term: translation, deck, GUID.
std::map<std::string, std::vector<std::string>> NotesByTerm(const AnkiText& text) {
  std::map<std::string, std::vector<std::string>> notes;
  for (const std::vector<std::string>& note : text.notes) {
    EXPECT_EQ(note.size(), 4u) << testing::PrintToString(note);
    notes[note[0]] = {note.begin() + 1, note.end()};
  }
  return notes;
}

TEST(AnkiExportTest, OneFileWithADeckPerFicheBelowTheRootDeck) {
  FakeFileSystem file_system;
  file_system.AddFile("/home/Fiches/animaux.fic",
                      FicheBytes({u"Animaux", u"le chat", u"the cat", u"#chien", u"\"dog\""}));
  file_system.AddFile("/home/Fiches/espagnol/casa.fic",
                      FicheBytes({u" Verbes::irréguliers ", u"ser", u"être"}));
  file_system.AddFile("/home/Fiches/espagnol/sans.fic", FicheBytes({u"  ", u"", u"vide"}));
  file_system.AddFile("/home/Fiches/.cache/c.fic", FicheBytes({u"C", u"caché", u"hidden"}));
  file_system.AddFolder("/out");

  EXPECT_EQ(Export(file_system, "/home/Fiches", "/out/collection.txt"), "/out/collection.txt");
  const std::string bytes = file_system.Contents("/out/collection.txt");
  const AnkiText text = ReadAnkiText(bytes);
  EXPECT_THAT(text.headers, ElementsAre(Pair("deck column", "3"), Pair("guid column", "4"),
                                        Pair("html", "false"), Pair("separator", "tab")));
  const auto notes = NotesByTerm(text);
  ASSERT_EQ(notes.size(), 4u) << bytes;
  EXPECT_EQ(notes.at("le chat")[0], "the cat");
  EXPECT_EQ(notes.at("le chat")[1], "Fiches::Animaux");
  EXPECT_EQ(notes.at("#chien")[0], "\"dog\"");
  EXPECT_EQ(notes.at("ser")[0], "être");
  EXPECT_EQ(notes.at("ser")[1], "Fiches::espagnol::Verbes：：irréguliers");
  EXPECT_EQ(notes.at("")[1], "Fiches::espagnol::sans");  // an empty title: the base name
  std::set<std::string> guids;
  for (const auto& [term, fields] : notes) guids.insert(fields[2]);
  EXPECT_EQ(guids.size(), notes.size());
}

TEST(AnkiExportTest, SharedTitlesInAFolderTakeTheirBaseNames) {
  FakeFileSystem file_system;
  file_system.AddFile("/f/animaux.fic", FicheBytes({u"Animaux", u"a", u"1"}));
  file_system.AddFile("/f/animaux2.fic", FicheBytes({u"ANIMAUX", u"b", u"2"}));
  file_system.AddFile("/f/autre.fic", FicheBytes({u"Autre", u"c", u"3"}));
  file_system.AddFile("/f/sub/animaux.fic", FicheBytes({u"Animaux", u"d", u"4"}));
  file_system.AddFolder("/out");
  Export(file_system, "/f", "/out/c.txt", "Langues :: Mes fiches");
  const auto notes = NotesByTerm(ReadAnkiText(file_system.Contents("/out/c.txt")));
  EXPECT_EQ(notes.at("a")[1], "Langues::Mes fiches::Animaux (animaux)");
  EXPECT_EQ(notes.at("b")[1], "Langues::Mes fiches::ANIMAUX (animaux2)");
  EXPECT_EQ(notes.at("c")[1], "Langues::Mes fiches::Autre");
  EXPECT_EQ(notes.at("d")[1], "Langues::Mes fiches::sub::Animaux");
}

// Anki makes each part of a deck name NFC, drops its '"' and compares names by
// Unicode's full case folding: each fiche's notes land in a deck that Anki
// keeps apart from every other, folders and fiches alike; a name that clashes
// takes a counter.
TEST(AnkiExportTest, EveryFicheHasADeckThatAnkiKeepsApart) {
  struct Fiche {
    std::string path;  // below the exported folder
    std::u16string title;
    std::string deck;
  };
  const struct Case {
    const char* name;
    std::vector<Fiche> fiches;
  } cases[] = {
      {"base names that differ in letter case",
       {{"A.fic", u"Animaux", "f::Animaux (A)"}, {"a.fic", u"Animaux", "f::Animaux (a) 2"}}},
      {"a title that a counter gave before",
       {{"A.fic", u"Animaux", "f::Animaux (A)"},
        {"a.fic", u"Animaux", "f::Animaux (a) 2"},
        {"b.fic", u"animaux (A) 2", "f::animaux (A) 2 2"}}},
      {"folders that differ in letter case",
       {{"Verbes/x.fic", u"Être", "f::Verbes::Être"},
        {"verbes/x.fic", u"Être", "f::verbes 2::Être"},
        {"Verbes/sub/x.fic", u"X", "f::Verbes::sub::X"},
        {"verbes/sub/x.fic", u"X", "f::verbes 2::sub::X"}}},
      {"the same folder names below other folders",
       {{"a/Verbes/x.fic", u"X", "f::a::Verbes::X"}, {"b/Verbes/x.fic", u"X", "f::b::Verbes::X"}}},
      {"folders composed and decomposed",
       {{"e\xCC\x81te\xCC\x81/x.fic", u"X", "f::été::X"}, {"été/x.fic", u"X", "f::été 2::X"}}},
      {"titles that differ in quotes",
       {{"a.fic", u"Le \"bon\" mot", "f::Le bon mot (a)"},
        {"b.fic", u"Le bon mot", "f::Le bon mot (b)"}}},
      {"sharp s",
       {{"fuss.fic", u"Fuß", "f::Fuß (fuss)"},
        {"fuß.fic", u"FUSS", "f::FUSS (fuß) 2"},
        {"STRASSE/x.fic", u"X", "f::STRASSE::X"},
        {"Straße/x.fic", u"X", "f::Straße 2::X"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem file_system;
    for (size_t i = 0; i < c.fiches.size(); ++i) {
      file_system.AddFile(
          "/f/" + c.fiches[i].path,
          FicheBytes({c.fiches[i].title, u"t" + Utf8ToUtf16(std::to_string(i)), u"x"}));
    }
    file_system.AddFolder("/out");
    Export(file_system, "/f", "/out/c.txt");
    const auto notes = NotesByTerm(ReadAnkiText(file_system.Contents("/out/c.txt")));
    ASSERT_EQ(notes.size(), c.fiches.size());
    std::map<std::u16string, std::string> fiche_by_deck;  // by Anki's comparison
    for (size_t i = 0; i < c.fiches.size(); ++i) {
      const std::string& deck = notes.at("t" + std::to_string(i))[1];
      EXPECT_EQ(deck, c.fiches[i].deck);
      const auto [it, added] = fiche_by_deck.try_emplace(AnkiDeckIdentity(deck), c.fiches[i].path);
      EXPECT_TRUE(added) << c.fiches[i].path << " in the deck of " << it->second;
    }
  }
}

// Anki's comparison of deck names, as the reader of exported files tells them.
TEST(AnkiExportTest, DeckNamesAsAnkiComparesThem) {
  const struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"Langues::Animaux", "langues::ANIMAUX", true},
      {"Straße", "STRASSE", true},
      {"été", "e\xCC\x81te\xCC\x81", true},
      {"Le \"bon\" mot", "Le bon mot", true},
      {" Animaux\t::a", "Animaux::a", true},
      {"a:: ::b", "a::blank::b", true},
      {std::string("a\x01") + "b\x7F", "ab", true},
      {"Animaux (A)", "Animaux (a)", true},
      {"a::b", "a：：b", false},
      {"été", "ete", false},
      {"a::bc", "ab::c", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnkiDeckIdentity(c.a) == AnkiDeckIdentity(c.b), c.same) << c.a << " / " << c.b;
  }
}

// Deck names do not count in GUIDs: a fiche whose deck is renamed because a
// fiche that clashes with it came keeps the GUIDs of its notes, as does every
// other.
TEST(AnkiExportTest, RenamedDecksKeepTheirGuids) {
  FakeFileSystem file_system;
  file_system.AddFile("/f/a.fic", FicheBytes({u"Animaux", u"chat", u"cat"}));
  file_system.AddFile("/f/Verbes/b.fic", FicheBytes({u"Être", u"être", u"be"}));
  file_system.AddFile("/f/Autre/c.fic", FicheBytes({u"Autre", u"autre", u"other"}));
  file_system.AddFolder("/out");
  Export(file_system, "/f", "/out/c.txt");
  const auto before = NotesByTerm(ReadAnkiText(file_system.Contents("/out/c.txt")));
  EXPECT_EQ(before.at("chat")[2], AnkiGuid("f", "a.fic", u"chat", 0));
  EXPECT_EQ(before.at("être")[2], AnkiGuid("f", "Verbes/b.fic", u"être", 0));

  file_system.AddFile("/f/A.fic", FicheBytes({u"animaux", u"chien", u"dog"}));
  file_system.AddFile("/f/VERBES/b.fic", FicheBytes({u"Être", u"avoir", u"have"}));
  Export(file_system, "/f", "/out/c.txt");
  const auto after = NotesByTerm(ReadAnkiText(file_system.Contents("/out/c+.txt")));
  EXPECT_EQ(after.at("chat")[1], "f::Animaux (a) 2");
  EXPECT_EQ(after.at("être")[1], "f::Verbes 2::Être");
  for (const auto& [term, fields] : before) {
    EXPECT_EQ(after.at(term)[2], fields[2]) << term;
  }
}

// A term keeps its GUID when its translation is edited and pairs are added or
// moved; equal terms are told apart by their rank; the root deck counts.
TEST(AnkiExportTest, GuidsStayAcrossReExports) {
  FakeFileSystem file_system;
  file_system.AddFile("/f/a.fic",
                      FicheBytes({u"A", u"un", u"one", u"deux", u"two", u"un", u"ein"}));
  file_system.AddFolder("/out");
  const auto guids = [&](const std::string& path) {
    std::map<std::string, std::string> by_note;
    for (const auto& note : ReadAnkiText(file_system.Contents(path)).notes) {
      by_note[note[0] + "/" + note[1]] = note[3];
    }
    return by_note;
  };
  Export(file_system, "/f", "/out/c.txt");
  const auto before = guids("/out/c.txt");
  ASSERT_EQ(before.size(), 3u);

  file_system.AddFile("/f/a.fic", FicheBytes({u"A", u"trois", u"three", u"un", u"one", u"deux",
                                              u"TWO", u"un", u"ein"}));
  EXPECT_EQ(Export(file_system, "/f", "/out/c.txt"), "/out/c+.txt");
  const auto after = guids("/out/c+.txt");
  EXPECT_EQ(after.at("un/one"), before.at("un/one"));
  EXPECT_EQ(after.at("un/ein"), before.at("un/ein"));
  EXPECT_EQ(after.at("deux/TWO"), before.at("deux/two"));
  EXPECT_EQ(std::set<std::string>({after.at("trois/three"), after.at("un/one"), after.at("un/ein"),
                                   after.at("deux/TWO")})
                .size(),
            4u);

  Export(file_system, "/f", "/out/c.txt", "Autre");
  EXPECT_NE(guids("/out/c++.txt").at("un/one"), before.at("un/one"));
}

// A folder's fiches are read once while they fit in the bytes kept between
// its two passes, and read again beyond; a title longer than the first bytes
// decoded for it is whole.
TEST(AnkiExportTest, LargeFichesAndLongTitles) {
  FakeFileSystem file_system;
  std::vector<std::u16string> big = {u"Grand"};
  big.resize(1 + 2 * 10'500, std::u16string(200, u'm'));  // 8.4 MB
  file_system.AddFile("/f/a.fic", FicheBytes(big));
  const std::u16string long_title(5000, u'T');
  file_system.AddFile("/f/b.fic", FicheBytes({long_title, u"x", u"y"}));
  file_system.AddFolder("/out");
  Export(file_system, "/f", "/out/c.txt");
  const AnkiText text = ReadAnkiText(file_system.Contents("/out/c.txt"));
  ASSERT_EQ(text.notes.size(), 10'501u);
  EXPECT_EQ(text.notes.front()[2], "f::Grand");
  EXPECT_EQ(text.notes.back()[2], "f::" + std::string(5000, 'T'));
  const std::vector<std::string> calls = file_system.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "read /f/a.fic"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "read /f/b.fic"), 1);
}

TEST(AnkiExportTest, ReportsAndSkipsFichesThatCannotBeRead) {
  FakeFileSystem file_system;
  file_system.AddFile("/f/a.fic", FicheBytes({u"A", u"x", u"y"}));
  file_system.AddUnreadableFile("/f/b.fic");
  file_system.AddFolder("/out");
  std::vector<std::string> not_opened, written;
  std::vector<std::pair<size_t, size_t>> progress;
  ExportObserver observer;
  observer.fiche_not_opened = [&](const std::string& path) { not_opened.push_back(path); };
  observer.file_written = [&](const std::string& path) { written.push_back(path); };
  observer.progress = [&](size_t done, size_t total) { progress.emplace_back(done, total); };
  Export(file_system, "/f", "/out/c", std::nullopt, observer);
  EXPECT_THAT(not_opened, ElementsAre("/f/b.fic"));
  EXPECT_THAT(written, ElementsAre("/out/c"));
  EXPECT_THAT(progress, ElementsAre(Pair(0, 2), Pair(1, 2), Pair(2, 2)));
  EXPECT_EQ(ReadAnkiText(file_system.Contents("/out/c")).notes.size(), 1u);
}

// A folder that the walk cannot enter is named, as the other exports name it,
// and the rest goes into the file.
TEST(AnkiExportTest, ReportsFoldersThatCannotBeEntered) {
  FakeFileSystem file_system;
  file_system.AddFile("/f/gone/a.fic", FicheBytes({u"A", u"x", u"y"}));
  file_system.AddFile("/f/ok/b.fic", FicheBytes({u"B", u"z", u"w"}));
  file_system.AddFolder("/out");
  file_system.SetAfterList([&](const std::string& folder) {
    if (folder == "/f") file_system.Remove("/f/gone");
  });
  std::vector<std::string> not_entered;
  ExportObserver observer;
  observer.folder_not_entered = [&](const std::string& path) { not_entered.push_back(path); };
  Export(file_system, "/f", "/out/c", std::nullopt, observer);
  EXPECT_THAT(not_entered, ElementsAre("/f/gone"));
  const AnkiText text = ReadAnkiText(file_system.Contents("/out/c"));
  ASSERT_EQ(text.notes.size(), 1u);
  EXPECT_EQ(text.notes[0][0], "z");
}

// The file that cannot be created, with the cause the command line gives.
TEST(AnkiExportTest, AFileThatCannotBeCreatedSaysWhy) {
  FakeFileSystem file_system;
  file_system.AddFile("/f/a.fic", FicheBytes({u"A", u"x", u"y"}));
  file_system.AddFolder("/out/dir");
  file_system.AddFolder("/locked");
  file_system.RefuseNewFiles("/locked", EROFS);
  for (const auto& [file, cause] : std::vector<std::pair<std::string, std::string>>{
           {"/out/dir", "Is a directory"},
           {"/nowhere/c.txt", "No such file or directory"},
           {"/f/a.fic/c.txt", "Not a directory"},
           {"/locked/c.txt", "Read-only file system"}}) {
    std::string said = "(no error)";
    try {
      PlanAnkiExport("/f", file, std::nullopt, file_system);
    } catch (const FileNotCreated& error) {
      said = error.BilingualText();
    }
    EXPECT_EQ(said, "Impossible de créer le fichier / Cannot create the file: " + file + " (" +
                        cause + ")");
  }
}

TEST(AnkiExportTest, RefusesBeforeWritingAnything) {
  FakeFileSystem file_system;
  file_system.AddFile("/f/a.fic", FicheBytes({u"A", u"x", u"y"}));
  file_system.AddFolder("/out/dir");
  file_system.AddFolder("/locked");
  file_system.RefuseNewFiles("/locked");
  const auto plan = [&](const std::string& folder, const std::string& file,
                        const std::optional<std::string>& deck = {}) {
    return ErrorOf([&] { PlanAnkiExport(folder, file, deck, file_system); });
  };
  EXPECT_EQ(plan("/missing", "/out/c.txt"), FolderNotFound("/missing").what());
  EXPECT_EQ(plan("/f", "/out/dir"), CannotCreateFile("/out/dir").what());
  EXPECT_EQ(plan("/f", "/nowhere/c.txt"), CannotCreateFile("/nowhere/c.txt").what());
  EXPECT_EQ(plan("/f", "/locked/c.txt"), CannotCreateFile("/locked/c.txt").what());
  EXPECT_EQ(plan("/", "/out/c.txt"), "Nom de paquet vide / Empty deck name: ");
  EXPECT_EQ(plan("/f", "/out/c.txt", " :: \t"), "Nom de paquet vide / Empty deck name:  :: \t");
  EXPECT_EQ(plan("/f", "/out/c.txt", "Langues:: "),
            "Partie 2 du nom de paquet vide / Part 2 of the deck name is empty: Langues:: ");
  EXPECT_EQ(plan("/f", "/out/c.txt", "a::::b"),
            "Partie 2 du nom de paquet vide / Part 2 of the deck name is empty: a::::b");
  EXPECT_EQ(plan("/f", "/out/c.txt", "\"\"::a:: "),
            "Partie 1 du nom de paquet vide / Part 1 of the deck name is empty: \"\"::a:: ");
  EXPECT_EQ(plan("/f", "/out/c.txt", "Langues::Fiches"), "(no error)");
  EXPECT_THAT(file_system.Names("/out"), ElementsAre("dir"));
}

// On any number of threads the one file and the reports are those of one
// thread: fiches in several folders, shared titles, one that cannot be read,
// a folder removed once listed, a fiche too large for the memory, a folder
// beyond the bytes kept between the passes, and few descriptors.
TEST(AnkiExportTest, SeveralThreadsWriteWhatOneThreadWrites) {
  const auto run = [](size_t threads) {
    FakeFileSystem file_system;
    for (int folder = 0; folder < 4; ++folder) {
      for (int fiche = 0; fiche < 15; ++fiche) {
        const std::u16string title =
            fiche % 4 == 0 ? u"Same" : u"T" + Utf8ToUtf16(std::to_string(fiche));
        file_system.AddFile("/f/d" + std::to_string(folder) + "/n" + std::to_string(fiche) + ".fic",
                            FicheBytes({title, u"term", u"x", u"term", u"y"}));
      }
    }
    file_system.AddFile("/f/d1/big.fic", FicheBytes({u"Big", std::u16string(5 << 20, u'b'), u"t"}));
    file_system.AddFile("/f/d2/huge.fic", FicheBytes({u"Huge", std::u16string(8 << 20, u'h')}));
    file_system.AddUnreadableFile("/f/d3/n3.fic");
    file_system.AddFile("/f/gone/g.fic", FicheBytes({u"G"}));
    file_system.AddFolder("/out");
    // Gone once the fiches are counted, before the walk that writes.
    int lists = 0;
    file_system.SetAfterList([&](const std::string& folder) {
      if (folder == "/f" && ++lists == 2) file_system.Remove("/f/gone");
    });
    file_system.SetMemoryRoom(40 << 20);  // three times big.fic, not huge.fic
    file_system.LimitHandles(8);
    std::vector<std::string> events;
    ExportObserver observer;
    observer.progress = [&](size_t done, size_t total) {
      events.push_back(std::to_string(done) + "/" + std::to_string(total));
    };
    observer.fiche_not_opened = [&](const std::string& path) { events.push_back("skip " + path); };
    observer.folder_not_entered = [&](const std::string& path) {
      events.push_back("not entered " + path);
    };
    AnkiExportPlan plan = PlanAnkiExport("/f", "/out/c.txt", std::nullopt, file_system);
    AnkiExportSetup setup{file_system, CodePage::Windows1252(), Collation()};
    setup.threads = threads;
    events.push_back(ErrorOf([&] { ExportAnki(plan, setup, observer); }));
    return std::pair(events, file_system.Contents("/out/c.txt"));
  };
  const auto one = run(1);
  EXPECT_EQ(one.first.back(), "(no error)");
  EXPECT_THAT(one.first, testing::Contains("skip /f/d3/n3.fic"));
  EXPECT_THAT(one.first, testing::Contains("skip /f/d2/huge.fic"));
  EXPECT_THAT(one.first, testing::Contains("not entered /f/gone"));
  EXPECT_NE(one.second.find("Big"), std::string::npos);
  for (size_t threads : {2, 8}) {
    const auto many = run(threads);
    EXPECT_EQ(many.first, one.first) << threads;
    EXPECT_EQ(many.second, one.second) << threads;
  }
}

}  // namespace
}  // namespace quillane
