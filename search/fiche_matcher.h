// The test of a fiche's entry lines for the search word.
#ifndef QUILLANE_SEARCH_FICHE_MATCHER_H_
#define QUILLANE_SEARCH_FICHE_MATCHER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/code_page.h"
#include "fiche/fiche_lines.h"

namespace quillane {

// A line holds the word when the word's bytes, To ANSI then ANSI upper case,
// occur in the line's bytes converted the same way; in a double-byte code page an
// occurrence must start on a character, not on a trail byte. An empty word or an
// empty line holds nothing. Not thread-safe: each thread keeps its own matcher.
class FicheMatcher {
 public:
  FicheMatcher(std::u16string_view word, const CodePage& code_page);

  // Whether `line` holds the word: the reference test, one line at a time.
  bool Matches(std::u16string_view line) const;

  // Replaces `matches` by the indices d >= 1 of the lines of `lines` that hold
  // the word, in increasing order (line 0, the title, is never tested). Gives the
  // same as Matches on every line; for a single-byte code page it converts and
  // searches the whole loaded text at once.
  void FindMatches(const FicheLines& lines, std::vector<size_t>& matches);

  // The same through Matches, line by line.
  void FindMatchesLineByLine(const FicheLines& lines, std::vector<size_t>& matches) const;

 private:
  // Start of the first occurrence of the word in `hay` at or after `from`, or npos.
  size_t Find(std::string_view hay, size_t from) const;
  bool FindInText(const FicheLines& lines, std::vector<size_t>& matches);

  const CodePage& code_page_;
  std::string word_;                  // ANSI upper case
  const unsigned char* upper_table_;  // single-byte pages only
  size_t rare_index_ = 0;             // the word byte searched with memchr
  mutable std::string line_buffer_;
  std::string text_buffer_;
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_FICHE_MATCHER_H_
