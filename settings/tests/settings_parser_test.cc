#include "settings/settings_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillane {
namespace {

using Values = std::map<std::string, std::string>;

// The line numbers that the warnings of `parsed` name, after checking their text.
std::vector<int> IgnoredLines(const ParsedSettings& parsed, const std::string& path) {
  const std::string prefix = "Ligne de réglages ignorée / Settings line ignored: " + path + ":";
  std::vector<int> lines;
  for (const std::string& warning : parsed.warnings) {
    EXPECT_TRUE(warning.starts_with(prefix)) << warning;
    lines.push_back(std::stoi(warning.substr(prefix.size())));
  }
  return lines;
}

TEST(SettingsParser, ValuesAndIgnoredLines) {
  // Lines of exactly 198 and 199 bytes before their "\n".
  const std::string fits = "editor=" + std::string(191, 'x');
  const std::string too_long = "editor=" + std::string(192, 'x');
  // Past inih's cut, the rest of a long line would read as a pair of its own.
  const std::string smuggled = "editor=" + std::string(192, 'x') + "codepage=UTF-16";
  const struct Case {
    std::string text;
    Values values;
    std::vector<int> ignored;
  } cases[] = {
      {"", {}, {}},
      {"[General]\ncodepage=windows-1250\nwebHost=fiches.example\neditor=mousepad --new\n",
       {{"codepage", "windows-1250"}, {"webHost", "fiches.example"}, {"editor", "mousepad --new"}},
       {}},
      // Plain strings: commas, quotation marks and "@" as written.
      {"codepage=ibm-1047,swaplfnl\neditor=\"kate\" -n\nwebHost=@Variant(QStringList)",
       {{"codepage", "ibm-1047,swaplfnl"},
        {"editor", "\"kate\" -n"},
        {"webHost", "@Variant(QStringList)"}},
       {}},
      // Before any section is [General]; other sections do not count.
      {"codepage=a\n[Other]\ncodepage=b\nwebHost=c\n[General]\neditor=e\n",
       {{"codepage", "a"}, {"editor", "e"}},
       {}},
      // ":" separates too; blanks around names and values go; the last line of a key counts.
      {"  webHost : h1 \t\nwebHost:h2\r\neditor=\r\n", {{"webHost", "h2"}, {"editor", ""}}, {}},
      // ";" starts a comment after a blank or at the start, "#" only at the start.
      {"; c\n# c\n  ; c\ncodepage=windows-1250 ; c\nwebHost=a;b\neditor=kate # -n\n",
       {{"codepage", "windows-1250"}, {"webHost", "a;b"}, {"editor", "kate # -n"}},
       {}},
      {"\xEF\xBB\xBF[General]\ncodepage=x\n", {{"codepage", "x"}}, {}},
      // Malformed lines.
      {"codepage\n[General\neditor=e\n[General ; c]\n", {{"editor", "e"}}, {1, 2, 4}},
      // Indented: a continuation after a pair of the section, else a line of its own.
      {"  codepage=a\neditor=kate\n  -n\n\n  --new\n[General]\n  webHost=h\n",
       {{"codepage", "a"}, {"editor", "kate"}, {"webHost", "h"}},
       {3, 5}},
      // Long lines, cut by inih: ignored whole.
      {fits + "\n" + too_long + "\ncodepage=c",
       {{"editor", fits.substr(7)}, {"codepage", "c"}},
       {2}},
      {smuggled + "\n", {}, {1}},
      {too_long, {}, {1}},
      // A NUL byte would end inih's text.
      {std::string("codepage=a\0b\nwebHost=h\n", 23), {{"webHost", "h"}}, {1}},
  };
  for (const Case& c : cases) {
    const ParsedSettings parsed = ParseSettings(c.text, "/c/Quillane.conf");
    EXPECT_EQ(parsed.general, c.values) << c.text;
    EXPECT_EQ(IgnoredLines(parsed, "/c/Quillane.conf"), c.ignored) << c.text;
  }
}

TEST(SettingsParser, NamesAtMostTenLinesWithThePathPrintable) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "?\n";
  text += "editor=e\n";
  const ParsedSettings parsed = ParseSettings(text, "/c/a\nb\x1B.conf");
  EXPECT_EQ(parsed.general, (Values{{"editor", "e"}}));
  EXPECT_EQ(IgnoredLines(parsed, "/c/a?b?.conf"),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace
}  // namespace quillane
