#include "export/tsv_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillane {
namespace {

constexpr char kHeader[] = "#separator:tab\n#html:false\n#columns:Terme\tTraduction\n";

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

TEST(TsvWriterTest, TabsBecomeSpacesAndLeadingQuotesAreQuoted) {
  EXPECT_EQ(TsvBytes(Fiche({u"T", u"a\tb\t", u"\"quoted\" word", u"say \"hi\"", u"\""})),
            std::string(kHeader) +
                "a b \t\"\"\"quoted\"\" word\"\n"
                "say \"hi\"\t\"\"\"\"\n");
}

TEST(TsvWriterTest, KeepsEveryOtherCharacterAsUtf8) {
  EXPECT_EQ(TsvBytes(Fiche({u"T", u"<b>&amp;</b> \u0159\U0001F600", std::u16string(u"\0", 1)})),
            std::string(kHeader) + "<b>&amp;</b> ř😀\t" + std::string("\0", 1) + "\n");
}

}  // namespace
}  // namespace quillane
