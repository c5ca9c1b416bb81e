#include "fiche/case_fold.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <new>
#include <utility>

namespace quillane {

namespace {

// ICU takes texts of at most INT32_MAX units: longer ones are folded in pieces,
// never cut inside a surrogate pair.
constexpr size_t kLargestPiece = size_t{1} << 30;

}  // namespace

std::u16string FoldCase(std::u16string_view text) {
  std::u16string folded;
  folded.reserve(text.size());
  while (!text.empty()) {
    size_t length = std::min(text.size(), kLargestPiece);
    if (length < text.size() && U16_IS_LEAD(text[length - 1])) --length;
    icu::UnicodeString piece(text.data(), static_cast<int32_t>(length));
    piece.foldCase(U_FOLD_CASE_DEFAULT);
    if (piece.isBogus()) throw std::bad_alloc();
    folded.append(std::as_const(piece).getBuffer(), piece.length());
    text.remove_prefix(length);
  }
  return folded;
}

bool IsWhiteSpace(char16_t unit) { return u_isUWhiteSpace(unit); }

}  // namespace quillane
