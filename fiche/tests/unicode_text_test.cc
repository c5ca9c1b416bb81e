/*
 * Checks reading by character, control characters, trimming and case folding, with characters
 * beyond U+FFFF in each.
 */
#include "fiche/unicode_text.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(UnicodeTextTest, CharactersPairsAndLoneSurrogates) {
  const std::u16string text = u"a\U0001F600\xD800z";
  size_t at = 0;
  EXPECT_EQ(NextCharacter(text, at), U'a');
  EXPECT_EQ(NextCharacter(text, at), U'\U0001F600');
  // "a" takes one unit and the pair two, so the position moves from 0 to 3.
  EXPECT_EQ(at, 3u);
  EXPECT_EQ(NextCharacter(text, at), char32_t{0xD800});
  EXPECT_EQ(NextCharacter(text, at), U'z');
  EXPECT_EQ(at, text.size());
}

TEST(UnicodeTextTest, ControlCharactersAreCategoryCc) {
  for (const char32_t c : {U'\0', U'\t', U'\x7F', U'\x85', U'\x9F'}) {
    EXPECT_TRUE(IsControlCharacter(c)) << static_cast<int>(c);
  }
  // Invisible is not enough: U+200B is a format character and U+2028 a line separator, neither in
  // category Cc.
  for (const char32_t c : {U' ', U'a', U'\u200B', U'\u2028', U'\U0001F600'}) {
    EXPECT_FALSE(IsControlCharacter(c)) << static_cast<int>(c);
  }
}

TEST(UnicodeTextTest, TrimsWhiteSpaceOfEveryKindAtBothEnds) {
  EXPECT_EQ(TrimWhiteSpace(u" \t\u00A0\u3000mot  clé\u2029 "), u"mot  clé");
  EXPECT_EQ(TrimWhiteSpace(u"\u00A0 \u3000"), u"");
  EXPECT_EQ(TrimWhiteSpace(u"\U0001F600"), u"\U0001F600");
}

TEST(UnicodeTextTest, FullCaseFolding) {
  // Full folding may lengthen a text: ß becomes "ss".
  EXPECT_EQ(FoldCase(u"Straße"), FoldCase(u"STRASSE"));
  EXPECT_EQ(FoldCase(u"ÉTÉ"), u"été");
  EXPECT_EQ(FoldCase(u"\U00010400"), u"\U00010428");  // Deseret, beyond U+FFFF
}

}  // namespace
}  // namespace quillane
