#include "fiche/nfc.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <new>

#include "platform/error.h"

namespace quillane {

namespace {

// ICU takes texts of at most INT32_MAX units: longer ones go in pieces, each cut
// before a unit that composes with nothing before it, so that the pieces
// compose alone as the whole would.
constexpr size_t kLargestPiece = size_t{1} << 30;

const icu::Normalizer2& Nfc() {
  static const icu::Normalizer2* const nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) throw Error("ICU: NFC data missing");
    return instance;
  }();
  return *nfc;
}

// The length of the piece that starts `text`.
size_t PieceLength(std::u16string_view text) {
  if (text.size() <= kLargestPiece) return text.size();
  for (size_t at = kLargestPiece; at > kLargestPiece / 2; --at) {
    if (IsNfcStarter(text[at])) return at;
  }
  return kLargestPiece;  // half a billion marks in a row: cut anywhere
}

icu::UnicodeString Alias(std::u16string_view piece) {
  return icu::UnicodeString(false, piece.data(), static_cast<int32_t>(piece.size()));
}

}  // namespace

const std::array<bool, 0x10000>& NfcStarters() {
  // NFC_Quick_Check "yes": the character is its own NFC and never composes with
  // what stands before it; combining class 0: no mark before it is reordered.
  static const std::array<bool, 0x10000> starters = [] {
    std::array<bool, 0x10000> table{};
    for (UChar32 c = 0; c < 0x10000; ++c) {
      table[c] = !U_IS_SURROGATE(c) &&
                 u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES &&
                 u_getCombiningClass(c) == 0;
    }
    return table;
  }();
  return starters;
}

bool IsQuickNfc(std::u16string_view text) {
  if (std::all_of(text.begin(), text.end(), IsNfcStarter)) return true;
  while (!text.empty()) {
    const size_t length = PieceLength(text);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t span = Nfc().spanQuickCheckYes(Alias(text.substr(0, length)), status);
    if (U_FAILURE(status) || static_cast<size_t>(span) != length) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::u16string ComposeNfc(std::u16string_view text) {
  std::u16string composed;
  composed.reserve(text.size());
  while (!text.empty()) {
    const size_t length = PieceLength(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString piece = Nfc().normalize(Alias(text.substr(0, length)), status);
    if (U_FAILURE(status)) throw std::bad_alloc();
    composed.append(piece.getBuffer(), static_cast<size_t>(piece.length()));
    text.remove_prefix(length);
  }
  return composed;
}

}  // namespace quillane
