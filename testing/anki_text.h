// Reads a text file as Anki's text import does (Anki 2.1.55 and later), so that
// tests can check what Anki would take from an exported file.
#ifndef QUILLANE_TESTING_ANKI_TEXT_H_
#define QUILLANE_TESTING_ANKI_TEXT_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

struct AnkiText {
  // The header lines: "#key:value" lines at the very top ("separator" -> "tab",
  // "deck column" -> "3").
  std::map<std::string, std::string> headers;
  // Each note's fields, in file order.
  std::vector<std::vector<std::string>> notes;
};

// Anki's rules: the lines that begin with "#" at the top of the file are its
// header; after them, a record that begins with "#" is a comment and an empty
// line is skipped; fields are split at the header's separator (tab when it
// names none); a field that begins with '"' is quoted: it runs to the next lone
// '"', holds separators and line ends, and "" in it stands for one '"' (what
// follows the closing quote up to the separator is kept, as the csv reader does).
// A record ends at LF or CR LF.
inline AnkiText ReadAnkiText(std::string_view text) {
  AnkiText result;
  size_t at = 0;
  const auto line_end = [&](size_t from) {
    const size_t end = text.find('\n', from);
    return end == std::string_view::npos ? text.size() : end;
  };
  while (at < text.size() && text[at] == '#') {
    const size_t end = line_end(at);
    std::string_view line = text.substr(at + 1, end - at - 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      result.headers[std::string(line.substr(0, colon))] = std::string(line.substr(colon + 1));
    }
    at = end + 1;
  }
  static const std::map<std::string, char> kSeparators = {
      {"tab", '\t'},      {"Tab", '\t'},      {"comma", ','}, {"Comma", ','},
      {"semicolon", ';'}, {"Semicolon", ';'}, {"pipe", '|'},  {"Pipe", '|'},
      {"space", ' '},     {"Space", ' '},     {"colon", ':'}, {"Colon", ':'}};
  char separator = '\t';
  if (const auto it = result.headers.find("separator"); it != result.headers.end()) {
    const auto named = kSeparators.find(it->second);
    separator = named != kSeparators.end() ? named->second : it->second.front();
  }

  const auto at_record_end = [&] {
    return at >= text.size() || text[at] == '\n' || text.substr(at).starts_with("\r\n");
  };
  while (at < text.size()) {
    if (text[at] == '#') {  // a comment
      at = line_end(at) + 1;
      continue;
    }
    if (at_record_end()) {  // an empty line
      at = line_end(at) + 1;
      continue;
    }
    std::vector<std::string> fields(1);
    for (;;) {
      std::string& field = fields.back();
      if (at < text.size() && text[at] == '"') {
        ++at;
        while (at < text.size()) {
          if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
              field += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          field += text[at++];
        }
      }
      while (!at_record_end() && text[at] != separator) field += text[at++];
      if (at_record_end()) break;
      ++at;  // the separator
      fields.emplace_back();
    }
    at = line_end(at) + 1;
    result.notes.push_back(std::move(fields));
  }
  return result;
}

}  // namespace quillane

#endif  // QUILLANE_TESTING_ANKI_TEXT_H_
