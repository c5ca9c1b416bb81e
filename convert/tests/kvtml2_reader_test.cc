#include "convert/kvtml2_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "testing/temp_folder.h"
#include "platform/utf.h"

namespace quillane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string kFixtures = KVTML2_FIXTURES;

std::vector<std::string> Lines(const FicheLines& fiche) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < fiche.Count(); ++i) lines.push_back(Utf16ToUtf8(fiche.Line(i)));
  return lines;
}

std::vector<std::string> ReadFixture(const std::string& name) {
  return Lines(ReadKvtmlVersion2(kFixtures + "/" + name, CodePage::Windows1252()));
}

std::vector<std::string> ReadBytes(std::string_view bytes) {
  return Lines(ReadKvtmlVersion2Bytes(bytes, "/voc/list.kvtml", CodePage::Windows1252()));
}

// The message of the error that reading `bytes` throws, or "" when none.
std::string ReadBytesError(std::string_view bytes) {
  try {
    ReadBytes(bytes);
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

std::string Unreadable(const std::string& path, int line, const std::string& message) {
  return "Fichier KVTML illisible / Unreadable KVTML file: " + path + " (line " +
         std::to_string(line) + ": " + message + ")";
}

// UTF-16 bytes of a UTF-8 text, with its byte order mark.
std::string Utf16Bytes(std::string_view utf8, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : Utf8ToUtf16(utf8)) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

struct FixtureCase {
  const char* file;
  std::vector<std::string> lines;
};

class Kvtml2FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(Kvtml2FixtureTest, ReadsTitleThenTermAndTranslationOfEveryEntry) {
  EXPECT_THAT(ReadFixture(GetParam().file), ElementsAreArray(GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Kvtml2FixtureTest,
    ::testing::Values(
        // Nested <text> (comparison, choice), comments, examples and lessons are
        // left out; letters that windows-1252 lacks are substituted in entries only.
        FixtureCase{"plain.kvtml",
                    {"Animaux / Zvířata", "le chat", "kocka", "l'œuf à 1 €", "vejce"}},
        FixtureCase{"entities.kvtml",
                    {"Chats & chiens ř", "<a> & \"b\" 'c'", "été € r", "<b>gras</b> & co",
                     "bold &amp; more"}},
        FixtureCase{"multiline.kvtml",
                    {"Sur deux       lignes", "avoir\tfaim", "to be hungry", "a b c d e", "x  y"}},
        // Identifiers declared 2, 0, 1: the lowest two ids give term and translation.
        FixtureCase{"three_translations.kvtml",
                    {"Trois langues", "le chien", "the dog", "la maison", "the house"}},
        FixtureCase{"missing_translation.kvtml",
                    {"Trous", "sans traduction", "", "", "without term", "", "", "", "", "dernier",
                     "last"}},
        FixtureCase{"one_identifier.kvtml", {"Mots", "un", "", "deux", ""}},
        FixtureCase{"no_title.kvtml", {"Sans titre", "oui", "yes"}},
        FixtureCase{"latin1.kvtml", {"Été", "café", "coffee £"}}),
    [](const auto& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

TEST(Kvtml2ReaderTest, DecodesUtf16WithByteOrderMark) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
      "<kvtml version=\"2.0\"><information><title>Été</title></information>\n"
      "<entries><entry><translation id=\"0\"><text>œil</text></translation>"
      "<translation id=\"1\"><text>eye</text></translation></entry></entries></kvtml>\n";
  for (const bool big_endian : {false, true}) {
    const std::string bytes = Utf16Bytes(xml, big_endian);
    EXPECT_THAT(ReadBytes(bytes), ElementsAre("Été", "œil", "eye"));
    FicheLines source;
    source.Decode(bytes, CodePage::Windows1252());
    EXPECT_TRUE(IsKvtmlVersion2(source));
  }
}

TEST(Kvtml2ReaderTest, DecodesSingleByteCodePageThatTheXmlDeclares) {
  EXPECT_THAT(ReadBytes("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                        "<kvtml version=\"2.0\"><information><title>\x80</title></information>"
                        "<entries><entry><translation id=\"0\"><text>\x9C\x69l</text>"
                        "</translation></entry></entries></kvtml>"),
              ElementsAre("€", "œil", ""));
}

TEST(Kvtml2ReaderTest, ChoosesTermAndTranslationIdsFromDeclaredIdentifiers) {
  auto read = [](const std::string& identifiers) {
    std::string entry = "<entry>";
    for (const char* id : {"0", "1", "5", "9"}) {
      entry += std::string("<translation id=\"") + id + "\"><text>t" + id + "</text></translation>";
    }
    return ReadBytes("<kvtml version=\"2.0\"><identifiers>" + identifiers +
                     "</identifiers><entries>" + entry + "</entry></entries></kvtml>");
  };
  EXPECT_THAT(read(""), ElementsAre("Sans titre", "t0", "t1"));
  EXPECT_THAT(read("<identifier id=\"9\"/><identifier id=\"5\"/>"),
              ElementsAre("Sans titre", "t5", "t9"));
  EXPECT_THAT(read("<identifier id=\"5\"/>"), ElementsAre("Sans titre", "t5", "t1"));
  // One identifier of id 1: the translation would be the term again, so it stays empty.
  EXPECT_THAT(read("<identifier id=\"1\"/>"), ElementsAre("Sans titre", "t1", ""));
  // Ids that are not numbers are not identifiers.
  EXPECT_THAT(read("<identifier id=\"x\"/><identifier id=\"9\"/><identifier/>"),
              ElementsAre("Sans titre", "t9", "t1"));
}

TEST(Kvtml2ReaderTest, BlankTitleBecomesSansTitre) {
  EXPECT_THAT(ReadBytes("<kvtml version=\"2.0\"><information><title> \n </title></information>"
                        "<entries/></kvtml>"),
              ElementsAre("Sans titre"));
}

TEST(Kvtml2ReaderTest, ReadsDocumentsLongerThanOneChunk) {
  std::string xml = "<kvtml version=\"2.0\"><entries>\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    xml += "<entry id=\"" + n + "\"><translation id=\"0\"><text>terme " + n +
           "</text></translation><translation id=\"1\"><text><![CDATA[term " + n +
           "]]></text></translation></entry>\n";
  }
  xml += "</entries></kvtml>\n";
  ASSERT_GT(xml.size(), 3 * 64 * 1024u);
  TempFolder folder;
  const std::string path = folder.Write("long.kvtml", xml);
  for (const FicheLines& fiche : {ReadKvtmlVersion2(path, CodePage::Windows1252()),
                                  ReadKvtmlVersion2Bytes(xml, path, CodePage::Windows1252())}) {
    ASSERT_EQ(fiche.Count(), 1u + 2 * 3000);
    EXPECT_EQ(Utf16ToUtf8(fiche.Line(1)), "terme 0");
    EXPECT_EQ(Utf16ToUtf8(fiche.Line(2 * 2999 + 2)), "term 2999");
  }
}

TEST(Kvtml2ReaderTest, MalformedFixturesAreUnreadableWithTheirLine) {
  struct Case {
    const char* file;
    int line;
    const char* message;
  };
  for (const Case& c : {Case{"malformed.kvtml", 6, "mismatched tag"},
                        Case{"no_entries.kvtml", 10, "no <entries> element"},
                        Case{"billion_laughs.kvtml", 3, "entity declaration not allowed"}}) {
    const std::string path = kFixtures + "/" + c.file;
    try {
      ReadKvtmlVersion2(path, CodePage::Windows1252());
      ADD_FAILURE() << c.file << " was read";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), Unreadable(path, c.line, c.message));
    }
  }
}

TEST(Kvtml2ReaderTest, MalformedBytesAreUnreadableWithTheirLine) {
  struct Case {
    const char* xml;
    int line;
    const char* message;
  };
  for (const Case& c : {
           Case{"", 1, "no element found"},
           Case{"<kvtml version=\"2.0\">\n<entries>\n", 3, "no element found"},
           Case{"<kvtml version=\"2.0\"><entries/></kvtml>\n<kvtml/>", 2,
                "junk after document element"},
           Case{"<kvtml version=\"2.0\">\n<entries><entry><translation id=\"0\"><text>a</entry>", 2,
                "mismatched tag"},
           Case{"<kvtml version=\"2.0\"><entries><entry a=\"1\" a=\"2\"/></entries></kvtml>", 1,
                "duplicate attribute"},
           Case{"<?xml version=\"1.0\" encoding=\"x-no-such-code\"?><kvtml/>", 1,
                "unknown encoding"},
           Case{"<kvtml version=\"2.0\">\n<entries><entry><translation id=\"0\">"
                "<text>&nbsp;</text></translation></entry></entries></kvtml>",
                2, "undefined entity"},
           // With an external DTD, which is never read, expat would skip the entity.
           Case{"<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n"
                "<kvtml version=\"2.0\">\n<entries><entry><translation id=\"0\">"
                "<text>&nbsp;</text></translation></entry></entries></kvtml>",
                3, "undefined entity"},
           // Only <kvtml><entries> holds entries.
           Case{"<lexique version=\"2.0\"><entries/>\n</lexique>", 2, "no <entries> element"},
       }) {
    EXPECT_EQ(ReadBytesError(c.xml), Unreadable("/voc/list.kvtml", c.line, c.message)) << c.xml;
  }
}

TEST(Kvtml2ReaderTest, NeverReadsExternalEntitiesOrDtds) {
  TempFolder folder;
  // Read as a DTD, this file would declare &secret;, or fail as malformed.
  const std::string dtd = folder.Write("secret.dtd", "<!ENTITY secret \"SECRET\">\n<!BROKEN");
  const std::string url = "file://" + dtd;
  const std::string body =
      "<kvtml version=\"2.0\"><information><title>Titre</title></information>\n"
      "<entries><entry><translation id=\"0\"><text>TEXT</text></translation></entry></entries>"
      "</kvtml>\n";
  auto with_text = [&](const std::string& text) {
    std::string xml = body;
    xml.replace(xml.find("TEXT"), 4, text);
    return xml;
  };

  // The DTD named by the DOCTYPE is not fetched: the file reads as if it had none.
  for (const std::string& doctype : {"<!DOCTYPE kvtml SYSTEM \"" + url + "\">\n",
                                     "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"" + url + "\">\n"}) {
    EXPECT_THAT(ReadBytes(doctype + with_text("mot")), ElementsAre("Titre", "mot", ""));
    EXPECT_EQ(ReadBytesError(doctype + with_text("&secret;")),
              Unreadable("/voc/list.kvtml", 3, "undefined entity"));
  }

  // Entity declarations, external or parameter ones included, are refused.
  const std::string entity_declared =
      Unreadable("/voc/list.kvtml", 2, "entity declaration not allowed");
  EXPECT_EQ(ReadBytesError("<!DOCTYPE kvtml [\n<!ENTITY secret SYSTEM \"" + url + "\">\n]>\n" +
                           with_text("&secret;")),
            entity_declared);
  EXPECT_EQ(ReadBytesError("<!DOCTYPE kvtml [\n<!ENTITY % ext SYSTEM \"" + url +
                           "\">\n%ext;\n]>\n" + with_text("&secret;")),
            entity_declared);
  EXPECT_EQ(ReadBytesError("<!DOCTYPE kvtml [\n<!ENTITY nom \"valeur\">\n]>\n" + with_text("x")),
            entity_declared);
}

TEST(Kvtml2ReaderTest, FileThatCannotBeReadCannotBeOpened) {
  TempFolder folder;
  for (const std::string& path : {folder / "missing.kvtml", folder.MakeFolder("dir.kvtml")}) {
    try {
      ReadKvtmlVersion2(path, CodePage::Windows1252());
      ADD_FAILURE() << path << " was read";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), CannotOpenFile(path).what());
    }
  }
}

TEST(IsKvtmlVersion2Test, LooksAtTheFirstKvtmlTagOfTheFirstLines) {
  const std::string prolog =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n";
  struct Case {
    std::string text;
    bool version2;
  };
  for (const Case& c : {
           Case{prolog + "<kvtml version=\"2.0\">\n<information>", true},
           Case{"<kvtml version='2.0'>", true},
           Case{"<kvtml version=\"2\">", true},
           Case{"<kvtml version=\"2.1\" xmlns:x=\"y\">", true},
           Case{"  <kvtml\n    version = \"2.0\"\n  >", true},
           Case{"<kvtml>" + std::string(48, '\n') + "<kvtml version=\"2.0\">", false},
           Case{std::string(49, '\n') + "<kvtml version=\"2.0\">", true},
           Case{std::string(50, '\n') + "<kvtml version=\"2.0\">", false},
           // The older form: no version, or a version other than 2.
           Case{"<?xml version=\"1.0\"?>\n<!DOCTYPE kvtml SYSTEM \"kvoctrain.dtd\">\n"
                "<kvtml encoding=\"UTF-8\" generator=\"kwordquiz 0.8\" title=\"Voc\">\n"
                "<e><o>chat</o>\n<t>cat</t></e>",
                false},
           Case{"<kvtml version=\"1.0\" title=\"Voc\">", false},
           Case{"<kvtml version=\"20\">", false},
           Case{"<kvtml myversion=\"2.0\">", false},
           Case{"<kvtml title=\"Voc\">\n<information version=\"2.0\">", false},
           Case{"<kvtmlx version=\"2.0\">", false},
           Case{"", false},
       }) {
    FicheLines source;
    source.Decode(c.text, CodePage::Windows1252());
    EXPECT_EQ(IsKvtmlVersion2(source), c.version2) << c.text;
  }
}

TEST(IsKvtmlVersion2Test, LoadedFixtureIsVersion2) {
  FicheLines source;
  source.Load(kFixtures + "/plain.kvtml", CodePage::Windows1252());
  EXPECT_TRUE(IsKvtmlVersion2(source));
}

}  // namespace
}  // namespace quillane
