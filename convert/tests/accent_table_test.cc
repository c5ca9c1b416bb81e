#include "convert/accent_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fiche/code_page.h"

namespace quillane {
namespace {

std::string Replace(std::string_view text, const AccentTable& table) {
  return RechercherRemplacer(text, table.Remplac(), table.Recherc());
}

std::string Repaired(std::string_view text, const AccentTable& table) {
  std::string out = "left over";
  table.Repair(text, out);
  return out;
}

TEST(AccentTable, Windows1252KeepsEveryRowAsItsBytes) {
  // Searched bytes (the letter's UTF-8) and replacement bytes, row by row.
  const char* const expected[31][2] = {
      {"\xC3\xB4", "\xF4"},  {"\xC3\xA9", "\xE9"},  {"\xC3\xA8", "\xE8"},  {"\xC3\xBB", "\xFB"},
      {"\xC3\xA2", "\xE2"},  {"\xC3\xAA", "\xEA"},  {"\xC3\xAE", "\xEE"},  {"\xC5\x93", "oe"},
      {"\xC3\xA0", "\xE0"},  {"\xC3\xB9", "\xF9"},  {"\xC3\xBC", "\xFC"},  {"\xC3\x9F", "\xDF"},
      {"\xC3\xB6", "\xF6"},  {"\xC3\xA4", "\xE4"},  {"\xC3\xAD", "\xED"},  {"\xC3\xA1", "\xE1"},
      {"\xC3\xB3", "\xF3"},  {"\xC3\xB1", "\xF1"},  {"\xC3\xBA", "\xFA"},  {"\xC3\x96", "\xD6"},
      {"\xC3\x84", "\xC4"},  {"\xC3\x9C", "\xDC"},  {"\xC3\xA7", "\xE7"},  {"\xC3\xBD", "\xFD"},
      {"\xC5\xBE", "\x9E"},  {"\xC5\x99", "\\v r"}, {"\xC4\x9B", "\\v e"}, {"\xC5\xA1", "\x9A"},
      {"\xC5\xAF", "\\o u"}, {"\xC4\x8D", "\\v c"}, {"\xC4\x8C", "\\v C"},
  };
  const AccentTable table = AccentTable::For(CodePage::Windows1252());
  ASSERT_EQ(table.Recherc().size(), 31u);
  ASSERT_EQ(table.Remplac().size(), 31u);
  for (int row = 0; row < 31; ++row) {
    EXPECT_EQ(table.Recherc()[row], expected[row][0]) << "row " << row + 1;
    EXPECT_EQ(table.Remplac()[row], expected[row][1]) << "row " << row + 1;
  }
}

TEST(AccentTable, RepairsUtf8LettersReadAsWindows1252) {
  const AccentTable table = AccentTable::For(CodePage::Windows1252());
  // The UTF-8 bytes of "ôéèûâêîœàùüßöäíáóñúÖÄÜçýžřěšůčČ", as the scan hands them over.
  const std::string utf8 =
      "\xC3\xB4\xC3\xA9\xC3\xA8\xC3\xBB\xC3\xA2\xC3\xAA\xC3\xAE\xC5\x93\xC3\xA0\xC3\xB9\xC3\xBC"
      "\xC3\x9F\xC3\xB6\xC3\xA4\xC3\xAD\xC3\xA1\xC3\xB3\xC3\xB1\xC3\xBA\xC3\x96\xC3\x84\xC3\x9C"
      "\xC3\xA7\xC3\xBD\xC5\xBE\xC5\x99\xC4\x9B\xC5\xA1\xC5\xAF\xC4\x8D\xC4\x8C";
  EXPECT_EQ(Replace(utf8, table),
            "\xF4\xE9\xE8\xFB\xE2\xEA\xEEoe\xE0\xF9\xFC\xDF\xF6\xE4\xED\xE1\xF3\xF1\xFA\xD6\xC4\xDC"
            "\xE7\xFD\x9E\\v r\\v e\x9A\\o u\\v c\\v C");
}

TEST(AccentTable, ReplacesEveryOccurrenceRowAfterRow) {
  const AccentTable table = AccentTable::For(CodePage::Windows1252());
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"caf\xC3\xA9 \xC3\xA9t\xC3\xA9\xC3\xA9", "caf\xE9 \xE9t\xE9\xE9"},
      // Row 21 writes C4 (Ä); with the byte after it, rows 27, 30 and 31 match.
      {"\xC3\x84\x9B", "\\v e"},
      {"\xC3\x84\x8D", "\\v c"},
      {"\xC3\x84\x8C", "\\v C"},
      {"\xC3\x84x", "\xC4x"},
      // A lone lead byte, or one cut off at the end, stays.
      {"A\xC3", "A\xC3"},
      {"\xC3\xC3\xA9", "\xC3\xE9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Replace(c.text, table), c.expected) << c.text;
    EXPECT_EQ(Repaired(c.text, table), c.expected) << c.text;
  }
}

// The one pass against the rows applied one after the other, on every text
// of the bytes that matter (the searched and written ones, and one other) up
// to four bytes long, and on long random texts of them.
void ExpectRepairIsRowAfterRow(const AccentTable& table, const std::string& label) {
  std::string alphabet = "a";
  for (const std::vector<std::string>* texts : {&table.Recherc(), &table.Remplac()}) {
    for (const std::string& text : *texts) {
      for (char c : text) {
        if (alphabet.find(c) == std::string::npos) alphabet += c;
      }
    }
  }
  std::vector<std::string> texts = {""};
  for (size_t from = 0, length = 1; length <= 4; ++length) {
    const size_t to = texts.size();
    if (std::pow(alphabet.size(), length) > 200000) break;
    for (size_t i = from; i < to; ++i) {
      for (char c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  std::mt19937 random(2026);
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    const size_t length = random() % 60;
    for (size_t j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
    texts.push_back(std::move(text));
  }
  for (const std::string& text : texts) {
    ASSERT_EQ(Repaired(text, table), Replace(text, table)) << label << ": " << text;
  }
}

TEST(AccentTable, RepairInOnePassGivesTheBytesOfRowAfterRow) {
  for (const char* name : {"windows-1250", "windows-1252", "windows-1254", "windows-1251",
                           "ISO-8859-2", "windows-932"}) {
    ExpectRepairIsRowAfterRow(AccentTable::For(CodePage::Open(name)), name);
  }
  const struct {
    std::vector<std::string> remplac, recherc;
  } tables[] = {
      {{"c", "X"}, {"ab", "cb"}},                   // a row writes the start of a later one
      {{"c", "X"}, {"cb", "ab"}},                   // but never of an earlier one
      {{"a"}, {"aa"}},                              // a text that overlaps itself
      {{"ab", "ba"}, {"ba", "ab"}},                 // rows that undo each other
      {{"aaab", "ab"}, {"ab", "ba"}},               // a replacement that starts its own row
      {{"", "b"}, {"ab", "bb"}},                    // an empty replacement
      {{"0123456789abcdefgh", "Z"}, {"ab", "ha"}},  // a replacement past the lookup of pairs
      {{"x", "y", "z"}, {"", "ab", "b"}},           // an empty searched text is left out
      {{"x", "y"}, {"abc", "bc"}},                  // three bytes: the rows one after the other
      {{"x", "y"}, {"b", "ab"}},                    // one byte
  };
  for (const auto& t : tables) {
    ExpectRepairIsRowAfterRow(AccentTable(t.remplac, t.recherc), t.recherc[0] + "...");
  }
}

TEST(AccentTable, LeavesOutRowsThatDoNotConvertExactly) {
  const CodePage page = CodePage::Open("windows-1250");
  const AccentTable table = AccentTable::For(page);
  EXPECT_LT(table.Recherc().size(), 31u);
  ASSERT_EQ(table.Recherc().size(), table.Remplac().size());
  // windows-1250 has no Ã: row 12 would be "AY" -> "ß".
  EXPECT_EQ(Replace("AYA", table), "AYA");
  for (const std::string& searched : table.Recherc()) EXPECT_NE(searched, "AY");
  // ě (C4 9B) is Ä› in windows-1250 too, and row 27 stays.
  EXPECT_EQ(Replace("\xC4\x9B", table), "\\v e");
  // Every row kept gives back its own characters.
  for (size_t i = 0; i < table.Recherc().size(); ++i) {
    EXPECT_EQ(page.ToAnsi(page.FromAnsi(table.Recherc()[i])), table.Recherc()[i]);
  }
}

TEST(AccentTable, SkipsEmptySearchedTextsAndUnpairedRows) {
  EXPECT_EQ(RechercherRemplacer("abc", {"x", "y"}, {"", "b", "c"}), "ayc");
}

}  // namespace
}  // namespace quillane
