#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fiche/fiche_lines.h"
#include "platform/posix_file_system.h"
#include "platform/utf.h"
#include "testing/anki_package_builder.h"
#include "testing/anki_text.h"
#include "testing/fiche_bytes.h"
#include "testing/run_quillane.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

using Lines = std::vector<std::u16string>;

// A field as Anki's text import stores it with HTML off: the text escaped.
std::string AsImported(std::string_view text) {
  std::string field;
  for (char c : text) {
    switch (c) {
      case '&':
        field += "&amp;";
        break;
      case '<':
        field += "&lt;";
        break;
      case '>':
        field += "&gt;";
        break;
      default:
        field += c;
    }
  }
  return field;
}

// The notes of an exported file as Anki imports them: columns 1 and 2 the
// fields, column 3 the deck, each deck made once, note ids in file order.
TestCollection Imported(const AnkiText& text) {
  TestCollection collection;
  collection.decks.push_back({1, "Default"});
  std::map<std::string, int64_t> deck_ids;
  int64_t note_id = 1'700'000'000'000;
  for (const std::vector<std::string>& fields : text.notes) {
    const std::string& deck = fields.at(2);
    auto [it, added] = deck_ids.emplace(deck, 1000 + static_cast<int64_t>(deck_ids.size()));
    if (added) collection.decks.push_back({it->second, deck});
    collection.notes.push_back(
        {note_id++, {AsImported(fields.at(0)), AsImported(fields.at(1))}, {{it->second}}});
  }
  return collection;
}

TEST(AnkiRoundTrip, ExportedFichesComeBackAsTheSamePairsInTheSameDecks) {
  TempFolder tree;
  const std::map<std::string, Lines> fiches = {
      {"Fiches/animaux.fic",
       {u"Animaux", u"chat", u"cat", u"rock & roll", u"<b>pas gras</b>", u"chien", u""}},
      {"Fiches/espagnol/casa.fic", {u"Verbos", u"ser", u"être", u"été", u"summer"}},
      {"Fiches/espagnol/profond/x.fic",
       {u"Profond", u"\"entre guillemets\"", u"#dièse", u"smile \U0001F600", u"sourire"}},
  };
  for (const auto& [path, lines] : fiches) tree.Write(path, FicheBytes(lines));
  TempFolder out;
  const QuillaneRun exported = RunQuillane({"export", "anki", tree / "Fiches", out / "notes.txt"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  out.Write("collection.apkg", AnkiPackageBytes(3, Imported(ReadAnkiText(out.Read("notes.txt")))));

  const QuillaneRun converted = RunQuillane({"convert", out.path()});
  ASSERT_EQ(converted.status, 0) << converted.err;
  // Each fiche is a deck: Fiches::espagnol::Verbos, named after its title.
  const std::map<std::string, std::string> comes_back = {
      {"Fiches/animaux.fic", "collection/Fiches/Animaux.fic"},
      {"Fiches/espagnol/casa.fic", "collection/Fiches/espagnol/Verbos.fic"},
      {"Fiches/espagnol/profond/x.fic", "collection/Fiches/espagnol/profond/Profond.fic"},
  };
  PosixFileSystem file_system;
  std::string printed;
  for (const auto& [original, path] : comes_back) {
    FicheLines fiche;
    fiche.Load(file_system, out / path, CodePage::Windows1252());
    Lines lines;
    for (size_t i = 0; i < fiche.Count(); ++i) lines.emplace_back(fiche.Line(i));
    EXPECT_EQ(lines, fiches.at(original)) << path;
    printed += out / path + "\n";
  }
  EXPECT_EQ(converted.out, printed);
}

}  // namespace
}  // namespace quillane
