#include "export/anki_notes.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <utility>

#include "fiche/nfc.h"
#include "platform/utf.h"

namespace quillane {

namespace {

constexpr char32_t kFullwidthColon = 0xFF1A;

// Appends `size` bytes of `value`, least significant first.
void AppendLittleEndian(uint64_t value, int size, std::string& out) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string AnkiDeckPart(std::u16string_view text) {
  const std::u16string nfc = ComposeNfc(text);
  const icu::UnicodeString composed(false, nfc.data(), static_cast<int32_t>(nfc.size()));

  icu::UnicodeString part;
  for (int32_t i = 0; i < composed.length();) {
    const UChar32 c = composed.char32At(i);
    i += U16_LENGTH(c);
    if (u_charType(c) == U_CONTROL_CHAR) continue;
    part.append(c == ':' ? static_cast<UChar32>(kFullwidthColon) : c);
  }
  int32_t begin = 0, end = part.length();
  while (begin < end && u_isUWhiteSpace(part.char32At(begin)))
    begin += U16_LENGTH(part.char32At(begin));
  while (end > begin && u_isUWhiteSpace(part.char32At(end - 1))) {
    end -= U16_LENGTH(part.char32At(end - 1));
  }
  std::string utf8;
  part.tempSubStringBetween(begin, end).toUTF8String(utf8);
  return utf8;
}

std::u16string AnkiDeckKey(std::string_view part) {
  const std::u16string text = Utf8ToUtf16(part);
  icu::UnicodeString key(text.data(), static_cast<int32_t>(text.size()));
  key.foldCase();
  return std::u16string(std::as_const(key).getBuffer(), key.length());
}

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
