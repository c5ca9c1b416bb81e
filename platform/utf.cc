#include "platform/utf.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quillane {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) c = 0xFFFD;
    if (c <= 0xFFFF) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(U16_LEAD(c));
      out += static_cast<char16_t>(U16_TRAIL(c));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  AppendUtf8(utf16, out);
  return out;
}

namespace {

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
