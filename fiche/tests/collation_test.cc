#include "fiche/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillane {
namespace {

std::vector<std::u16string> SortedByCompare(std::vector<std::u16string> v, const Collation& c) {
  std::sort(v.begin(), v.end(), [&](const auto& a, const auto& b) { return c.Less(a, b); });
  return v;
}

std::vector<std::u16string> SortedByKey(std::vector<std::u16string> v, const Collation& c) {
  std::sort(v.begin(), v.end(),
            [&](const auto& a, const auto& b) { return c.SortKey(a) < c.SortKey(b); });
  return v;
}

TEST(Collation, CaseIgnoredAccentsCountTiesByCodeUnits) {
  for (const char* locale : {"", "C", "POSIX", "C.UTF-8", "fr_FR.UTF-8", "en_US"}) {
    const Collation c(locale);
    const std::vector<std::u16string> sorted = {u"a", u"A", u"b.fic",  u"B.fic",
                                                u"e", u"é", u"Étoile", u"z"};
    const std::vector<std::u16string> shuffled = {u"z", u"Étoile", u"B.fic", u"é",
                                                  u"A", u"b.fic",  u"e",     u"a"};
    const std::vector<std::u16string> expected = {u"A", u"a", u"B.fic",  u"b.fic",
                                                  u"e", u"é", u"Étoile", u"z"};
    EXPECT_EQ(SortedByCompare(shuffled, c), expected) << locale;
    EXPECT_EQ(SortedByKey(shuffled, c), expected) << locale;
    EXPECT_EQ(c.Compare(u"abc", u"abc"), 0);
    EXPECT_NE(c.Compare(u"abc", u"ABC"), 0);
    (void)sorted;
  }
}

TEST(Collation, KeysAgreeWithCompare) {
  const Collation c("de_DE");
  const std::vector<std::u16string> texts = {u"",  u"ä",  u"a",   u"Ä",   u"äb", u"ab",
                                             u"ß", u"ss", u"x y", u"x-y", u"xy", u"\U0001F600"};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int by_compare = c.Compare(a, b);
      const int by_key = c.SortKey(a).compare(c.SortKey(b));
      EXPECT_EQ(by_compare < 0, by_key < 0);
      EXPECT_EQ(by_compare == 0, by_key == 0);
    }
  }
}

}  // namespace
}  // namespace quillane
