#include "export/tsv_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf.h"
#include "testing/anki_text.h"

namespace quillane {
namespace {

constexpr char kHeader[] = "#separator:tab\n#html:false\n";

FicheLines Fiche(const std::vector<std::u16string>& lines) {
  FicheLines fiche;
  for (const std::u16string& line : lines) fiche.Append(line);
  return fiche;
}

TEST(TsvWriterTest, OneLinePerTermUnderTheHeader) {
  EXPECT_EQ(TsvBytes(Fiche(
                {u"Animaux", u"le chat", u"the cat", u"l'\u00E9l\u00E9phant", u"", u"le chien"})),
            std::string(kHeader) + "le chat\tthe cat\nl'éléphant\t\nle chien\t\n");
}

TEST(TsvWriterTest, TitleOnlyOrNoLinesGivesTheHeaderAlone) {
  EXPECT_EQ(TsvBytes(Fiche({u"Titre"})), kHeader);
  EXPECT_EQ(TsvBytes(FicheLines()), kHeader);
}

TEST(TsvWriterTest, TabsBecomeSpacesAndLeadingQuotesAndHashesAreQuoted) {
  EXPECT_EQ(TsvBytes(Fiche({u"T", u"a\tb\t", u"\"quoted\" word", u"say \"hi\"", u"\"", u"#tag",
                            u"x#\"", u"x", u"#\"a\""})),
            std::string(kHeader) +
                "a b \t\"\"\"quoted\"\" word\"\n"
                "say \"hi\"\t\"\"\"\"\n"
                "\"#tag\"\tx#\"\n"
                "x\t\"#\"\"a\"\"\"\n");
}

// Read by Anki's rules, the file gives back every pair: no term is taken for a
// header line or a comment, whatever it holds.
TEST(TsvWriterTest, AnkiReadsBackEveryPair) {
  const std::vector<std::vector<std::string>> pairs = {{"#separator:comma", "séparateur"},
                                                       {"#hashtag", "#mot-dièse"},
                                                       {"chat, chien", "cat, dog"},
                                                       {"\"citation\" dite", "a \"quote\""},
                                                       {"#columns:Terme", ""}};
  FicheLines fiche;
  fiche.Append(u"Titre");
  for (const std::vector<std::string>& pair : pairs) {
    for (const std::string& text : pair) fiche.Append(Utf8ToUtf16(text));
  }
  const std::string bytes = TsvBytes(fiche);
  const AnkiText read = ReadAnkiText(bytes);
  EXPECT_EQ(read.notes, pairs) << bytes;
  EXPECT_THAT(read.headers, testing::ElementsAre(testing::Pair("html", "false"),
                                                 testing::Pair("separator", "tab")));
  // No line but the two header lines begins with "#".
  EXPECT_TRUE(bytes.starts_with(kHeader));
  EXPECT_EQ(bytes.find("\n#", std::string(kHeader).size() - 1), std::string::npos) << bytes;
}

TEST(TsvWriterTest, KeepsEveryOtherCharacterAsUtf8) {
  EXPECT_EQ(TsvBytes(Fiche({u"T", u"<b>&amp;</b> \u0159\U0001F600", std::u16string(u"\0", 1)})),
            std::string(kHeader) + "<b>&amp;</b> ř😀\t" + std::string("\0", 1) + "\n");
}

}  // namespace
}  // namespace quillane
