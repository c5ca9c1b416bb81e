#include "fiche/case_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace quillane {
namespace {

// The traps of letter case: folds that change the length, the Turkish i, the
// Greek final sigma, letters without case, a surrogate pair, lone surrogates.
TEST(CaseFold, FoldsAsUnicodeDoesWhateverTheLocale) {
  struct Case {
    std::u16string text;
    std::u16string folded;
  } cases[] = {
      {u"", u""},
      {u"Animaux", u"animaux"},
      {u"ÉTÉ", u"été"},
      {u"Straße", u"strasse"},
      {u"STRASSE", u"strasse"},
      {u"\u1E9E", u"ss"},        // capital sharp s
      {u"\uFB03", u"ffi"},       // the ligature ffi
      {u"İI", u"i\u0307i"},      // not the Turkish fold
      {u"ΣΑΣ σας", u"σασ σασ"},  // final sigma
      {u"日本 123", u"日本 123"},
      {u"\U00010400", u"\U00010428"},  // Deseret, beyond U+FFFF
      {u"A\xD800\xDC00", u"a\xD800\xDC00"},
      {u"\xDC00Z\xD800", u"\xDC00z\xD800"},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldCase(c.text), c.folded);
}

TEST(CaseFold, WhiteSpaceIsUnicodes) {
  for (char16_t unit : {u' ', u'\t', u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u00A0', u'\u1680',
                        u'\u2003', u'\u2028', u'\u202F', u'\u3000'}) {
    EXPECT_TRUE(IsWhiteSpace(unit)) << static_cast<int>(unit);
  }
  for (char16_t unit : {u'a', u'_', u'\0', u'\u0007', u'\u200B', u'\u180E', u'\uFEFF', u'\xD800'}) {
    EXPECT_FALSE(IsWhiteSpace(unit)) << static_cast<int>(unit);
  }
}

}  // namespace
}  // namespace quillane
