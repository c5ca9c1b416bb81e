#include "search/fiche_matcher.h"

#include <algorithm>
#include <cstring>

namespace quillane {

namespace {

// How often a byte shows in upper-cased word lists, roughly (0 rare .. 255 common):
// the word's rarest byte is the one memchr looks for.
int ByteFrequency(unsigned char b) {
  static constexpr char kCommonFirst[] = " EAISNRTOLUCDMP:(GBHVFQ'-YZXJKW.,)";
  const char* p = std::strchr(kCommonFirst, b);
  if (b != 0 && p) return 255 - static_cast<int>(p - kCommonFirst);
  if (b >= '0' && b <= '9') return 100;
  if (b < 0x20) return 0;
  return b < 0x80 ? 60 : 40;
}

}  // namespace

FicheMatcher::FicheMatcher(std::u16string_view word, const CodePage& code_page)
    : code_page_(code_page),
      word_(code_page.ToAnsiUpper(word)),
      upper_table_(code_page.SingleByteUpperTable()) {
  for (size_t i = 1; i < word_.size(); ++i) {
    if (ByteFrequency(word_[i]) < ByteFrequency(word_[rare_index_])) rare_index_ = i;
  }
}

size_t FicheMatcher::Find(std::string_view hay, size_t from) const {
  const size_t n = word_.size();
  if (hay.size() < n) return std::string_view::npos;
  const char rare = word_[rare_index_];
  const char* base = hay.data();
  const char* p = base + from + rare_index_;
  const char* last = base + hay.size() - n + rare_index_;  // last place the rare byte may stand
  while (p <= last) {
    p = static_cast<const char*>(std::memchr(p, rare, static_cast<size_t>(last - p) + 1));
    if (!p) break;
    const char* start = p - rare_index_;
    if (std::memcmp(start, word_.data(), n) == 0) return static_cast<size_t>(start - base);
    ++p;
  }
  return std::string_view::npos;
}

bool FicheMatcher::Matches(std::u16string_view line) const {
  if (word_.empty() || line.empty()) return false;
  code_page_.ToAnsiUpper(line, line_buffer_);
  const std::string_view hay(line_buffer_);
  size_t boundary = 0;  // the start of a character, moved forward only
  for (size_t at = Find(hay, 0); at != std::string_view::npos; at = Find(hay, at + 1)) {
    if (!code_page_.IsDoubleByte()) return true;
    // The occurrence counts only when it starts on a character, not on a trail byte.
    while (boundary < at) {
      boundary += code_page_.IsLeadByte(static_cast<unsigned char>(hay[boundary])) ? 2 : 1;
    }
    if (boundary == at) return true;
  }
  return false;
}

void FicheMatcher::FindMatchesLineByLine(const FicheLines& lines,
                                         std::vector<size_t>& matches) const {
  matches.clear();
  for (size_t d = 1; d < lines.Count(); ++d) {
    if (Matches(lines.Line(d))) matches.push_back(d);
  }
}

void FicheMatcher::FindMatches(const FicheLines& lines, std::vector<size_t>& matches) {
  matches.clear();
  if (word_.empty() || lines.Count() < 2) return;
  if (!upper_table_ || !FindInText(lines, matches)) FindMatchesLineByLine(lines, matches);
}

// Converts the whole text with the upper-case table, one byte per code unit, so
// that an offset in the bytes is the same offset in the text, and searches it at
// once. A hit counts when it lies inside one entry line. Returns false, having
// found nothing, when the text holds a surrogate: a pair is one "?" in ANSI, so
// offsets would no longer agree.
bool FicheMatcher::FindInText(const FicheLines& lines, std::vector<size_t>& matches) {
  const std::u16string_view text = lines.Text();
  const size_t first = lines.LineStart(1);
  const size_t n = text.size() - first;
  text_buffer_.resize(n);
  const char16_t* in = text.data() + first;
  unsigned char* out = reinterpret_cast<unsigned char*>(text_buffer_.data());
  const unsigned char* table = upper_table_;
  unsigned surrogates = 0;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = in[i];
    surrogates |= static_cast<unsigned>((c & 0xF800) == 0xD800);
    out[i] = table[c];
  }
  if (surrogates) return false;

  const std::string_view hay(text_buffer_);
  const size_t count = lines.Count();
  size_t d = 1;  // the line searched: hits before its start are past lines
  for (size_t at = Find(hay, 0); at != std::string_view::npos;) {
    const size_t offset = at + first;
    // The line that holds the hit's start: the last line starting at or before it.
    size_t lo = d, hi = count;
    while (hi - lo > 1) {
      const size_t mid = lo + (hi - lo) / 2;
      if (lines.LineStart(mid) <= offset)
        lo = mid;
      else
        hi = mid;
    }
    d = lo;
    const size_t line_end = lines.LineStart(d) + lines.Line(d).size();
    if (offset + word_.size() <= line_end) {
      matches.push_back(d);
      if (++d == count) break;
      at = Find(hay, lines.LineStart(d) - first);
    } else {
      at = Find(hay, at + 1);
    }
  }
  return true;
}

}  // namespace quillane
