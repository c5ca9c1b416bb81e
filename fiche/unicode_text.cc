/*
 * Wraps ICU's character functions for UTF-16 views; trimming steps by whole characters from both
 * ends and returns a part of the view it was given, without copying.
 */
#include "fiche/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <utility>

namespace quillane {

char32_t NextCharacter(std::u16string_view text, size_t& at) {
  UChar32 c;
  // Moves the position past one unit, or two for a pair; a lone surrogate comes back as itself.
  // The position must be below the size.
  U16_NEXT(text.data(), at, text.size(), c);
  return static_cast<char32_t>(c);
}

bool IsControlCharacter(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR;
}

std::u16string_view TrimWhiteSpace(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end) {
    size_t next = begin;
    if (!u_isUWhiteSpace(static_cast<UChar32>(NextCharacter(text, next)))) break;
    begin = next;
  }
  // Stops at the trimmed start, so blank text gives an empty view.
  while (end > begin) {
    size_t before = end;
    UChar32 c;
    U16_PREV(text.data(), begin, before, c);
    if (!u_isUWhiteSpace(c)) break;
    end = before;
  }
  return text.substr(begin, end - begin);
}

std::u16string FoldCase(std::u16string_view text) {
  icu::UnicodeString folded(text.data(), static_cast<int32_t>(text.size()));
  folded.foldCase();
  return std::u16string(std::as_const(folded).getBuffer(), folded.length());
}

}  // namespace quillane
