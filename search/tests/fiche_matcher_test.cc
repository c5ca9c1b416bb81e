#include "search/fiche_matcher.h"

#include <gtest/gtest.h>

#include <random>

namespace quillane {
namespace {

struct MatchCase {
  const char16_t* word;
  const char16_t* line;
  bool matches;
};

class Windows1252MatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(Windows1252MatchTest, MatchesAnsiUpperCaseBytes) {
  const MatchCase& c = GetParam();
  FicheMatcher matcher(c.word, CodePage::Windows1252());
  EXPECT_EQ(matcher.Matches(c.line), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Windows1252MatchTest,
    testing::Values(
        MatchCase{u"CHAT", u"le chat", true},                                // letter case ignored
        MatchCase{u"chat", u"Chat", true}, MatchCase{u"ha", u"chat", true},  // a substring
        MatchCase{u"e", u"é", false},                                        // accents count
        MatchCase{u"é", u"É", true}, MatchCase{u"œ", u"Œuvre", true},
        MatchCase{u"r", u"\u0159", true},       // r with caron: substitute r
        MatchCase{u"\u010D", u"c", true},       // c with caron: substitute c
        MatchCase{u"\u03A9", u"a?b", true},     // omega lacks: "?"
        MatchCase{u"\u03A9", u"\u03A3", true},  // sigma lacks too: "?"
        MatchCase{u"\U0001F600", u"x?", true},  // a pair is one "?"
        MatchCase{u"x?y", u"x\U0001F600y", true}, MatchCase{u"x??y", u"x\U0001F600y", false},
        MatchCase{u"", u"chat", false},  // empty word
        MatchCase{u"chat", u"", false},  // empty line
        MatchCase{u"chats", u"chat", false},
        MatchCase{u"ß", u"STRASSE", false},  // no length-changing fold
        // Both texts are composed first: a decomposed letter is the letter.
        MatchCase{u"été", u"e\u0301te\u0301", true}, MatchCase{u"E\u0301T\u00C9", u"été", true},
        MatchCase{u"e", u"e\u0301te\u0301", false},
        MatchCase{u"x?", u"x\u0301", true}));  // no composed form: "?"

// In Shift-JIS "ア" is 83 41: its trail byte is "A" but is not the letter A.
TEST(FicheMatcherTest, DoubleByteOccurrenceMustNotStartOnATrailByte) {
  const CodePage page = CodePage::Open("windows-932");
  FicheMatcher matcher(u"a", page);
  EXPECT_FALSE(matcher.Matches(u"ア"));
  EXPECT_TRUE(matcher.Matches(u"アa"));
  EXPECT_TRUE(matcher.Matches(u"Aア"));
  FicheMatcher kana(u"ア", page);
  EXPECT_TRUE(kana.Matches(u"xアy"));

  FicheLines lines;
  lines.Decode(page.ToAnsi(u"T\r\nア\r\nアa\r\nb\r\n"), page);
  std::vector<size_t> matches;
  matcher.FindMatches(lines, matches);
  EXPECT_EQ(matches, std::vector<size_t>{2});
}

TEST(FicheMatcherTest, TitleIsNeverTested) {
  FicheLines lines;
  lines.Decode("chat\r\nle chat\r\nthe cat\r\nchat", CodePage::Windows1252());
  FicheMatcher matcher(u"chat", CodePage::Windows1252());
  std::vector<size_t> matches;
  matcher.FindMatches(lines, matches);
  EXPECT_EQ(matches, (std::vector<size_t>{1, 3}));
}

TEST(FicheMatcherTest, AHitAcrossALineEndDoesNotCount) {
  // U+2028 ends a line but is "?" in ANSI; CR LF are bytes of their own.
  FicheLines lines;
  lines.Decode(
      "\xEF\xBB\xBFt\r\nab\xE2\x80\xA8"
      "cd\r\nab\ncd",
      CodePage::Windows1252());
  std::vector<size_t> matches;
  FicheMatcher question(u"b?c", CodePage::Windows1252());
  question.FindMatches(lines, matches);
  EXPECT_TRUE(matches.empty());
  FicheMatcher newline(u"b\nc", CodePage::Windows1252());
  newline.FindMatches(lines, matches);
  EXPECT_TRUE(matches.empty());
}

// The whole-text search must agree with the line-by-line reference on any text.
TEST(FicheMatcherTest, WholeTextSearchAgreesWithLineByLine) {
  const std::u16string alphabet = u"aAbBcCéÉeE ?\u0159\u03A9\r\n\u2028\u00B7\u0301";
  const std::vector<std::u16string> words = {u"a",  u"AB", u"é",   u"e?",      u"?",
                                             u"bc", u"CE", u"b?c", u"\u03A9a", u"abcabc"};
  const CodePage central_european = CodePage::Open("windows-1250");
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const CodePage& page = round % 3 == 2 ? central_european : CodePage::Windows1252();
    std::u16string text;
    const int length = random() % 200;
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    if (round % 10 == 0) text += u"\U0001F600";  // a surrogate pair: the line-by-line path
    FicheLines lines;
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    lines.Decode(bytes, page);
    for (const std::u16string& word : words) {
      FicheMatcher matcher(word, page);
      std::vector<size_t> fast, reference;
      matcher.FindMatches(lines, fast);
      matcher.FindMatchesLineByLine(lines, reference);
      ASSERT_EQ(fast, reference) << "round " << round;
    }
  }
}

// A text of several blocks: hits on both sides of every block edge, a line
// longer than a block, and a surrogate or a decomposed letter in one block
// only, which that block alone leaves to the line-by-line test.
TEST(FicheMatcherTest, TextsOfManyBlocksAgreeWithLineByLine) {
  const std::u16string alphabet = u"abcéÉ \r\n";
  std::mt19937 random(11);
  for (int round = 0; round < 4; ++round) {
    std::u16string text;
    while (text.size() < 400'000) {
      if (random() % 5000 == 0) text += std::u16string(70'000 + random() % 3, u'x');
      text += alphabet[random() % alphabet.size()];
    }
    if (round % 2 == 1) text.insert(200'000, u"\U0001F600");
    if (round >= 2) text.insert(300'000, u"e\u0301");
    FicheLines lines;
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    lines.Decode(bytes, CodePage::Windows1252());
    for (const std::u16string word : {u"ab", u"éc", u"a", u"xxa"}) {
      FicheMatcher matcher(word, CodePage::Windows1252());
      std::vector<size_t> fast, reference;
      matcher.FindMatches(lines, fast);
      matcher.FindMatchesLineByLine(lines, reference);
      ASSERT_EQ(fast, reference) << "round " << round;
    }
  }
}

// The text is converted 16 units at a time from the start of line 1: a unit
// that is not ASCII, a line end or a surrogate at every offset from those runs'
// edges, alone or beside a second one, and texts ending at every offset, find
// the same lines as the line-by-line test.
TEST(FicheMatcherTest, UnitsAtEveryOffsetOfTheConvertedRunsAgreeWithLineByLine) {
  const std::u16string specials[] = {u"é",       u"É",      u"\r\n",   u"\n",         u"\r",
                                     u"\u2028",  u"\u0159", u"\u03A9", u"\U0001F600", u"\xD800",
                                     u"e\u0301", u"\x7F",   u"\u0100"};
  const std::u16string filler = u"abc\tXyz, bca.?Zé ";
  const std::u16string words[] = {u"bc", u"CX", u"é", u"?", u"c?", u"z\u0159", u"a\u03A9", u"é a"};
  for (const char* page_name : {"windows-1252", "windows-932"}) {
    const CodePage page = CodePage::Open(page_name);
    std::vector<FicheMatcher> matchers;
    for (const std::u16string& word : words) matchers.emplace_back(word, page);
    std::vector<size_t> fast, reference;
    for (const std::u16string& first : specials) {
      for (const std::u16string& second : {std::u16string(), std::u16string(u"\u00C0")}) {
        for (size_t at = 0; at < 40; ++at) {
          for (size_t length = at; length < at + 19; ++length) {
            std::u16string body;
            while (body.size() < length) body += filler;
            body.resize(length);
            body.insert(at, first);
            if (!second.empty()) body.insert(std::min(body.size(), at + 1 + at % 17), second);
            const std::u16string text = u"T\r\n" + body;
            std::string bytes = "\xFF\xFE";
            bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
            FicheLines lines;
            lines.Decode(bytes, page);
            for (FicheMatcher& matcher : matchers) {
              matcher.FindMatches(lines, fast);
              matcher.FindMatchesLineByLine(lines, reference);
              ASSERT_EQ(fast, reference) << page_name << " at " << at << " length " << length;
            }
          }
        }
      }
    }
  }
}

// Words that make a plain scan compare everything again at every step: long runs
// of one letter, the word's rarest byte everywhere, occurrences on trail bytes
// all along a double-byte line. Both paths, and the fast scan handing over to
// the two-way search midway, find exactly the reference's lines.
TEST(FicheMatcherTest, RunsThatDefeatTheFastScanStillMatchExactly) {
  const std::u16string run(20'000, u'z');
  const std::u16string word(2'000, u'z');
  const std::u16string kana_word = u"a" + std::u16string(300, u'ア') + u"b";
  struct Case {
    const char* page;
    std::u16string word;
    std::vector<std::u16string> lines;
    std::vector<size_t> matches;
  } cases[] = {
      {"windows-1252", word + u"e", {run, run + u"e", u"e" + run}, {2}},
      {"windows-1252", u"e" + word, {run, run + u"e", u"e" + run}, {3}},
      {"windows-1252", word + u"ř", {run + u"r", run + u"😀"}, {1}},
      // In Shift-JIS "ア" is 83 41: "a" then "ア"s stands on every trail byte.
      {"windows-932",
       kana_word,
       {std::u16string(5'000, u'ア') + u"b", u"x" + kana_word,
        std::u16string(5'000, u'ア') + kana_word},
       {2, 3}},
  };
  for (const Case& c : cases) {
    const CodePage page = CodePage::Open(c.page);
    FicheLines lines;
    lines.Append(u"T");
    for (const std::u16string& line : c.lines) lines.Append(line);
    for (bool fast_scan : {true, false}) {
      FicheMatcher matcher(c.word, page, fast_scan);
      std::vector<size_t> whole, line_by_line;
      matcher.FindMatches(lines, whole);
      matcher.FindMatchesLineByLine(lines, line_by_line);
      EXPECT_EQ(whole, c.matches) << c.page << " fast " << fast_scan;
      EXPECT_EQ(line_by_line, c.matches) << c.page << " fast " << fast_scan;
    }
  }
}

}  // namespace
}  // namespace quillane
