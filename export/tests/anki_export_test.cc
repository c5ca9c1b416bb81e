#include "export/anki_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fake_file_system.h"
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
  EXPECT_EQ(plan("/f", "/out/c.txt", "Langues:: "),
            "Nom de paquet vide / Empty deck name: Langues:: ");
  EXPECT_EQ(plan("/f", "/out/c.txt", "Langues::Fiches"), "(no error)");
  EXPECT_THAT(file_system.Names("/out"), ElementsAre("dir"));
}

}  // namespace
}  // namespace quillane
