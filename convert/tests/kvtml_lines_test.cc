#include "convert/kvtml_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiche/code_page.h"

namespace quillane {
namespace {

using L = std::vector<std::u16string>;

L Convert(const L& source_lines, const CodePage& page = CodePage::Windows1252()) {
  FicheLines source;
  for (const std::u16string& line : source_lines) source.Append(line);
  const FicheLines fiche = ConvertKvtmlLines(source, page, AccentTable::For(page));
  L lines;
  for (size_t i = 0; i < fiche.Count(); ++i) lines.emplace_back(fiche.Line(i));
  return lines;
}

// The fiche lines that one examined line gives, after a title line and the
// line after it, which is never examined.
L Examined(const std::u16string& line) {
  L fiche = Convert({u"<kvtml title=\"T\">", u"<e>", line});
  fiche.erase(fiche.begin());
  return fiche;
}

TEST(KvtmlTitle, IsTheTextAfterTheMarkerUpToTheTitleEnd) {
  struct Case {
    std::u16string line;
    std::u16string title;
  } cases[] = {
      {u"<kvtml title=\"Voc\">", u"Voc"},
      {u"<kvtml title=\"Voc\" author=\"Ana\">", u"Voc\" author=\"Ana"},
      {u"<kvtml title=\"Voc\"", u"Voc\""},
      {u"<kvtml title=\"Voc", u"Voc"},
      {u"<kvtml title=\"\">", u""},
      {u"  <x title=\"a title=\"b\">c\">", u"a title=\"b"},
      // The title keeps letters that the code page lacks.
      {u"<kvtml title=\"\u0159\u65E5\">", u"\u0159\u65E5"},
  };
  for (const Case& c : cases) {
    const L fiche = Convert({c.line});
    ASSERT_EQ(fiche.size(), 1u);
    EXPECT_EQ(fiche[0], c.title);
  }
}

TEST(KvtmlTitle, ComesFromTheFirstLineWithTheMarker) {
  EXPECT_EQ(Convert({u"<?xml?>", u"<kvtml>", u"<a title=\"One\">", u"<b title=\"Two\">"})[0],
            u"One");
}

TEST(KvtmlTitle, WithoutMarkerIsSansTitreAndTheKvtmlLineStandsForIt) {
  EXPECT_EQ(Convert({u"<?xml?>", u"<kvtml version=\"1\">", u"<o>skipped</o>", u"<o>taken</o>"}),
            (L{u"Sans titre", u"taken"}));
  // Only a line that begins with "<kvtml", exactly.
  EXPECT_EQ(Convert({u" <kvtml>", u"<e>", u"<o>a</o>", u"<KVTML>", u"<e>", u"<o>b</o>"}),
            (L{u"Sans titre"}));
  EXPECT_EQ(Convert({}), (L{u"Sans titre"}));
  EXPECT_EQ(Convert({u"<o>a</o>", u"<o>b</o>", u"<o>c</o>"}), (L{u"Sans titre"}));
}

TEST(KvtmlScan, StartsTwoLinesAfterTheTitleLine) {
  EXPECT_EQ(Convert({u"<kvtml title=\"T\"><e><o>a</o>", u"<e><o>b</o><t>c</t></e>",
                     u"<e><o>d</o><t>e</t></e>"}),
            (L{u"T", u"d", u"e"}));
}

TEST(KvtmlScan, StopsAfterTheFirstExaminedLineWithTheEnd) {
  EXPECT_EQ(Convert({u"<kvtml title=\"T\">", u"", u"<o>a</o>", u"<t>b</t></kvtml>", u"<o>c</o>",
                     u"</kvtml>"}),
            (L{u"T", u"a", u"b"}));
  // The end on the line after the title line: nothing is examined.
  EXPECT_EQ(Convert({u"<kvtml title=\"T\">", u"</kvtml>", u"<o>a</o>"}), (L{u"T"}));
  // No end: every line to the last.
  EXPECT_EQ(Convert({u"<kvtml title=\"T\">", u"", u"<o>a</o>", u"<t>b</t>"}),
            (L{u"T", u"a", u"b"}));
}

TEST(KvtmlScan, ExaminedLinesGiveTheirTexts) {
  struct Case {
    std::u16string line;
    L texts;
  } cases[] = {
      {u"<o width='250'>bonjour</o>", {u"bonjour"}},
      {u"<t>hello</t>", {u"hello"}},
      {u"<e><o>a</o><t>b</t></e>", {u"a", u"b"}},
      {u"<o>d\u00E9but", {u""}},
      {u"<t>rock &amp; roll</t>", {u"rock &amp; roll"}},
      {u"  <o>  spaced  </o>", {u"  spaced  "}},
      {u"<o><![CDATA[x]]></o>", {u"<![CDATA[x]]>"}},
      // The four cases in their order, each once, whatever the order in the line.
      {u"<t>b</t><o>a</o>", {u"a", u"b"}},
      {u"<t l=\"en\">b</t><o l=\"fr\">a</o>", {u"a", u"b"}},
      {u"<o>a</o><o l=\"x\">c</o><o>d</o>", {u"a", u"c"}},
      {u"<o>a</o><o x>b</o><t x>c</t><t>d</t>", {u"a", u"b", u"c", u"d"}},
      // Up to the first ">" of the rest of the line, then before the closing text.
      {u"<o ", {u""}},
      {u"<o>", {u""}},
      {u"<t>a</o>", {u""}},
      {u"<o>a>b</o>", {u"a>b"}},
      {u"<o a=\"x>y\">b</o>", {u"y\">b"}},
      {u"<e>no tag</e>", {}},
      {u"<O>upper</O>", {}},
      // Through the code page and the accent table.
      {u"<o>\u0159 \u65E5</o>", {u"r ?"}},
      {u"<o>caf\u00C3\u00A9</o>", {u"caf\u00E9"}},
      {u"<t>\u00C5\u2122\u00C3\u201E\u203A</t>", {u"\\v r\\v e"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Examined(c.line), c.texts) << std::string(c.line.begin(), c.line.end());
}

TEST(KvtmlClosingLine, IsThePartBeforeTheEndWithoutTrailingBlanks) {
  EXPECT_EQ(Examined(u"abc </tt>   </kvtml>"), (L{u"abc </tt>"}));
  EXPECT_EQ(Examined(u"<o>x</o>\t</tt> \t </kvtml> after"), (L{u"x", u"<o>x</o>\t</tt> \t"}));
  // Not through the accent table, but through the code page.
  EXPECT_EQ(Examined(u"\u00C3\u00A9\u0159</tt></kvtml>"), (L{u"\u00C3\u00A9r</tt>"}));
  // Only when the stopping line holds "</tt>".
  EXPECT_EQ(Examined(u"abc </kvtml></tt>"), (L{u"abc"}));
  EXPECT_EQ(Examined(u"abc </kvtml>"), (L{}));
  // The line after the title line is not examined, but can close the fiche.
  EXPECT_EQ(Convert({u"<kvtml title=\"T\">", u"<o>a</o></tt></kvtml>"}),
            (L{u"T", u"<o>a</o></tt>"}));
}

TEST(KvtmlScan, OldKWordQuizFileGivesTermTranslationPairs) {
  const L source = {
      u"<?xml version=\"1.0\"?>",
      u"<!DOCTYPE kvtml SYSTEM \"kvoctrain.dtd\">",
      u"<kvtml encoding=\"UTF-8\" generator=\"kwordquiz 0.9.2\" cols=\"2\" lines=\"2\" "
      u"title=\"Animaux\">",
      u"  <e>",
      u"    <o width=\"250\">le chat</o>",
      u"    <t width=\"250\">the cat</t>",
      u"  </e>",
      u"  <e>",
      u"    <o>l'\u00C3\u00A2ne</o>",
      u"    <t>the donkey</t>",
      u"  </e>",
      u"</kvtml>",
  };
  EXPECT_EQ(Convert(source), (L{u"Animaux", u"le chat", u"the cat", u"l'\u00E2ne", u"the donkey"}));
}

TEST(KvtmlScan, DoubleByteCodePageKeepsItsLetters) {
  EXPECT_EQ(Convert({u"<kvtml>", u"", u"<o>\u65E5\u672C</o>"}, CodePage::Open("windows-932")),
            (L{u"Sans titre", u"\u65E5\u672C"}));
}

TEST(KvtmlScan, HugeLineIsOneText) {
  std::u16string line = u"<o>";
  line.append(3'000'000, u'x');
  line += u"</o>";
  const L fiche = Examined(line);
  ASSERT_EQ(fiche.size(), 1u);
  EXPECT_EQ(fiche[0].size(), 3'000'000u);
}

}  // namespace
}  // namespace quillane
