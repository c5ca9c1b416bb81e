// The test of a fiche's entry lines for the search word.
#ifndef QUILLANE_SEARCH_FICHE_MATCHER_H_
#define QUILLANE_SEARCH_FICHE_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/code_page.h"
#include "fiche/fiche_lines.h"
#include "search/two_way_search.h"
#include "search/upper_bytes.h"

namespace quillane {

// A line holds the word when the word's bytes, To ANSI (of the text composed to
// NFC) then ANSI upper case, occur in the line's bytes converted the same way; in a double-byte
// code page an occurrence must start on a character, not on a trail byte. An empty word or an empty
// line holds nothing. Not thread-safe: each thread keeps its own matcher.
//
// Time is linear in the lengths of the lines and of the word, whatever they hold.
// Ordinary words are found at memchr speed (a scan for the word's rarest byte);
// when that scan would compare too much (a long run of one letter), the search
// goes on with the two-way algorithm.
class FicheMatcher {
 public:
  // `fast_scan` false: the two-way search alone, for tests that compare the paths.
  FicheMatcher(std::u16string_view word, const CodePage& code_page, bool fast_scan = true);

  // Whether `line` holds the word: the reference test, one line at a time.
  bool Matches(std::u16string_view line) const;

  // Replaces `matches` by the indices d >= 1 of the lines of `lines` that hold
  // the word, in increasing order (line 0, the title, is never tested). Gives the
  // same as Matches on every line; for a single-byte code page it converts and
  // searches the loaded text a block of lines at a time.
  void FindMatches(const FicheLines& lines, std::vector<size_t>& matches);

  // The same through Matches, line by line.
  void FindMatchesLineByLine(const FicheLines& lines, std::vector<size_t>& matches) const;

 private:
  struct Scan {
    size_t at;     // the occurrence found, or npos; where to go on when gave_up
    bool gave_up;  // the scan compared too much: nothing before `at` holds the word
  };
  // The fast scan from `from`. `compared` counts the bytes compared since
  // `origin`; it gives up once they pass a small multiple of the word's length
  // plus the bytes passed over.
  Scan FastScan(std::string_view hay, size_t from, size_t origin, size_t& compared) const;
  // Start of the first occurrence of the word in `hay` at or after `from`, or npos.
  size_t Find(std::string_view hay, size_t from) const;
  // Whether `hay` (ANSI bytes of a double-byte page) holds the word at or after
  // `from` starting on a character.
  bool FindOnCharacter(std::string_view hay, size_t from) const;
  void FindInText(const FicheLines& lines, std::vector<size_t>& matches);

  const CodePage& code_page_;
  const bool fast_scan_;
  std::string word_;       // ANSI upper case
  size_t rare_index_ = 0;  // the word byte searched with memchr
  std::optional<TwoWaySearch<char>> two_way_;
  // Double-byte pages: each byte of the word with, above it, 1 when it starts a
  // character, so that an occurrence in the same form of a line starts on one.
  std::optional<TwoWaySearch<char16_t>> two_way_on_characters_;
  // Single-byte pages: SingleByteUpperTable of the code page, with line ends
  // as a byte that the word lacks, so that no occurrence in a whole text crosses
  // a line end; none when the word holds every byte.
  std::optional<UpperBytes> text_bytes_;
  mutable std::string line_buffer_;
  mutable std::u16string unit_buffer_;
  std::string text_buffer_;
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_FICHE_MATCHER_H_
