#include "platform/utf.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace quillane {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  // A UTF-8 text never has more UTF-16 units than bytes.
  std::u16string out(utf8.size(), u'\0');
  char16_t* o = out.data();
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      *o++ = s[i++];
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) c = 0xFFFD;
    if (c <= 0xFFFF) {
      *o++ = static_cast<char16_t>(c);
    } else {
      *o++ = static_cast<char16_t>(U16_LEAD(c));
      *o++ = static_cast<char16_t>(U16_TRAIL(c));
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  AppendUtf8(utf16, out);
  return out;
}

namespace {

// Every unit of `units` as one byte, when all four are printable ASCII (0x20 to
// 0x7E): the run most of any text is made of, taken four units at a time.
bool FourPrintableAscii(const char16_t* units, uint8_t* out) {
  if constexpr (std::endian::native != std::endian::little) return false;
  uint64_t four;
  std::memcpy(&four, units, sizeof four);
  constexpr uint64_t kHigh = 0xFF80FF80FF80FF80u;  // set in a unit from 0x80 up
  constexpr uint64_t kBit7 = 0x0080008000800080u;
  // Units below 0x80: adding 0x60 sets bit 7 from 0x20 up, adding 1 from 0x7F up.
  if ((four & kHigh) != 0 || ((four + 0x0060006000600060u) & kBit7) != kBit7 ||
      ((four + 0x0001000100010001u) & kBit7) != 0) {
    return false;
  }
  const uint64_t pairs = four | four >> 8;  // units 0 and 1 in bits 0-15, 2 and 3 in 32-47
  const auto bytes = static_cast<uint32_t>((pairs & 0xFFFF) | (pairs >> 16 & 0xFFFF0000));
  std::memcpy(out, &bytes, sizeof bytes);
  return true;
}

// AppendUtf8 of each of `texts`, with every character of IsShownAsQuestionMark
// as "?" when `kPrintable`. The output grows once for all of them.
template <bool kPrintable>
void AppendUtf8As(std::span<const std::u16string_view> texts, std::string& out) {
  size_t units = 0;
  for (std::u16string_view text : texts) units += text.size();
  const size_t start = out.size();
  out.resize(start + units * 3);  // a unit never takes more than 3 bytes
  auto* o = reinterpret_cast<uint8_t*>(out.data() + start);
  for (std::u16string_view text : texts) {
    const char16_t* s = text.data();
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
      while (i + 4 <= n && FourPrintableAscii(s + i, o)) {
        i += 4;
        o += 4;
      }
      if (i == n) break;
      UChar32 c = s[i];
      if (static_cast<uint32_t>(c - 0x20) < 0x5F) {  // printable ASCII, most of any text
        *o++ = static_cast<uint8_t>(c);
        continue;
      }
      if (kPrintable && IsShownAsQuestionMark(c)) c = u'?';
      if (c < 0x80) {
        *o++ = static_cast<uint8_t>(c);
        continue;
      }
      if (U16_IS_SURROGATE(c)) {
        if (U16_IS_SURROGATE_LEAD(c) && i + 1 < n && U16_IS_TRAIL(s[i + 1])) {
          c = U16_GET_SUPPLEMENTARY(c, s[++i]);
        } else {
          c = 0xFFFD;
        }
      }
      if (c < 0x800) {
        *o++ = static_cast<uint8_t>(0xC0 | (c >> 6));
      } else if (c < 0x10000) {
        *o++ = static_cast<uint8_t>(0xE0 | (c >> 12));
        *o++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      } else {
        *o++ = static_cast<uint8_t>(0xF0 | (c >> 18));
        *o++ = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      }
      *o++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
    }
  }
  out.resize(static_cast<size_t>(reinterpret_cast<char*>(o) - out.data()));
}

}  // namespace

void AppendUtf8(std::u16string_view utf16, std::string& out) {
  AppendUtf8As<false>({&utf16, 1}, out);
}

void AppendPrintableUtf8(std::span<const std::u16string_view> texts, std::string& out) {
  AppendUtf8As<true>(texts, out);
}

std::string ValidUtf8(std::string_view bytes) { return Utf16ToUtf8(Utf8ToUtf16(bytes)); }

std::string ShownName(std::string_view bytes) {
  std::string name = ValidUtf8(bytes);
  size_t characters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    // Each character starts with a byte that is not a continuation byte.
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    if (++characters > kMostShownCharacters) {
      name.resize(i);
      return name + "…";
    }
  }
  return name;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: most text is mostly ASCII.
    uint64_t block;
    if (n - i >= sizeof block) {
      std::memcpy(&block, s + i, sizeof block);
      if ((block & 0x8080808080808080) == 0) {
        i += sizeof block;
        continue;
      }
    }
    // U8_NEXT takes int32_t offsets: a sequence never needs more than 4 bytes.
    const int32_t length = static_cast<int32_t>(std::min<size_t>(n - i, 4));
    int32_t next = 0;
    UChar32 c;
    U8_NEXT(s + i, next, length, c);
    if (c < 0) return false;
    i += static_cast<size_t>(next);
  }
  return true;
}

std::string PrintableUtf8(std::string_view bytes) {
  const std::u16string text = Utf8ToUtf16(bytes);
  const std::u16string_view view = text;
  std::string out;
  AppendPrintableUtf8({&view, 1}, out);
  return out;
}

}  // namespace quillane
