#include "search/result_line.h"

#include <gtest/gtest.h>

#include <string>

namespace quillane {
namespace {

std::u16string Joined(Collation::Pieces pieces) {
  std::u16string text;
  for (const std::u16string_view piece : pieces) text += piece;
  return text;
}

// The line is its entry's parts, then its fiche's tail, and every line of one
// entry starts with the same parts.
TEST(ResultLineTest, LineIsTheEntryThenTheTail) {
  const ResultLine::Parts parts = ResultLine::Of(u"chat", u"cat", u"Animaux", u"/d/a.fic");
  EXPECT_EQ(Joined(parts), u"chat : cat (Animaux\u00B7/d/a.fic\u00B8)");
  static_assert(ResultLine::kEntryLeads);
  EXPECT_EQ(Joined(std::span(parts).first(ResultLine::kTailStart)), u"chat : cat");
  EXPECT_EQ(Joined(ResultLine::TailOf(u"Animaux", u"/d/a.fic", ResultLine::kSeparators)),
            u" (Animaux\u00B7/d/a.fic\u00B8)");
  EXPECT_EQ(ResultLine::SharedStartUnits(parts), std::u16string_view(u"chat : cat (").size());
}

// The tail decides ties only where a common start cancels and the tail starts
// with its own blank separator: elsewhere the sort's ranks of tails are off.
TEST(ResultLineTest, TailDecidesTiesOnlyWhereTheEntryCancels) {
  const struct {
    const char* locale;
    std::u16string_view after_partner;
    bool decides;
  } cases[] = {
      {"", kAfterPartner, true},
      {"fr_FR", kAfterPartner, true},
      {"sk_SK", kAfterPartner, true},
      {"fr_CA", kAfterPartner, false},  // accents from the end
      {"", u"?(", false},               // a code page without the separator's characters
  };
  for (const auto& c : cases) {
    ResultLine::Separators separators = ResultLine::kSeparators;
    separators[1] = c.after_partner;
    const Collation collation(c.locale);
    EXPECT_EQ(ResultOrder(collation, separators).TailDecidesTies(), c.decides) << c.locale;
  }
}

// Lines compare by collation, then code units, then their fiches' walk order.
TEST(ResultLineTest, OrderIsCollationThenCodeUnitsThenFiche) {
  const Collation collation;
  const ResultOrder order(collation, ResultLine::kSeparators);
  const auto line = [](std::u16string_view text) { return ResultLine::Of(text, u"", u"", u""); };
  EXPECT_TRUE(order.Less(line(u"a"), 9, line(u"B"), 0));
  EXPECT_TRUE(order.Less(line(u"Chat"), 9, line(u"chat"), 0));  // case ties: code units
  EXPECT_FALSE(order.Less(line(u"chat"), 0, line(u"Chat"), 9));
  EXPECT_TRUE(order.Less(line(u"chat"), 0, line(u"chat"), 1));
  EXPECT_FALSE(order.Less(line(u"chat"), 1, line(u"chat"), 1));
  // The same text whatever its parts.
  EXPECT_TRUE(ResultLine::Same(line(u"chat"), ResultLine::Of(u"chat", u"", u"", u"")));
  const std::u16string_view split[] = {u"ch", u"at :  (", u"·¸)"};
  EXPECT_TRUE(ResultLine::Same(line(u"chat"), split));
  EXPECT_FALSE(ResultLine::Same(line(u"chat"), line(u"Chat")));
}

}  // namespace
}  // namespace quillane
