// The usage, the man page's source and the bash completion name exactly the
// export formats of the table.
#include "export/export_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace quillane {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> words;
  std::stringstream in(text);
  for (std::string word; std::getline(in, word, separator);) words.push_back(word);
  return words;
}

std::vector<std::string> TableNames() {
  const std::vector<std::string_view> names = ExportFormatNames();
  return {names.begin(), names.end()};
}

TEST(ExportFormats, OnlyTheTableIsExported) {
  for (const ExportFormat& format : ExportFormats()) {
    EXPECT_EQ(FindExportFormat(format.name), &format);
    EXPECT_EQ(format.ending, "." + std::string(format.name));
  }
  EXPECT_EQ(FindExportFormat("anki"), nullptr);  // one file, not a file a fiche
  EXPECT_EQ(FindExportFormat("xml"), nullptr);
  EXPECT_EQ(FindExportFormat("KVTML"), nullptr);
}

// The man page's synopses of export are the usage's, markup aside, and the
// usage names the table's formats.
TEST(ExportFormats, TheManPageShowsTheUsageSynopses) {
  const std::string page = ReadText(QUILLANE_PACKAGING "/man/quillane.1.scd");
  std::vector<std::string> man_lines;
  for (std::string line : Split(page, '\n')) {
    if (!line.starts_with("*quillane export*")) continue;
    std::erase_if(line, [](char c) { return c == '*' || c == '_'; });
    man_lines.push_back(line);
  }
  EXPECT_EQ(man_lines, SynopsisLines(kExportSyntax));

  const std::string usage = CommandUsage(kExportSyntax);
  const std::regex folder_formats("\\] ([a-z|]+) \\[--\\] FOLDER OUTDIR");
  std::smatch formats;
  const bool found = std::regex_search(usage, formats, folder_formats);
  ASSERT_TRUE(found);
  std::vector<std::string> named = Split(formats[1], '|');
  named.push_back(std::string(kAnkiFormat));
  EXPECT_EQ(named, TableNames());
}

// The completion offers the table's formats as the first operand of export.
TEST(ExportFormats, TheCompletionOffersTheTable) {
  const std::string script = ReadText(QUILLANE_PACKAGING "/quillane.bash-completion");
  // The words of compgen where export's first operand is completed.
  const std::regex first_operand(
      "operands == 0\\)\\); then\\s+mapfile -t COMPREPLY < <\\(compgen -W \"([^\"]*)\"");
  std::smatch offered;
  const bool found = std::regex_search(script, offered, first_operand);
  ASSERT_TRUE(found);
  std::vector<std::string> words = Split(offered[1], ' ');
  std::vector<std::string> names = TableNames();
  std::sort(words.begin(), words.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(words, names);
}

}  // namespace
}  // namespace quillane
