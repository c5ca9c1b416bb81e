#include "export/kvtml_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillane_version.h"

namespace quillane {
namespace {

FicheLines Fiche(const std::vector<std::u16string>& lines) {
  FicheLines fiche;
  for (const std::u16string& line : lines) fiche.Append(line);
  return fiche;
}

TEST(KvtmlWriterTest, WritesTheDocumentWithLocalesAndOneLesson) {
  bool replaced = false;
  const std::string kvtml = KvtmlBytes(Fiche({u"Animaux", u"le chat", u"the cat", u"le chien"}),
                                       KvtmlLocales{"fr", "en"}, replaced);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(kvtml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n"
            "<kvtml version=\"2.0\">\n"
            "  <information>\n"
            "    <generator>Quillane " QUILLANE_VERSION
            "</generator>\n"
            "    <title>Animaux</title>\n"
            "  </information>\n"
            "  <identifiers>\n"
            "    <identifier id=\"0\">\n"
            "      <name>Terme / Term</name>\n"
            "      <locale>fr</locale>\n"
            "    </identifier>\n"
            "    <identifier id=\"1\">\n"
            "      <name>Traduction / Translation</name>\n"
            "      <locale>en</locale>\n"
            "    </identifier>\n"
            "  </identifiers>\n"
            "  <entries>\n"
            "    <entry id=\"0\">\n"
            "      <translation id=\"0\">\n"
            "        <text>le chat</text>\n"
            "      </translation>\n"
            "      <translation id=\"1\">\n"
            "        <text>the cat</text>\n"
            "      </translation>\n"
            "    </entry>\n"
            "    <entry id=\"1\">\n"
            "      <translation id=\"0\">\n"
            "        <text>le chien</text>\n"
            "      </translation>\n"
            "      <translation id=\"1\">\n"
            "        <text></text>\n"
            "      </translation>\n"
            "    </entry>\n"
            "  </entries>\n"
            "  <lessons>\n"
            "    <container>\n"
            "      <name>Animaux</name>\n"
            "      <inpractice>true</inpractice>\n"
            "      <entry id=\"0\"/>\n"
            "      <entry id=\"1\"/>\n"
            "    </container>\n"
            "  </lessons>\n"
            "</kvtml>\n");
}

TEST(KvtmlWriterTest, LeavesLocalesOutWhenNotGiven) {
  bool replaced = false;
  const std::string kvtml = KvtmlBytes(Fiche({u"T", u"a", u"b"}), std::nullopt, replaced);
  EXPECT_EQ(kvtml.find("<locale>"), std::string::npos);
  EXPECT_NE(kvtml.find("<name>Terme / Term</name>\n    </identifier>"), std::string::npos);
}

TEST(KvtmlWriterTest, AFicheWithoutLinesHasAnEmptyTitleAndNoEntry) {
  bool replaced = false;
  const std::string kvtml = KvtmlBytes(FicheLines(), std::nullopt, replaced);
  EXPECT_NE(kvtml.find("<title></title>"), std::string::npos);
  EXPECT_NE(kvtml.find("<entries>\n  </entries>"), std::string::npos);
}

// What one text becomes inside <text>, and whether a character was replaced.
struct TextCase {
  std::u16string text;
  std::string written;
  bool replaced;
};

class KvtmlTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(KvtmlTextTest, EscapesKeepsAndReplaces) {
  bool replaced = false;
  const std::string kvtml =
      KvtmlBytes(Fiche({u"T", GetParam().text, u"x"}), std::nullopt, replaced);
  EXPECT_NE(kvtml.find("<text>" + GetParam().written + "</text>"), std::string::npos) << kvtml;
  EXPECT_EQ(replaced, GetParam().replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KvtmlTextTest,
    testing::Values(
        TextCase{u"rock & roll <b> \"a\" 'b'", "rock &amp; roll &lt;b&gt; \"a\" 'b'", false},
        TextCase{u"]]>", "]]&gt;", false},
        TextCase{u" \t tab and blanks \t", " \t tab and blanks \t", false},
        TextCase{u"\u0159\u03A9\u65E5\U0001F600 \uFFFD", "ř\xCE\xA9日😀 \xEF\xBF\xBD", false},
        TextCase{std::u16string(u"a\0b", 3),
                 "a\xEF\xBF\xBD"
                 "b",
                 true},
        TextCase{u"\u0001\u001F\u007F\u0085", "\xEF\xBF\xBD\xEF\xBF\xBD\x7F\xC2\x85", true},
        TextCase{u"\xD800x\xDC00", "\xEF\xBF\xBDx\xEF\xBF\xBD", true},
        TextCase{u"\uFFFE\uFFFF", "\xEF\xBF\xBD\xEF\xBF\xBD", true}));

TEST(KvtmlWriterTest, ReplacesInTheTitleToo) {
  bool replaced = false;
  const std::string kvtml = KvtmlBytes(Fiche({u"a\u0007b"}), std::nullopt, replaced);
  EXPECT_TRUE(replaced);
  EXPECT_NE(kvtml.find("<title>a\xEF\xBF\xBD"
                       "b</title>"),
            std::string::npos);
  EXPECT_NE(kvtml.find("<name>a\xEF\xBF\xBD"
                       "b</name>"),
            std::string::npos);
}

}  // namespace
}  // namespace quillane
