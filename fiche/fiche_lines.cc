#include "fiche/fiche_lines.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/read_file.h"

namespace quillane {

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes UTF-8 after its byte order mark. Returns false for a character beyond
// U+FFFF or a sequence that lacks a continuation byte: the text is then empty.
bool DecodeUtf8(std::string_view bytes, std::u16string& out) {
  out.resize(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  char16_t* o = out.data();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      *o++ = b;
      ++i;
    } else if (b < 0xC0 || b >= 0xF8) {
      *o++ = 0xFFFD;  // a stray continuation byte, or no UTF-8 lead at all
      ++i;
    } else if (b < 0xE0) {
      if (i + 1 >= n || !IsContinuation(s[i + 1])) return false;
      const char16_t c = static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
      *o++ = c < 0x80 ? 0xFFFD : c;  // over-long forms
      i += 2;
    } else if (b < 0xF0) {
      if (i + 2 >= n || !IsContinuation(s[i + 1]) || !IsContinuation(s[i + 2])) return false;
      const char16_t c =
          static_cast<char16_t>(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      *o++ = (c < 0x800 || (c & 0xF800) == 0xD800) ? 0xFFFD : c;
      i += 3;
    } else {
      return false;  // a four-byte sequence: a character beyond U+FFFF
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return true;
}

// Calls `on_line` with the start of each line of `text`, in order, and returns
// where the last line ends. CR LF, CR, LF and U+2028 each end a line; LF then
// CR is two ends; characters after the last line end make one more line.
template <typename OnLine>
size_t ForEachLine(std::u16string_view text, OnLine on_line) {
  const char16_t* p = text.data();
  const size_t n = text.size();
  size_t start = 0;
  size_t last_end = 0;
  size_t skip_lf = SIZE_MAX;  // the LF right after a CR belongs to that CR's line end
  auto line_end = [&](size_t i) __attribute__((always_inline)) {
    if (i == skip_lf && p[i] == 0x0A) {
      start = i + 1;
      return;
    }
    on_line(start);
    last_end = i;
    if (p[i] == 0x0D) skip_lf = i + 1;
    start = i + 1;
  };
  size_t i = 0;
#ifdef __SSE2__
  // Eight units at a time: most blocks hold no line end at all.
  const __m128i cr = _mm_set1_epi16(0x0D);
  const __m128i lf = _mm_set1_epi16(0x0A);
  const __m128i ls = _mm_set1_epi16(0x2028);
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)),
                                     _mm_cmpeq_epi16(v, ls));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)) & 0x5555u;
    while (mask != 0) {
      line_end(i + static_cast<size_t>(__builtin_ctz(mask)) / 2);
      mask &= mask - 1;
    }
  }
#endif
  for (; i < n; ++i) {
    const char16_t c = p[i];
    if (c == 0x0D || c == 0x0A || c == 0x2028) line_end(i);
  }
  if (start < n) {
    on_line(start);
    last_end = n;
  }
  return last_end;
}

}  // namespace

void FicheLines::Load(const std::string& path, const CodePage& ansi) {
  if (ReadWholeFile(path, bytes_, UINT64_MAX, kLoadMemoryFactor) != ReadFailure::kNone) {
    throw CannotOpenFile(path);
  }
  try {
    Decode(bytes_, ansi);
  } catch (const std::bad_alloc&) {
    Clear();
    throw CannotOpenFile(path);
  }
  // The bytes of a big file are not kept for the next one: the text is what
  // its reader needs now.
  constexpr size_t kKeptBytes = size_t{16} << 20;
  if (bytes_.capacity() > kKeptBytes) std::string().swap(bytes_);  // assigning keeps the block
}

void FicheLines::Decode(std::string_view bytes, const CodePage& ansi) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  if (n >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
    text_.resize((n - 2) / 2);
    std::memcpy(text_.data(), s + 2, text_.size() * 2);  // the host is little-endian
  } else if (n >= 2 && s[0] == 0xFE && s[1] == 0xFF) {
    text_.resize((n - 2) / 2);
    for (size_t i = 0; i < text_.size(); ++i) {
      text_[i] = static_cast<char16_t>((s[2 + 2 * i] << 8) | s[3 + 2 * i]);
    }
  } else if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
    if (!DecodeUtf8(bytes.substr(3), text_)) text_.clear();
  } else {
    ansi.FromAnsi(bytes, text_);
  }
  Split();
}

void FicheLines::Split() {
  starts_.clear();
  // A text of many short lines is mostly index: count them first, so that the
  // index is allocated once at its size, never doubled past it.
  constexpr size_t kCountFirstUnits = size_t{1} << 20;
  if (text_.size() >= kCountFirstUnits) {
    size_t count = 0;
    ForEachLine(text_, [&](size_t) { ++count; });
    starts_.reserve(count);
  }
  end_ = ForEachLine(text_, [&](size_t start) { starts_.push_back(start); });
}

std::string FicheLines::Bytes() const {
  size_t size = 2;
  for (size_t i = 0; i < Count(); ++i) size += Line(i).size() * 2 + 4;
  std::string bytes(size, '\0');
  char* o = bytes.data();
  *o++ = '\xFF';
  *o++ = '\xFE';
  for (size_t i = 0; i < Count(); ++i) {
    const std::u16string_view line = Line(i);
    std::memcpy(o, line.data(), line.size() * 2);  // the host is little-endian
    o += line.size() * 2;
    std::memcpy(o, "\r\0\n\0", 4);
    o += 4;
  }
  return bytes;
}

void FicheLines::Save(const std::string& path) const {
  if (!WriteWholeFile(path, Bytes())) throw CannotCreateFile(path);
}

std::u16string_view FicheLines::Line(size_t i) const {
  if (i >= starts_.size()) return {};
  const size_t start = starts_[i];
  size_t end = end_;
  if (i + 1 < starts_.size()) {
    // The line end before the next line: CR LF, or one character. A line never
    // holds a CR, so a CR right before that LF is part of the line end.
    end = starts_[i + 1] - 1;
    if (text_[end] == 0x0A && end > start && text_[end - 1] == 0x0D) --end;
  }
  return std::u16string_view(text_).substr(start, end - start);
}

void FicheLines::Append(std::u16string_view line) {
  const bool first = starts_.empty();
  text_.resize(end_);
  text_.append(line);  // before the line end: `line` may view text_ itself
  if (!first) text_.insert(end_, 1, u'\n');
  starts_.push_back(first ? 0 : end_ + 1);
  end_ = text_.size();
}

void FicheLines::Replace(size_t i, std::u16string_view line) {
  if (i >= starts_.size()) return;
  const std::u16string copy(line);  // `line` may view text_ itself
  const size_t old_length = Line(i).size();
  text_.replace(starts_[i], old_length, copy);
  // Unsigned arithmetic: a shorter line moves the rest back all the same.
  const size_t shift = copy.size() - old_length;
  for (size_t j = i + 1; j < starts_.size(); ++j) starts_[j] += shift;
  end_ += shift;
}

void FicheLines::Clear() {
  text_.clear();
  starts_.clear();
  end_ = 0;
}

void FicheLines::ReleaseMemory() {
  std::u16string().swap(text_);
  std::vector<size_t>().swap(starts_);
  std::string().swap(bytes_);
  end_ = 0;
}

}  // namespace quillane
