#include "fiche/nfc.h"

#include <gtest/gtest.h>

#include <string>

namespace quillane {
namespace {

TEST(Nfc, ComposesAndTellsWhatIsComposed) {
  struct Case {
    std::u16string text;
    std::u16string nfc;
  } cases[] = {
      {u"", u""},
      {u"ete", u"ete"},
      {u"e\u0301te\u0301", u"été"},
      {u"été", u"été"},
      {u"E\u0301", u"É"},
      {u"x\u0301", u"x\u0301"},       // no composed form
      {u"\u212B", u"Å"},              // Angstrom sign: a singleton
      {u"a\u0323\u0302", u"\u1EAD"},  // marks in any order
      {u"a\u0302\u0323", u"\u1EAD"},
      {u"\u1100\u1161", u"\uAC00"},                      // Hangul jamo
      {u"\xD800\u0301e\xDC00", u"\xD800\u0301e\xDC00"},  // lone surrogates stay
      {u"\U0001D15E", u"\U0001D157\U0001D165"},          // excluded from composition
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComposeNfc(c.text), c.nfc);
    if (c.text != c.nfc) {
      EXPECT_FALSE(IsQuickNfc(c.text));
    }
  }
  for (std::u16string_view text : {u"", u"ete", u"été", u"жж 日本 \uAC00"}) {
    EXPECT_TRUE(IsQuickNfc(text));
  }
}

TEST(Nfc, StartersComposeWithNothingBefore) {
  for (char16_t unit : {u'a', u'é', u'\u02FF', u'ж', u'日'}) EXPECT_TRUE(IsNfcStarter(unit));
  for (char16_t unit : {u'\u0301', u'\u0323', u'\u1161', u'\u212B', u'\xD800'}) {
    EXPECT_FALSE(IsNfcStarter(unit));
  }
}

}  // namespace
}  // namespace quillane
