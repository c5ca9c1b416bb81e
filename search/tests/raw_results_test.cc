#include "search/raw_results.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillane {
namespace {

using testing::ElementsAre;

std::vector<std::u16string> Lines(const RawResults& raw) {
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < raw.size(); ++i) lines.push_back(raw.Line(i));
  return lines;
}

// A fiche's title and path are held once for all its results, and a line and
// partner that the fiche gave before are dropped as they come: the same long
// title over many identical entries costs one result line.
TEST(RawResultsTest, FicheHeldOnceAndItsRepeatedResultsDropped) {
  FicheLines lines;
  const std::u16string title(100'000, u'T');
  lines.Append(title);
  for (const char16_t* line : {u"a", u"x", u"a", u"x", u"a", u"y", u"x", u"a", u"a", u"x"}) {
    lines.Append(line);
  }
  RawResults raw;
  // Lines 1, 3 and 9 are "a" before "x"; 5 before "y"; 8 after "x" (line 7).
  raw.AddFicheResults("/f/v.fic", lines, {1, 3, 5, 8, 9});
  raw.AddFicheResults("/f/w.fic", lines, {});
  raw.AddFicheResults("/f/w\n.fic", lines, {3});
  const std::u16string tail = u" (" + title + u"\u00B7/f/v.fic\u00B8)";
  const std::u16string other = u" (" + title + u"\u00B7/f/w?.fic\u00B8)";
  EXPECT_THAT(Lines(raw), ElementsAre(u"a : x" + tail, u"a : y" + tail, u"a : x" + other));
  ASSERT_EQ(raw.fiches.size(), 2u);
  EXPECT_EQ(raw.Path(0), "/f/v.fic");
  EXPECT_EQ(raw.Path(2), "/f/w\n.fic");
  // Only the lines and partners, with a few units of their own, are copied per
  // result.
  size_t units = 0;
  for (const RecordChunk& chunk : raw.chunks) units += chunk.size();
  EXPECT_LE(units, 3 * (2 + 4u));
}

TEST(RawResultsTest, ManyDistinctResultsOfOneFicheAreAllKept) {
  FicheLines lines;
  lines.Append(u"T");
  std::vector<size_t> matches;
  for (int i = 0; i < 1000; ++i) {
    lines.Append(u"a" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    lines.Append(u"b" + std::u16string(1, static_cast<char16_t>(u'0' + i / 100)));
    matches.push_back(2 * i + 1);
  }
  RawResults raw;
  raw.AddFicheResults("/v.fic", lines, matches);
  EXPECT_EQ(raw.size(), 100u);  // ten lines times ten partners
  EXPECT_EQ(raw.Line(99), u"a9 : b9 (T\u00B7/v.fic\u00B8)");
}

// A record keeps its fiche index in one unit or two, and its lengths in one unit
// when they are short or in five: every record reads back whole across the
// forms, from any record on (a reader starts at the nearest of every 64th).
TEST(RawResultsTest, RecordsOfEveryLengthAndFicheIndexReadBack) {
  const size_t lengths[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x8000, 0x12345};
  RawResults raw;
  std::vector<ResultRecord> added;
  std::vector<std::u16string> texts;
  texts.reserve(2 * (std::size(lengths) * std::size(lengths) + 2));  // views stay valid
  auto add = [&](uint32_t fiche, size_t line_length, size_t partner_length) {
    const std::u16string& line = texts.emplace_back(line_length, u'a' + texts.size() % 26);
    const std::u16string& partner = texts.emplace_back(partner_length, u'￿');
    raw.Add(fiche, line, partner);
    added.push_back({fiche, line, partner});
  };
  uint32_t fiche = raw.AddFiche("/a.fic", u"A");
  for (size_t line_length : lengths) {
    for (size_t partner_length : lengths) add(fiche, line_length, partner_length);
  }
  while (fiche < 0x8001) fiche = raw.AddFiche("/b.fic", u"B");
  add(fiche - 1, 2, 3);
  add(fiche, 0x8000, 1);
  ASSERT_EQ(raw.size(), added.size());
  for (size_t i = 0; i < added.size(); ++i) {
    const ResultRecord record = raw.Record(i);
    EXPECT_EQ(record.fiche, added[i].fiche) << i;
    EXPECT_EQ(record.line, added[i].line) << i;
    EXPECT_EQ(record.partner, added[i].partner) << i;
  }
  RawResults::Reader reader(raw, 3);
  for (size_t i = 3; i < added.size(); ++i) EXPECT_EQ(reader.Next().line, added[i].line) << i;
  EXPECT_EQ(raw.Path(added.size() - 1), "/b.fic");
}

}  // namespace
}  // namespace quillane
