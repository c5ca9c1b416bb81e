#include "convert/kvtml2_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/encoding.h"
#include "platform/error.h"
#include "platform/read_file.h"
#include "platform/utf.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace std::literals;

const std::string kFixtures = KVTML2_FIXTURES;

std::vector<std::string> Lines(const FicheLines& fiche) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < fiche.Count(); ++i) lines.push_back(Utf16ToUtf8(fiche.Line(i)));
  return lines;
}

// The reading of `bytes`: nullopt when they are not version 2, else the lines
// and whether they were read in the code page.
struct Read {
  std::vector<std::string> lines;
  bool read_as_code_page = false;
  bool operator==(const Read&) const = default;
};
std::optional<Read> TryRead(std::string_view bytes,
                            const CodePage& page = CodePage::Windows1252()) {
  bool read_as_code_page = true;  // must be set either way
  const std::optional<FicheLines> fiche =
      ReadKvtmlVersion2(bytes, "/voc/list.kvtml", page, read_as_code_page);
  if (!fiche) {
    EXPECT_FALSE(read_as_code_page);
    return std::nullopt;
  }
  return Read{Lines(*fiche), read_as_code_page};
}

std::vector<std::string> ReadBytes(std::string_view bytes) {
  const std::optional<Read> read = TryRead(bytes);
  if (!read) {
    ADD_FAILURE() << "not read as version 2: " << bytes.substr(0, 200);
    return {};
  }
  EXPECT_FALSE(read->read_as_code_page);
  return read->lines;
}

std::string FixtureBytes(const std::string& name) {
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(kFixtures + "/" + name, bytes), ReadFailure::kNone) << name;
  return bytes;
}

// The message of the error that reading `bytes` throws, or "" when none.
std::string ReadError(std::string_view bytes, const std::string& path = "/voc/list.kvtml") {
  try {
    bool read_as_code_page;
    ReadKvtmlVersion2(bytes, path, CodePage::Windows1252(), read_as_code_page);
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

std::string Unreadable(const std::string& path, int line, const std::string& message) {
  return "Fichier KVTML illisible / Unreadable KVTML file: " + path + " (line " +
         std::to_string(line) + ": " + message + ")";
}

// UTF-16 bytes of a UTF-8 text, with or without its byte order mark.
std::string Utf16Bytes(std::string_view utf8, bool big_endian, bool byte_order_mark) {
  std::string bytes;
  if (byte_order_mark) bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : Utf8ToUtf16(utf8)) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

struct FixtureCase {
  const char* file;
  std::vector<std::string> lines;
  bool read_as_code_page = false;
};

class Kvtml2FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(Kvtml2FixtureTest, ReadsTitleThenTermAndTranslationOfEveryEntry) {
  const std::optional<Read> read = TryRead(FixtureBytes(GetParam().file));
  ASSERT_TRUE(read) << "not read as version 2";
  EXPECT_THAT(read->lines, ElementsAreArray(GetParam().lines));
  EXPECT_EQ(read->read_as_code_page, GetParam().read_as_code_page);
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
        FixtureCase{"latin1.kvtml", {"Été", "café", "coffee £"}},
        // Found by their root whatever comes before it: 60 lines of comment, a
        // stylesheet, a DOCTYPE; a comment naming the old form's <kvtml> tag.
        FixtureCase{"long_prolog.kvtml", {"Après l'en-tête", "la forêt", "the forest"}},
        FixtureCase{"kvtml_in_comment.kvtml", {"Nouveau", "le pain", "the bread"}},
        // UTF-16LE without a byte order mark: "<" is 3C 00.
        FixtureCase{"utf16le_no_bom.kvtml", {"Ελληνικά", "la mer", "the sea", "l'été", "summer"}},
        // It says UTF-8 and holds Latin-1 bytes, a leading comment's included.
        FixtureCase{"mislabelled_latin1.kvtml", {"Djur", "björn", "bear", "älg", "elk"}, true},
        // PowerShell's Out-File: a UTF-16LE byte order mark, CR LF, and "UTF-8"
        // declared; the mark decides.
        FixtureCase{"powershell_utf16le.kvtml",
                    {"Ελληνικά", "la mer", "the sea", "l'été", "summer"}},
        // EBCDIC (4C 6F A7 94 is "<?xm"): declared ibm-037; then no encoding
        // named, NL (15) line ends and a CDATA section.
        FixtureCase{"ebcdic_037.kvtml", {"Café", "l'été", "summer", "¿qué?", "what?"}},
        FixtureCase{"ebcdic_nl.kvtml", {"Año", "a & b", "a et b", "niño", "enfant"}}),
    [](const auto& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

TEST(Kvtml2ReaderTest, DecodesUtf16WithOrWithoutByteOrderMark) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
      "<kvtml version=\"2.0\"><information><title>Été</title></information>\n"
      "<entries><entry><translation id=\"0\"><text>œil</text></translation>"
      "<translation id=\"1\"><text>eye</text></translation></entry></entries></kvtml>\n";
  for (const bool big_endian : {false, true}) {
    for (const bool byte_order_mark : {true, false}) {
      EXPECT_THAT(ReadBytes(Utf16Bytes(xml, big_endian, byte_order_mark)),
                  ElementsAre("Été", "œil", "eye"))
          << big_endian << byte_order_mark;
    }
  }
  // Without a declaration either.
  EXPECT_THAT(ReadBytes(Utf16Bytes(xml.substr(xml.find('\n') + 1), false, false)),
              ElementsAre("Été", "œil", "eye"));
}

TEST(Kvtml2ReaderTest, DecodesSingleByteCodePageThatTheXmlDeclares) {
  EXPECT_THAT(ReadBytes("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                        "<kvtml version=\"2.0\"><information><title>\x80</title></information>"
                        "<entries><entry><translation id=\"0\"><text>\x9C\x69l</text>"
                        "</translation></entry></entries></kvtml>"),
              ElementsAre("€", "œil", ""));
}

// Any encoding that a converter knows by the declared name or an alias; the
// entries pass through the code page (windows-1252 here), the title does not.
TEST(Kvtml2ReaderTest, DecodesEveryDeclaredEncoding) {
  auto xml = [](const std::string& declared, const std::string& title, const std::string& term) {
    return "<?xml version=\"1.0\" encoding=\"" + declared +
           "\"?>\n<kvtml version=\"2.0\"><information><title>" + title +
           "</title></information><entries><entry><translation id=\"0\"><text>" + term +
           "</text></translation></entry></entries></kvtml>\n";
  };
  auto utf32 = [](const std::string& utf8, bool big_endian, bool byte_order_mark) {
    std::u32string text;
    for (const char16_t unit : Utf8ToUtf16(utf8)) text += unit;  // all below U+10000 here
    std::string bytes;
    if (byte_order_mark) bytes = big_endian ? std::string("\0\0\xFE\xFF", 4) : "\xFF\xFE\0\0"s;
    for (const char32_t c : text) {
      for (int k = 0; k < 4; ++k)
        bytes += static_cast<char>(c >> (big_endian ? 24 - 8 * k : 8 * k));
    }
    return bytes;
  };
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    bool read_as_code_page = false;
  };
  for (const Case& c : {
           // Aliases of UTF-8 are UTF-8, mislabelled or not.
           Case{xml("utf8", "\xC3\x89t\xC3\xA9", "caf\xC3\xA9"), {"Été", "café", ""}},
           Case{xml("UTF8", "\xC3\x89t\xC3\xA9", "caf\xC3\xA9"), {"Été", "café", ""}},
           Case{xml("utf8", "\xC9t\xE9", "caf\xE9"), {"Été", "café", ""}, true},
           Case{xml("UTF8", "\xC9t\xE9", "caf\xE9"), {"Été", "café", ""}, true},
           // Japanese entries pass through windows-1252 as "?" each.
           Case{xml("Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA", "\x93\xFA\x96\x7B a"),
                {"日本語", "?? a", ""}},
           Case{xml("EUC-JP", "\xC6\xFC\xCB\xDC", "x"), {"日本", "x", ""}},
           Case{xml("ASCII", "Voc", "a\x80"), {"Voc", "a?", ""}},  // U+FFFD is "?"
           Case{xml("US-ASCII", "Voc", "chat"), {"Voc", "chat", ""}},
           Case{xml("windows-1251", "\xEC\xE8\xF0", "\xE4\xEE\xEC"), {"мир", "???", ""}},
           Case{xml("ISO-8859-15", "\xA4", "\xBD"), {"€", "œ", ""}},
           // Entries are composed before the code page; the title stays as written.
           Case{xml("UTF-8", "e\xCC\x81t\xC3\xA9", "e\xCC\x81t\xC3\xA9"), {"e\u0301té", "été", ""}},
           Case{utf32(xml("UTF-32", "Été", "œil"), false, false), {"Été", "œil", ""}},
           Case{utf32(xml("UTF-32", "Été", "œil"), true, false), {"Été", "œil", ""}},
           Case{utf32(xml("UTF-32", "Été", "œil"), true, true), {"Été", "œil", ""}},
           Case{utf32(xml("UTF-32", "Été", "œil"), false, true), {"Été", "œil", ""}},
       }) {
    const std::optional<Read> read = TryRead(c.bytes);
    ASSERT_TRUE(read) << c.bytes;
    EXPECT_EQ(*read, (Read{c.lines, c.read_as_code_page})) << c.bytes;
  }
}

// An encoding that no converter knows: a version 2 root makes the file
// unreadable; any other root leaves it to the line scan.
TEST(Kvtml2ReaderTest, UnknownEncodingOfAVersion2RootIsUnreadable) {
  const std::string rest = "<entries/></kvtml>\n";
  EXPECT_EQ(ReadError("<?xml version=\"1.0\" encoding=\"x-no-such-code\"?>\n<!-- \xFF -->\n"
                      "<kvtml version=\"2.0\">" +
                      rest),
            Unreadable("/voc/list.kvtml", 1, "unknown encoding \"x-no-such-code\""));
  EXPECT_EQ(ReadError("<?xml version='1.0' encoding='UTF-9'?><kvtml version=\"2\">" + rest),
            Unreadable("/voc/list.kvtml", 1, "unknown encoding \"UTF-9\""));
  // A huge name is shown cut short.
  EXPECT_EQ(
      ReadError("<?xml version='1.0' encoding='" + std::string(10000, 'x') +
                "'?><kvtml version=\"2\">" + rest),
      Unreadable("/voc/list.kvtml", 1, "unknown encoding \"" + std::string(200, 'x') + "…\""));
  EXPECT_FALSE(
      TryRead("<?xml version=\"1.0\" encoding=\"x-no-such-code\"?>\n"
              "<kvtml version=\"1.0\" title=\"x\">" +
              rest));
}

// ASCII text in EBCDIC (ibm-037).
std::string Ebcdic(std::string_view ascii) {
  std::string byte_of(128, '\0');
  for (int b = 0; b < 256; ++b) {
    std::string utf8;
    AppendUtf8FromEncoding(std::string(1, static_cast<char>(b)), "ibm-037", utf8);
    if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 128) {
      byte_of[static_cast<unsigned char>(utf8[0])] = static_cast<char>(b);
    }
  }
  std::string bytes;
  for (const char c : ascii) bytes += byte_of[static_cast<unsigned char>(c)];
  return bytes;
}

// A version 2 document after `declaration` and a line end, and the same
// vocabulary in the older form.
std::string Version2After(const std::string& declaration) {
  return declaration +
         "\n<kvtml version=\"2.0\"><information><title>Voc</title></information><entries>"
         "<entry><translation id=\"0\"><text>chat</text></translation><translation id=\"1\">"
         "<text>cat</text></translation></entry></entries></kvtml>\n";
}
std::string OldFormAfter(const std::string& declaration) {
  return declaration + "\n<kvtml title=\"Voc\">\n<e><o>chat</o>\n<t>cat</t></e>\n</kvtml>\n";
}

// A declaration that is not well-formed, or names an encoding that the first
// bytes cannot be in, makes a version 2 file unreadable, naming the cause on
// the declaration's line; the older form is left to the line scan.
TEST(Kvtml2ReaderTest, DeclarationsThatCannotBeTrustedMakeAVersion2FileUnreadable) {
  const std::string not_well_formed = "XML declaration not well-formed";
  const std::string misplaced = "XML or text declaration not at start of entity";
  auto mismatch = [](const std::string& name, const char* bytes) {
    return "encoding \"" + name + "\" does not match the " + bytes + " bytes";
  };
  const std::string long_name(10'000, 'x');
  struct Case {
    std::string declaration;
    std::string cause;
  };
  for (const Case& c : {
           Case{"<?xml version=\"1.0\" encoding=\"\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"utf 8\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"\xC3\xA9\"?>", not_well_formed},  // é
           Case{"<?xml version=\"1.0\" encoding=\"\xE9\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-8?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=UTF-8?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-8\">", not_well_formed},  // "?" lost
           Case{"<?xml version=\"1.0\" encoding=\"UTF-8\"", not_well_formed},
           Case{"<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-8\x01\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"UTF\t8\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"\x1BUTF-8\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-8\x7F\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-8\nx\"?>", not_well_formed},
           Case{"<?xml encoding=\"UTF-8\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\"encoding=\"UTF-8\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"maybe\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"UTF-8\"?>", not_well_formed},
           Case{"<?xml version=\"1.0\" encoding=\"a>b\"?>", not_well_formed},
           Case{"<?xml?>", not_well_formed},
           Case{"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"\"?>", not_well_formed},
           // A blank line or white space before it (a script's stray line end).
           Case{"\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>", misplaced},
           Case{" \t<?xml version=\"1.0\"?>", misplaced},
           Case{"\xEF\xBB\xBF\r\n<?xml version=\"1.0\"?>", misplaced},
           // 8-bit bytes, ASCII's "<?xm", cannot be in these.
           Case{"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", mismatch("UTF-16", "8-bit")},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>", mismatch("UTF-16LE", "8-bit")},
           Case{"<?xml version='1.0' encoding='UTF-32'?>", mismatch("UTF-32", "8-bit")},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-32BE\"?>", mismatch("UTF-32BE", "8-bit")},
           Case{"<?xml version=\"1.0\" encoding=\"UCS-4\"?>", mismatch("UCS-4", "8-bit")},
           Case{"<?xml version=\"1.0\" encoding=\"BOCU-1\"?>", mismatch("BOCU-1", "8-bit")},
           Case{"<?xml version=\"1.0\" encoding=\"IMAP-mailbox-name\"?>",
                mismatch("IMAP-mailbox-name", "8-bit")},
           Case{"<?xml version=\"1.0\" encoding=\"ibm-037\"?>", mismatch("ibm-037", "8-bit")},
           // EBCDIC bytes cannot be UTF-8, nor unknown; and so in EBCDIC too.
           Case{Ebcdic("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), mismatch("UTF-8", "EBCDIC")},
           Case{Ebcdic("<?xml version=\"1.0\" encoding=\"x-no-such-code\"?>"),
                "unknown encoding \"x-no-such-code\""},
           Case{Ebcdic("<?xml version=\"1.0\" encoding=\"\"?>"), not_well_formed},
           // A name taken from the file is shown to 200 characters.
           Case{"<?xml version=\"1.0\" encoding=\"" + long_name + "\"?>",
                "unknown encoding \"" + long_name.substr(0, 200) + "…\""},
           Case{"<?xml version=\"1.0\" encoding=\"UTF-16" + long_name + "\"?>",
                "unknown encoding \"UTF-16" + long_name.substr(0, 194) + "…\""},
       }) {
    const std::string shown = c.declaration.substr(0, 80);
    // An EBCDIC declaration comes with the rest in EBCDIC.
    const bool in_ebcdic = c.declaration.starts_with("\x4C\x6F");
    EXPECT_EQ(ReadError(in_ebcdic ? c.declaration + Ebcdic(Version2After(""))
                                  : Version2After(c.declaration)),
              Unreadable("/voc/list.kvtml", 1, c.cause))
        << shown;
    if (!in_ebcdic) {
      EXPECT_FALSE(TryRead(OldFormAfter(c.declaration))) << shown;
    }
    // The same in UTF-16, where only the declaration's form counts.
    if ((c.cause == not_well_formed || c.cause == misplaced) &&
        !c.declaration.starts_with("\xEF") && !in_ebcdic) {
      for (const bool big_endian : {false, true}) {
        EXPECT_EQ(ReadError(Utf16Bytes(Version2After(c.declaration), big_endian, big_endian)),
                  Unreadable("/voc/list.kvtml", 1, c.cause))
            << shown;
      }
    }
  }
}

// Well-formed declarations in every form XML allows, and a byte order mark or
// UTF-16 bytes whatever the declaration names: read, with the lines of the file.
TEST(Kvtml2ReaderTest, ByteOrderMarkThenFirstBytesThenDeclarationDecide) {
  for (const std::string& bytes : {
           Version2After("<?xml version=\"1.0\"?>"),
           Version2After("<?xml version='1.0' encoding='UTF-8' standalone='no'?>"),
           Version2After(
               "<?xml version = \"1.1\"\n  encoding = \"utf-8\"\r\n standalone=\"yes\" ?>"),
           Version2After("<?xml version=\"1.0\" standalone=\"yes\"?>"),
           Version2After(
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><?xml-stylesheet href=\"a\"?>"),
           // The mark decides, over any name.
           "\xEF\xBB\xBF" + Version2After("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"),
           "\xEF\xBB\xBF" + Version2After("<?xml version=\"1.0\" encoding=\"x-no-such-code\"?>"),
           Utf16Bytes(Version2After("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), false, true),
           Utf16Bytes(Version2After("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), true, true),
           // UTF-16's first bytes decide too.
           Utf16Bytes(Version2After("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"), false,
                      false),
           Utf16Bytes(Version2After("<?xml version=\"1.0\" encoding=\"x-no-such-code\"?>"), true,
                      false),
       }) {
    EXPECT_THAT(ReadBytes(bytes), ElementsAre("Voc", "chat", "cat")) << bytes;
  }
}

// The parser never sees the declaration, yet counts its lines.
TEST(Kvtml2ReaderTest, LinesAfterAManyLineDeclarationKeepTheirNumbers) {
  const std::string xml =
      "<?xml version=\"1.0\"\r\n encoding=\"UTF-8\"\n\n?>\n<kvtml version=\"2.0\">\n"
      "<entries><entry><translation id=\"0\"><text>a</entry>";
  EXPECT_EQ(ReadError(xml), Unreadable("/voc/list.kvtml", 6, "mismatched tag"));
  EXPECT_EQ(ReadError(Utf16Bytes(xml, false, true)),
            Unreadable("/voc/list.kvtml", 6, "mismatched tag"));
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
  const std::optional<Read> read = TryRead(xml);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->lines.size(), 1u + 2 * 3000);
  EXPECT_EQ(read->lines[1], "terme 0");
  EXPECT_EQ(read->lines[2 * 2999 + 2], "term 2999");
}

// Tokens that run over many of the chunks expat is fed: a comment before the
// root, an attribute, a text.
TEST(Kvtml2ReaderTest, ReadsTokensLongerThanManyChunks) {
  const std::string long_text(3'000'000, 'a');
  const std::string xml = "<!--" + std::string(3'000'000, 'c') +
                          "-->\n<kvtml version=\"2.0\" comment=\"" + long_text +
                          "\"><entries><entry><translation id=\"0\"><text>" + long_text +
                          "</text></translation></entry></entries></kvtml>\n";
  const std::vector<std::string> lines = ReadBytes(xml);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Sans titre");
  EXPECT_TRUE(lines[1] == long_text) << lines[1].size();  // never printed whole
  EXPECT_EQ(lines[2], "");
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
    EXPECT_EQ(ReadError(FixtureBytes(c.file), path), Unreadable(path, c.line, c.message));
  }
}

TEST(Kvtml2ReaderTest, MalformedBytesAreUnreadableWithTheirLine) {
  struct Case {
    const char* xml;
    int line;
    const char* message;
  };
  for (const Case& c : {
           Case{"<kvtml version=\"2.0\">\n<entries>\n", 3, "no element found"},
           Case{"<kvtml version=\"2.0\"><entries/></kvtml>\n<kvtml/>", 2,
                "junk after document element"},
           Case{"<kvtml version=\"2.0\">\n<entries><entry><translation id=\"0\"><text>a</entry>", 2,
                "mismatched tag"},
           Case{"<kvtml version=\"2.0\"><entries><entry a=\"1\" a=\"2\"/></entries></kvtml>", 1,
                "duplicate attribute"},
           Case{"<kvtml version=\"2.0\">\n<entries><entry><translation id=\"0\">"
                "<text>&nbsp;</text></translation></entry></entries></kvtml>",
                2, "undefined entity"},
           // With an external DTD, which is never read, expat would skip the entity.
           Case{"<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n"
                "<kvtml version=\"2.0\">\n<entries><entry><translation id=\"0\">"
                "<text>&nbsp;</text></translation></entry></entries></kvtml>",
                3, "undefined entity"},
           // A plain syntax error gives expat's "invalid token" too; the file is
           // valid UTF-8, so it is not read in the code page.
           Case{"<kvtml version=\"2.0\">\n<entries><entry <x/></entry></entries></kvtml>", 2,
                "not well-formed (invalid token)"},
           // Read in the code page, and still not well-formed.
           Case{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n"
                "<entries><entry><translation id=\"0\"><text>bj\xF6rn</entry>",
                3, "mismatched tag"},
       }) {
    EXPECT_EQ(ReadError(c.xml), Unreadable("/voc/list.kvtml", c.line, c.message)) << c.xml;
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
    EXPECT_EQ(ReadError(doctype + with_text("&secret;")),
              Unreadable("/voc/list.kvtml", 3, "undefined entity"));
  }

  // Entity declarations, external or parameter ones included, are refused.
  const std::string entity_declared =
      Unreadable("/voc/list.kvtml", 2, "entity declaration not allowed");
  EXPECT_EQ(ReadError("<!DOCTYPE kvtml [\n<!ENTITY secret SYSTEM \"" + url + "\">\n]>\n" +
                      with_text("&secret;")),
            entity_declared);
  EXPECT_EQ(ReadError("<!DOCTYPE kvtml [\n<!ENTITY % ext SYSTEM \"" + url + "\">\n%ext;\n]>\n" +
                      with_text("&secret;")),
            entity_declared);
  EXPECT_EQ(ReadError("<!DOCTYPE kvtml [\n<!ENTITY nom \"valeur\">\n]>\n" + with_text("x")),
            entity_declared);
}

TEST(Kvtml2ReaderTest, TheRootDecidesWhetherAFileIsVersion2) {
  const std::string prolog =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n";
  // Each text is followed by the rest of a document.
  const std::string rest = "\n<entries/></kvtml>\n";
  // Entities that would expand to 10^9 bytes in the root's start tag.
  std::string laughs = "<!DOCTYPE kvtml [\n<!ENTITY l0 \"lol\">\n";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n";
  struct Case {
    std::string text;
    bool version2;
  };
  for (const Case& c : {
           Case{prolog + "<kvtml version=\"2.0\">", true},
           Case{"<kvtml version='2.0'>", true},
           Case{"<kvtml version=\"2\">", true},
           Case{"<kvtml version=\"2.1\" xmlns:x=\"y\">", true},
           Case{"  <kvtml\n    version = \"2.0\"\n  >", true},
           Case{std::string(60, '\n') + "<kvtml version=\"2.0\">", true},
           Case{prolog + "<!--" + std::string(100, '\n') + "-->\n<kvtml version=\"2.0\">", true},
           Case{"<!-- <kvtml> -->\n<?pi <kvtml title=\"x\">?>\n<kvtml version=\"2.0\">", true},
           Case{"<?xml version=\"1.0\" encoding=\"windows-1252\"?><kvtml version=\"2.0\">", true},
           // The older form: no version, or a version other than 2.
           Case{"<?xml version=\"1.0\"?>\n<!DOCTYPE kvtml SYSTEM \"kvoctrain.dtd\">\n"
                "<kvtml encoding=\"UTF-8\" generator=\"kwordquiz 0.8\" title=\"Voc\">\n"
                "<e><o>chat</o>\n<t>cat</t></e>",
                false},
           Case{"<kvtml version=\"1.0\" title=\"Voc\">", false},
           Case{"<kvtml version=\"20\">", false},
           Case{"<kvtml version=\" 2.0\">", false},
           Case{"<kvtml myversion=\"2.0\">", false},
           Case{"<kvtml title=\"Voc\">\n<information version=\"2.0\">", false},
           Case{"<kvtml>" + std::string(48, '\n') + "<kvtml version=\"2.0\">", false},
           Case{"<kvtmlx version=\"2.0\">", false},
           Case{"<lexique version=\"2.0\">", false},
           // Old form in Latin-1 under no declaration: read in the code page, still
           // not version 2.
           Case{"<kvtml title=\"\xC9t\xE9\">\n<e><o>caf\xE9</o></e>", false},
           // Not XML up to the root.
           Case{"", false},
           Case{"chat\ncat\n", false},
           Case{std::string(16, '\0'), false},
           Case{"<!-- unclosed <kvtml version=\"2.0\">", false},
           Case{"<kvtml version=\"2.0\" version=\"2.0\">", false},
           Case{"<?xml version=\"1.0\" encoding=\"x-no-such-code\"?><kvtml version=\"1.0\">",
                false},
           // An entity declaration fails only a version 2 file.
           Case{"<!DOCTYPE kvtml [<!ENTITY e \"x\">]>\n<kvtml version=\"1.0\">", false},
           // Expat refuses to expand the root's attributes that far.
           Case{laughs + "<kvtml version=\"2.0\" title=\"&l9;\">", false},
           Case{laughs + "<kvtml version=\"&l9;\">", false},
       }) {
    EXPECT_EQ(TryRead(c.text + rest).has_value(), c.version2) << c.text;
  }
}

TEST(Kvtml2ReaderTest, MislabelledUtf8IsReadInTheCodePage) {
  auto xml = [](const std::string& before, const std::string& title, const std::string& term) {
    return before + "<kvtml version=\"2.0\"><information><title>" + title +
           "</title></information><entries><entry><translation id=\"0\"><text>" + term +
           "</text></translation></entry></entries></kvtml>\n";
  };
  const std::string utf8_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string comment = "<!-- \xD6vers\xE4ttning -->\n";
  struct Case {
    std::string bytes;
    const char* page;
    Read read;
  };
  for (const Case& c : {
           // It says UTF-8 (by its declaration, in any letter case, by its byte
           // order mark, or by saying nothing) and is not.
           Case{xml(utf8_declaration + comment, "Djur", "bj\xF6rn"),
                "windows-1252",
                {{"Djur", "björn", ""}, true}},
           Case{xml("<?xml version='1.0' encoding='utf-8'?>", "\x80", "\x9C"),
                "windows-1252",
                {{"€", "œ", ""}, true}},
           Case{xml("\xEF\xBB\xBF", "\xC9t\xE9", "x"), "windows-1252", {{"Été", "x", ""}, true}},
           Case{xml(comment, "Djur", "\xE4lg"), "windows-1252", {{"Djur", "älg", ""}, true}},
           // Every kind of ill-formed UTF-8: over-long, surrogate, past U+10FFFF,
           // a lead byte without its continuation.
           Case{
               xml("", "\xC0\xAF", "\xED\xA0\x80"), "windows-1252", {{"À¯", "í\u00A0€", ""}, true}},
           Case{xml("", "\xF5\x80\x80\x80", "\xC3-"), "windows-1252", {{"õ€€€", "Ã-", ""}, true}},
           // The configured page, single- or double-byte, decides.
           Case{
               xml("", "\xEC\xE8\xF0", "\xE4\xEE\xEC"), "windows-1251", {{"мир", "дом", ""}, true}},
           Case{xml("", "\x93\xFA\x96\x7B", "\x8C\xEA"), "windows-932", {{"日本", "語", ""}, true}},
           // Valid UTF-8, or another declared encoding: read as it says.
           Case{xml(utf8_declaration, "Djur", "bj\xC3\xB6rn"),
                "windows-1252",
                {{"Djur", "björn", ""}, false}},
           Case{xml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\x80", "bj\xF6rn"),
                "windows-1252",
                {{"\u0080", "björn", ""}, false}},
       }) {
    const std::optional<Read> read = TryRead(c.bytes, CodePage::Open(c.page));
    ASSERT_TRUE(read) << c.bytes;
    EXPECT_EQ(*read, c.read) << c.bytes;
  }
}

}  // namespace
}  // namespace quillane
