// Canonical composition (NFC) of the texts that enter the code page, so that a
// letter written with combining marks (e + U+0301, as macOS writes file names)
// is the same letter as its composed form.
#ifndef QUILLANE_FICHE_NFC_H_
#define QUILLANE_FICHE_NFC_H_

#include <array>
#include <string>
#include <string_view>

namespace quillane {

// Units below this one never take part in a composition: a text of them alone
// is in NFC as it is. A scan for larger units is the cheap first test, before
// IsQuickNfc.
inline constexpr char16_t kFirstUnitThatMayCompose = 0x0300;

// For every UTF-16 unit, whether it is a character that composes with nothing
// before it and is its own NFC: a text whose units all are so is in NFC. False
// for surrogates. Built once, from Unicode's properties.
const std::array<bool, 0x10000>& NfcStarters();
inline bool IsNfcStarter(char16_t unit) { return NfcStarters()[unit]; }

// True when `text` is in NFC: every unit is a starter, or else ICU's quick
// check says so. False may also mean "not sure" (a combining mark that composes
// with nothing there).
bool IsQuickNfc(std::u16string_view text);

// `text` composed to NFC. Lone surrogates stay as they are.
std::u16string ComposeNfc(std::u16string_view text);

}  // namespace quillane

#endif  // QUILLANE_FICHE_NFC_H_
