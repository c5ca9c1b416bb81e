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

// A text kept as pieces is ordered and keyed as its concatenation, however it is
// cut (empty pieces, cuts inside a contraction or before a combining accent).
TEST(Collation, PiecesCountAsTheirConcatenation) {
  const Collation c("sk_SK");  // "ch" is one letter, after "h"
  const std::vector<std::u16string> texts = {
      u"chata : x (T·/p¸)", u"cha",     u"hx", u"e\u0301", u"é", u"E", u"", u"\U0001F600a",
      u"Chata : x (T·/p¸)", u"c\u0000h"};
  auto cuts = [](const std::u16string& text) {
    std::vector<std::vector<std::u16string_view>> all;
    const std::u16string_view t(text);
    all.push_back({t});
    all.push_back({u"", t, u""});
    for (size_t at = 1; at < t.size(); ++at) all.push_back({t.substr(0, at), u"", t.substr(at)});
    return all;
  };
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int whole = c.Compare(a, b);
      for (const auto& x : cuts(a)) {
        for (const auto& y : cuts(b)) {
          const int pieces = c.Compare(Collation::Pieces(x), Collation::Pieces(y));
          EXPECT_EQ(pieces < 0, whole < 0);
          EXPECT_EQ(pieces == 0, whole == 0);
          EXPECT_EQ(CompareCodeUnits(x, y) < 0, a < b);
          EXPECT_EQ(CompareCodeUnits(x, y) == 0, a == b);
        }
      }
    }
    unsigned char whole_key[16], piece_key[16];
    const size_t n = c.SortKeyPrefix(a, whole_key, sizeof whole_key);
    for (const auto& x : cuts(a)) {
      ASSERT_EQ(c.SortKeyPrefix(Collation::Pieces(x), piece_key, sizeof piece_key), n);
      EXPECT_TRUE(std::equal(whole_key, whole_key + n, piece_key));
    }
  }
}

// A key prefix that depends on a text's start only is the prefix of every text
// with that start, whatever follows: contractions across the cut ("c" + "h" in
// Slovak), accents and case after it, a text that ends within the prefix.
TEST(Collation, KeyPrefixSaysHowMuchOfTheTextItRead) {
  const std::u16string starts[] = {
      u"chata zelená : x (",         u"c", u"ab",
      u"ťava veľká, dlhá a ťažká (", u"e", u"\U0001F600 dlhý riadok s textom ("};
  const std::u16string tails[] = {u"", u"h", u"\u0301 (T)", u"H", u" aa", u"zzzzzzzzzzzzzzzzzzzz"};
  for (const char* locale : {"sk_SK", "fr_CA", "ja", ""}) {
    const Collation c(locale);
    int starts_alone = 0;  // prefixes that depend on the start alone
    for (const auto& start : starts) {
      for (const auto& tail : tails) {
        const std::u16string_view text[] = {start, tail};
        unsigned char key[16] = {};
        size_t seen;
        const size_t n = c.SortKeyPrefix(Collation::Pieces(text), key, sizeof key, &seen);
        if (seen > start.size()) continue;
        ++starts_alone;
        for (const auto& other : tails) {
          const std::u16string_view other_text[] = {start, other};
          unsigned char other_key[16] = {};
          EXPECT_EQ(c.SortKeyPrefix(Collation::Pieces(other_text), other_key, sizeof other_key), n);
          EXPECT_TRUE(std::equal(key, key + sizeof key, other_key)) << locale;
        }
      }
    }
    EXPECT_GE(starts_alone, 3 * 6) << locale;  // the three long starts, with every tail
    // A key that ends within the prefix has seen the end of the text.
    const std::u16string_view short_text[] = {u"ab", u"c"};
    unsigned char key[16];
    size_t seen = 0;
    ASSERT_LT(c.SortKeyPrefix(Collation::Pieces(short_text), key, sizeof key, &seen), 16u);
    EXPECT_EQ(seen, 4u);  // one more than the text holds
  }
}

}  // namespace
}  // namespace quillane
