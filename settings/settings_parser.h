// The settings file's text, parsed with inih, line by line.
#ifndef QUILLANE_SETTINGS_SETTINGS_PARSER_H_
#define QUILLANE_SETTINGS_SETTINGS_PARSER_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// The values of one settings file, and why lines of it were not used.
struct ParsedSettings {
  // The keys of section [General], and of the lines before any section, each
  // with the value of its last line. Values are plain strings, as written.
  std::map<std::string, std::string> general;
  // At most kMaxLineWarnings lines "Ligne de réglages ignorée / Settings line
  // ignored: PATH:N", in line order.
  std::vector<std::string> warnings;
};

inline constexpr size_t kMaxLineWarnings = 10;

// Parses `bytes`, the text of the settings file `path` (`path` only names it in
// warnings, control characters shown as "?"). Lines end with "\n"; each line goes
// through inih's ini_parse_string alone, so inih's rules apply to it: "name=value"
// or "name:value" with the blanks around both stripped, "[section]", a comment
// starting with ";" or "#", or an inline comment from a ";" after a blank; a
// UTF-8 byte order mark at the start is skipped. A line that inih refuses is
// ignored with a warning, and so are the lines that inih would misread when
// reading the whole file: a line of 200 bytes or more (its "\n" included), which
// inih cuts in pieces; a line holding a NUL byte, which ends inih's text; and an
// indented line after a pair of the same section, which inih takes as the
// continuation of that value. Never fails.
ParsedSettings ParseSettings(std::string_view bytes, std::string_view path);

}  // namespace quillane

#endif  // QUILLANE_SETTINGS_SETTINGS_PARSER_H_
