#include "settings/settings_parser.h"

#include <ini.h>

#include <algorithm>

#include "platform/utf.h"

namespace quillane {
namespace {

// inih cuts a line of this many bytes, its "\n" included, into pieces.
constexpr size_t kLongLine = 200;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// inih's white space: that of isspace in the C locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The one pair of a line, as inih's handler receives it.
struct Pair {
  bool found = false;
  std::string name;
  std::string value;
};

int OnPair(void* user, const char* /*section*/, const char* name, const char* value) {
  auto& pair = *static_cast<Pair*>(user);
  pair = {true, name, value};
  return 1;
}

}  // namespace

ParsedSettings ParseSettings(std::string_view bytes, std::string_view path) {
  ParsedSettings parsed;
  const std::string shown_path = PrintableUtf8(path);
  int line_number = 0;
  auto ignore = [&] {
    if (parsed.warnings.size() < kMaxLineWarnings) {
      parsed.warnings.push_back("Ligne de réglages ignorée / Settings line ignored: " + shown_path +
                                ":" + std::to_string(line_number));
    }
  };
  std::string section;           // "" before the first section
  bool pair_in_section = false;  // inih continues the last pair's value on an indented line
  std::string text;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (line.size() + 1 >= kLongLine || line.find('\0') != std::string_view::npos) {
      ignore();
      continue;
    }
    // What inih sees: each line is the first of its text, so a byte order mark goes.
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == ';' || line[first] == '#') continue;
    if (first > 0 && pair_in_section) {
      ignore();
      continue;
    }
    text.assign(line);
    Pair pair;
    if (ini_parse_string(text.c_str(), OnPair, &pair) != 0) {
      ignore();
    } else if (pair.found) {
      if (section.empty() || section == "General") parsed.general[pair.name] = pair.value;
      pair_in_section = true;
    } else {  // "[name]", which inih takes up to its first "]"
      const std::string_view header = line.substr(first + 1);
      section = header.substr(0, header.find(']'));
      pair_in_section = false;
    }
  }
  return parsed;
}

}  // namespace quillane
