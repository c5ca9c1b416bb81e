#include "export/anki_notes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quillane {
namespace {

TEST(AnkiNotesTest, DeckPartsAreWhatAnkiKeeps) {
  struct Case {
    std::u16string text;
    std::string part;
  };
  for (const Case& c : std::vector<Case>{
           {u"Animaux", "Animaux"},
           {u"  Animaux \t", "Animaux"},
           {u"Verbes::irréguliers", "Verbes：：irréguliers"},
           {u":Animaux:", "：Animaux："},
           {u"e\u0301te\u0301", "été"},          // composed (NFC)
           {u"a\u0007b\u0085c\u001Fd", "abcd"},  // control characters dropped
           {u"Le \"bon\" mot", "Le bon mot"},    // as are quotes
           {u"e\"\u0301t\u0007e\u0301", "été"},  // composed once they are gone
           {u"\u00A0\u2003Wort\u3000", "Wort"},  // Unicode white space trimmed
           {u"mot\u200Bclé", "mot\u200Bclé"},    // a format character stays
           {u"\U0001F600 emoji", "\U0001F600 emoji"},
           {u"   ", ""},
           {u"", ""},
       }) {
    EXPECT_EQ(AnkiDeckPart(c.text), c.part) << testing::PrintToString(c.part);
  }
}

TEST(AnkiNotesTest, DeckKeysIgnoreLetterCase) {
  EXPECT_EQ(AnkiDeckKey("Animaux"), AnkiDeckKey("ANIMAUX"));
  EXPECT_EQ(AnkiDeckKey("Été"), AnkiDeckKey("été"));
  EXPECT_EQ(AnkiDeckKey("Straße"), AnkiDeckKey("STRASSE"));  // full case folding
  EXPECT_NE(AnkiDeckKey("Animaux"), AnkiDeckKey("Animal"));
  EXPECT_NE(AnkiDeckKey("été"), AnkiDeckKey("ete"));
}

TEST(AnkiNotesTest, DeckPartsThatClashTakeCounters) {
  AnkiDeckParts parts;
  const struct Case {
    std::string asked, given;
  } cases[] = {
      {"Verbes", "Verbes"},         {"verbes", "verbes 2"},     {"VERBES", "VERBES 3"},
      {"Autre", "Autre"},           {"verbes 2", "verbes 2 2"}, {"Verbes 4", "Verbes 4"},
      {"verbes", "verbes 5"},       {"Straße", "Straße"},       {"STRASSE", "STRASSE 2"},
      {"strasse 2", "strasse 2 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(parts.Take(c.asked), c.given) << c.asked;
}

// The same values give the same GUID; any one value changed gives another.
TEST(AnkiNotesTest, GuidsAreStableAndTellEveryValueApart) {
  const std::string guid = AnkiGuid("Fiches", "espagnol/casa.fic", u"la casa", 0);
  EXPECT_EQ(guid, AnkiGuid("Fiches", "espagnol/casa.fic", u"la casa", 0));
  EXPECT_EQ(guid.size(), 32u);
  EXPECT_EQ(guid.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Pinned (FNV-1a 128 worked out apart): a GUID never changes from one
  // version to the next, or notes imported before would be duplicated.
  EXPECT_EQ(guid, "b997755e94694d34727c2ab431266cc4");
  const std::set<std::string> guids = {
      guid,
      AnkiGuid("Fiches2", "espagnol/casa.fic", u"la casa", 0),
      AnkiGuid("Fiches", "espagnol/casa2.fic", u"la casa", 0),
      AnkiGuid("Fiches", "espagnol/casa.fic", u"la Casa", 0),
      AnkiGuid("Fiches", "espagnol/casa.fic", u"la casa", 1),
      // The values are told apart where they meet.
      AnkiGuid("Fichesespagnol", "/casa.fic", u"la casa", 0),
      AnkiGuid("Fiches", "espagnol/casa.fic", u"", 0),
      AnkiGuid("Fiches", "espagnol/casa.ficla casa", u"", 0),
  };
  EXPECT_EQ(guids.size(), 8u);
}

}  // namespace
}  // namespace quillane
