#include "export/anki_notes.h"

#include "fiche/nfc.h"
#include "fiche/unicode_text.h"
#include "platform/utf.h"

namespace quillane {

namespace {

constexpr char16_t kFullwidthColon = 0xFF1A;

// Appends `size` bytes of `value`, least significant first.
void AppendLittleEndian(uint64_t value, int size, std::string& out) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string AnkiDeckPart(std::u16string_view text) {
  const std::u16string nfc = ComposeNfc(text);
  std::u16string part;
  for (size_t at = 0; at < nfc.size();) {
    const size_t start = at;
    const char32_t c = NextCharacter(nfc, at);
    if (IsControlCharacter(c)) continue;
    if (c == ':') {
      part += kFullwidthColon;
    } else {
      part.append(nfc, start, at - start);
    }
  }
  return Utf16ToUtf8(TrimWhiteSpace(part));
}

std::u16string AnkiDeckKey(std::string_view part) { return FoldCase(Utf8ToUtf16(part)); }

std::string AnkiGuid(std::string_view root_deck, std::string_view fiche_path,
                     std::u16string_view term, size_t rank) {
  // Each value with its length before it, so that no two lists of values give
  // the same bytes.
  std::string bytes;
  for (const std::string_view value : {root_deck, fiche_path}) {
    AppendLittleEndian(value.size(), 8, bytes);
    bytes += value;
  }
  AppendLittleEndian(term.size(), 8, bytes);
  for (const char16_t unit : term) AppendLittleEndian(unit, 2, bytes);
  AppendLittleEndian(rank, 8, bytes);

  __extension__ typedef unsigned __int128 Hash;
  constexpr Hash kPrime = (Hash{1} << 88) | 0x13B;
  Hash hash = (Hash{0x6C62272E07BB0142} << 64) | 0x62B821756295C58D;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= kPrime;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string guid(32, '0');
  for (int i = 31; i >= 0; --i, hash >>= 4) guid[i] = kDigits[static_cast<int>(hash & 0xF)];
  return guid;
}

}  // namespace quillane
