// Unicode's character properties and case folding for the code outside fiche/,
// which never calls ICU itself.
#ifndef QUILLANE_FICHE_UNICODE_TEXT_H_
#define QUILLANE_FICHE_UNICODE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quillane {

// The character of `text` at `at`, which moves past it: a surrogate pair is
// one character, a lone surrogate stands for itself. REQUIRES: at < size.
char32_t NextCharacter(std::u16string_view text, size_t& at);

// Whether `c` is a control character (Unicode's general category Cc).
bool IsControlCharacter(char32_t c);

// `text` without the white space (Unicode's White_Space) at both ends.
std::u16string_view TrimWhiteSpace(std::u16string_view text);

// `text` with Unicode's full case folding, under which "ß" and "ss", or "A"
// and "a", are the same.
std::u16string FoldCase(std::u16string_view text);

}  // namespace quillane

#endif  // QUILLANE_FICHE_UNICODE_TEXT_H_
