#include "search/upper_bytes.h"

#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillane {

namespace {

// Converts each of `size` units through `table`; returns the entries' bitwise OR.
uint16_t ConvertEach(const uint16_t* table, const char16_t* in, size_t size, unsigned char* out) {
  uint16_t marks = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint16_t entry = table[in[i]];
    marks |= entry;
    out[i] = static_cast<unsigned char>(entry);
  }
  return marks;
}

#if defined(__SSE2__)
// Converts `size` units, each run of 16 at once by a rule: ASCII upper case,
// with CR and LF as `line_end`, and, when `latin1`, Latin-1 upper case for
// U+00A0 to U+00FE (U+00E0 to U+00FE but U+00F7 less 0x20). The units of a run
// that the rule leaves (above U+00FF, U+0080 to U+009F, U+00FF, and when not
// `latin1` all above U+007F) are then looked up in `table`: in most texts no run
// holds one.
uint16_t ConvertByRuns(const uint16_t* table, unsigned char line_end, bool latin1,
                       const char16_t* in, size_t size, unsigned char* out) {
  const auto byte = [](int b) { return _mm_set1_epi8(static_cast<char>(b)); };
  const __m128i to_sign = _mm_set1_epi16(0x7F00);  // a unit above 0xFF reaches the sign bit
  const __m128i low_byte = _mm_set1_epi16(0xFF);
  const __m128i every_high = latin1 ? _mm_setzero_si128() : byte(0xFF);
  uint16_t marks = 0;
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
    const __m128i wide =
        _mm_packs_epi16(_mm_adds_epu16(first, to_sign), _mm_adds_epu16(second, to_sign));
    // The units' bytes, right for every unit up to U+00FF. Compared as signed:
    // 0x80 to 0xFF are -128 to -1.
    __m128i b = _mm_packus_epi16(_mm_and_si128(first, low_byte), _mm_and_si128(second, low_byte));
    const __m128i high = _mm_cmplt_epi8(b, _mm_setzero_si128());
    const __m128i left =
        _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(b, byte(0xA0)), _mm_cmpeq_epi8(b, byte(0xFF))),
                     _mm_and_si128(high, every_high));
    unsigned others = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(wide, left)));
    // A byte in [low, low + n) moved to -128 + (byte - low) is below -128 + n.
    const auto in_range = [&](int low, int n) {
      return _mm_cmplt_epi8(_mm_add_epi8(b, byte(128 - low)), byte(-128 + n));
    };
    const __m128i latin1_lower =
        _mm_andnot_si128(_mm_cmpeq_epi8(b, byte(0xF7)), in_range(0xE0, 0xFF - 0xE0));
    const __m128i lower = _mm_or_si128(in_range('a', 26), latin1_lower);
    b = _mm_sub_epi8(b, _mm_and_si128(lower, byte(0x20)));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(b, byte('\r')), _mm_cmpeq_epi8(b, byte('\n')));
    b = _mm_or_si128(_mm_andnot_si128(ends, b), _mm_and_si128(ends, byte(line_end)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), b);
    for (; others != 0; others &= others - 1) {
      const size_t k = i + static_cast<size_t>(__builtin_ctz(others));
      marks |= ConvertEach(table, in + k, 1, out + k);
    }
  }
  return marks | ConvertEach(table, in + i, size - i, out + i);
}
#endif

}  // namespace

UpperBytes::UpperBytes(std::vector<uint16_t> table) : table_(std::move(table)) {
#if defined(__SSE2__)
  // A rule is used only when it gives the table's entry, flags included, for
  // every unit up to U+01FF in every place of a run.
  const auto agrees = [&](bool latin1) {
    std::array<char16_t, 16> run;
    std::array<unsigned char, 16> bytes;
    for (char16_t u = 0; u < 0x200; ++u) {
      run.fill(u);
      const uint16_t marks =
          ConvertByRuns(table_.data(), LineEnd(), latin1, run.data(), run.size(), bytes.data());
      if ((marks & ~0xFF) != (table_[u] & ~0xFF)) return false;
      for (unsigned char b : bytes) {
        if (b != static_cast<unsigned char>(table_[u])) return false;
      }
    }
    return true;
  };
  for (const Runs runs : {Runs::kLatin1, Runs::kAscii}) {
    if (agrees(runs == Runs::kLatin1)) {
      runs_ = runs;
      break;
    }
  }
#endif
}

uint16_t UpperBytes::Convert(const char16_t* in, size_t size, unsigned char* out) const {
#if defined(__SSE2__)
  if (runs_ != Runs::kNone) {
    return ConvertByRuns(table_.data(), LineEnd(), runs_ == Runs::kLatin1, in, size, out);
  }
#endif
  return ConvertEach(table_.data(), in, size, out);
}

}  // namespace quillane
