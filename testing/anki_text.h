// Reads a text file as Anki's text import does (Anki 2.1.55 and later), and
// tells deck names apart as Anki does, so that tests can check what Anki would
// take from an exported file.
#ifndef QUILLANE_TESTING_ANKI_TEXT_H_
#define QUILLANE_TESTING_ANKI_TEXT_H_

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/case_fold.h"
#include "fiche/nfc.h"
#include "platform/utf.h"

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

// The deck that Anki files a note under for the deck name `deck` (a deck
// column's text), in the form in which Anki's "unicase" collation compares
// names: two names give the same text exactly when Anki takes them for one
// deck. Anki splits the name at each "::"; makes each part NFC, drops its ASCII
// control characters and '"', trims white space (Unicode's White_Space) at
// both ends and writes a part left empty as "blank"; joins the parts with
// U+001F; and compares by Unicode's full case folding ("ß" is "ss").
inline std::u16string AnkiDeckIdentity(std::string_view deck) {
  std::u16string identity;
  for (size_t at = 0;;) {
    const size_t end = std::min(deck.find("::", at), deck.size());
    std::u16string part;
    for (const char16_t unit : ComposeNfc(Utf8ToUtf16(deck.substr(at, end - at)))) {
      if (unit >= 0x20 && unit != 0x7F && unit != u'"') part += unit;
    }
    size_t begin = 0, stop = part.size();
    while (begin < stop && IsWhiteSpace(part[begin])) ++begin;
    while (stop > begin && IsWhiteSpace(part[stop - 1])) --stop;
    identity +=
        begin == stop ? u"blank" : FoldCase(std::u16string_view(part).substr(begin, stop - begin));
    if (end == deck.size()) return identity;
    identity += u'\x1F';
    at = end + 2;
  }
}

}  // namespace quillane

#endif  // QUILLANE_TESTING_ANKI_TEXT_H_
