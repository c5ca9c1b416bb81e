#include "fiche/fiche_lines.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "platform/error.h"
#include "platform/read_file.h"

namespace quillane {

namespace {

// Decodes UTF-8 after its byte order mark into `out`, which has room for
// bytes.size() units, and returns the number of units written. A four-byte
// sequence becomes its surrogate pair; each maximal ill-formed subpart (the
// longest start of a well-formed sequence, or else one byte) becomes one
// U+FFFD, as the Unicode Standard recommends and ICU's u_strFromUTF8WithSub
// does. No sequence gives more units than it has bytes.
size_t DecodeUtf8(std::string_view bytes, char16_t* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  char16_t* o = out;
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      *o++ = b;
      ++i;
      continue;
    }
    // The sequence's length, and the range of its second byte (Table 3-7 of
    // the Unicode Standard); every later byte is 80..BF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    }
    size_t taken = 1;  // the bytes of the sequence that are well-formed so far
    if (length != 0 && i + 1 < n && s[i + 1] >= low && s[i + 1] <= high) {
      taken = 2;
      while (taken < length && i + taken < n && (s[i + taken] & 0xC0) == 0x80) ++taken;
    }
    if (taken < length || length == 0) {
      *o++ = 0xFFFD;
      i += taken;
      continue;
    }
    char32_t c = b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    if (c >= 0x10000) {
      *o++ = static_cast<char16_t>(0xD7C0 + (c >> 10));
      *o++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(c);
    }
    i += length;
  }
  return static_cast<size_t>(o - out);
}

// Makes room for `n` elements, copying only those `v` holds. A big buffer
// takes whole huge pages, so that a slightly bigger file next time needs no
// new one. The memory that a new buffer takes is reserved in `reservation`
// first (none: it is counted already); throws std::bad_alloc when it does not
// fit.
template <typename V>
void Reserve(V& v, size_t n, MemoryReservation* reservation = nullptr) {
  if (n <= v.capacity()) return;
  using T = typename V::value_type;
  if (reservation != nullptr && !reservation->Add(uint64_t{n} * sizeof(T))) throw std::bad_alloc();
  size_t bytes = n * sizeof(T);
  if (bytes >= kHugePageBytes) bytes = WholeHugePages(bytes);
  v.reserve(bytes / sizeof(T));
}

enum class ByteOrder { kNone, kLittleEndian, kBigEndian };

// The UTF-16 byte order that the first bytes announce, if any.
ByteOrder Utf16Order(std::string_view bytes) {
  if (bytes.size() < 2) return ByteOrder::kNone;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  if (b0 == 0xFF && b1 == 0xFE) return ByteOrder::kLittleEndian;
  if (b0 == 0xFE && b1 == 0xFF) return ByteOrder::kBigEndian;
  return ByteOrder::kNone;
}

// A file read into units, two bytes a unit whatever they hold; `size` counts
// the bytes.
template <typename Units>
class UnitsReadBuffer final : public ReadBuffer {
 public:
  explicit UnitsReadBuffer(Units& units) : units_(units) {}
  char* Resize(size_t kept, size_t size) override {
    if (kept == 0) units_.clear();  // nothing to copy when it grows
    units_.resize((kept + 1) / 2);
    Reserve(units_, (size + 1) / 2);
    units_.resize((size + 1) / 2);
    size_ = size;
    return reinterpret_cast<char*>(units_.data());
  }
  size_t size() const { return size_; }

 private:
  Units& units_;
  size_t size_ = 0;
};

// Line ends are CR LF, CR, LF and U+2028; LF then CR is two ends. A line
// starts right after each unit that closes a line end: an LF, a U+2028, or a
// CR that no LF follows. Bit k of the mask is set when unit base + k of the
// `n` units at `p` closes one; the mask covers units base to base + 63.
constexpr size_t kMaskUnits = 64;

uint64_t LineEndMask(const char16_t* p, size_t base, size_t n) {
  uint64_t mask = 0;
#ifdef __SSE2__
  if (base + kMaskUnits < n) {  // the unit after the block is there to look at
    const __m128i cr = _mm_set1_epi16(0x0D);
    const __m128i lf = _mm_set1_epi16(0x0A);
    const __m128i ls = _mm_set1_epi16(0x2028);
    auto closes = [&](size_t i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi16(next, lf), _mm_cmpeq_epi16(v, cr));
      return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, ls)), lone_cr);
    };
    for (size_t k = 0; k < kMaskUnits; k += 16) {
      const __m128i bytes = _mm_packs_epi16(closes(base + k), closes(base + k + 8));
      mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes))) << k;
    }
    return mask;
  }
#endif
  for (size_t k = 0; k < kMaskUnits && base + k < n; ++k) {
    const char16_t c = p[base + k];
    const bool lone_cr = c == 0x0D && !(base + k + 1 < n && p[base + k + 1] == 0x0A);
    if (c == 0x0A || c == 0x2028 || lone_cr) mask |= uint64_t{1} << k;
  }
  return mask;
}

// The set bits of `mask`. std::popcount is a library call where the target has
// no population count instruction (the baseline x86-64); this is a few
// instructions on any target.
int CountBits(uint64_t mask) {
  mask -= (mask >> 1) & 0x5555555555555555u;
  mask = (mask & 0x3333333333333333u) + ((mask >> 2) & 0x3333333333333333u);
  mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((mask * 0x0101010101010101u) >> 56);
}

// The units that close a line end at or after `from` (a multiple of kMaskUnits).
size_t CountLineEnds(std::u16string_view text, size_t from) {
  size_t count = 0;
  for (size_t base = from; base < text.size(); base += kMaskUnits) {
    count += static_cast<size_t>(CountBits(LineEndMask(text.data(), base, text.size())));
  }
  return count;
}

}  // namespace

template <typename ReadInto>
ReadFailure FicheLines::ReadAndDecode(ReadInto read, MemoryRoom& memory, const CodePage& ansi) {
  UnitsReadBuffer<Units> buffer(raw_);
  // The bytes and the text first, before the bytes are read.
  MemoryReservation reservation(&memory);
  const ReadFailure failure =
      read(buffer, [&](uint64_t size) { return reservation.AddTimes(size, kLoadMemoryFactor); });
  if (failure != ReadFailure::kNone) return failure;
  try {
    DecodeRaw(buffer.size(), ansi, reservation);
  } catch (const std::bad_alloc&) {
    ReleaseMemory();
    return ReadFailure::kTooLarge;
  }
  return ReadFailure::kNone;
}

void FicheLines::Load(FileSystem& file_system, const std::string& path, const CodePage& ansi) {
  // Into raw_ alone, so that a failed read leaves the list as it was.
  const ReadFailure failure = ReadAndDecode(
      [&](ReadBuffer& buffer, const SizeCheck& may_read) {
        return file_system.ReadPathInto(path, buffer, UINT64_MAX, may_read);
      },
      file_system.Memory(), ansi);
  if (failure != ReadFailure::kNone) throw CannotOpenFile(path);
}

ReadFailure FicheLines::Read(FileSystem& file_system, const Folder& folder, const std::string& name,
                             const CodePage& ansi) {
  // The text's buffer takes the read, and stays the text's for a UTF-16 file:
  // a big buffer is reused for the next big file.
  Clear();
  units_.swap(raw_);
  return ReadAndDecode(
      [&](ReadBuffer& buffer, const SizeCheck& may_read) {
        return file_system.ReadFileInto(folder, name, buffer, may_read);
      },
      file_system.Memory(), ansi);
}

void FicheLines::DecodeRaw(size_t size, const CodePage& ansi, MemoryReservation& reservation) {
  const std::string_view bytes(reinterpret_cast<const char*>(raw_.data()), size);
  const ByteOrder order = Utf16Order(bytes);
  if (order == ByteOrder::kNone) {
    DecodeBytes(bytes, ansi, nullptr);
  } else {
    // The buffer becomes the text; the text's old buffer is kept for the next
    // read.
    units_.swap(raw_);
    units_.resize(1 + (size - 2) / 2);  // an odd last byte is dropped
    begin_ = 1;
    if (order == ByteOrder::kBigEndian) {
      for (char16_t& c : units_) c = static_cast<char16_t>(__builtin_bswap16(c));
    }
  }
  raw_.clear();          // only its memory is kept: a copy of the list copies none of it
  reservation.Settle();  // the bytes and the text are in use now
  Split(reservation);
}

void FicheLines::Decode(std::string_view bytes, const CodePage& ansi, MemoryRoom* memory) {
  MemoryReservation reservation(memory);
  const ByteOrder order = Utf16Order(bytes);
  if (order == ByteOrder::kNone) {
    DecodeBytes(bytes, ansi, &reservation);
  } else {
    units_.clear();  // nothing to copy when it grows
    Reserve(units_, 1 + (bytes.size() - 2) / 2, &reservation);
    units_.resize(1 + (bytes.size() - 2) / 2);
    std::memcpy(units_.data(), bytes.data(), units_.size() * 2);  // the host is little-endian
    begin_ = 1;
    if (order == ByteOrder::kBigEndian) {
      for (char16_t& c : units_) c = static_cast<char16_t>(__builtin_bswap16(c));
    }
  }
  reservation.Settle();  // the text is in use now
  Split(reservation);
}

void FicheLines::DecodeBytes(std::string_view bytes, const CodePage& ansi,
                             MemoryReservation* reservation) {
  begin_ = 0;
  units_.clear();  // nothing to copy when it grows
  const size_t n = bytes.size();
  Reserve(units_, n, reservation);
  if (n >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    units_.resize(n - 3);
    units_.resize(DecodeUtf8(bytes.substr(3), units_.data()));
  } else {
    units_.resize(n);
    units_.resize(ansi.FromAnsi(bytes, units_.data()));
  }
}

void FicheLines::Split(MemoryReservation& reservation) {
  const std::u16string_view text = Text();
  const size_t n = text.size();
  starts_.clear();
  end_ = 0;
  if (n == 0) return;
  // Starts are written a block of kMaskUnits at a time, several ahead of the
  // last one without a test each, into room past those written. Room for a line
  // every 8 units at first: what is never written takes no memory. A text of
  // shorter lines is mostly index: when that room is full, the line ends left
  // are counted, so that the index grows once, to its size, never doubled.
  // Each new buffer is reserved before it is taken (the one it replaces counts
  // as in use); when the first room does not fit, the line ends are counted
  // first and the index reserved at its true size, 8 bytes a line.
  constexpr size_t kAhead = 8;
  constexpr size_t kSlack = kMaskUnits + kAhead;
  auto reserve_index = [&](size_t lines) {
    if (lines > starts_.capacity() && !reservation.Add(uint64_t{lines} * sizeof(size_t))) {
      return false;
    }
    Reserve(starts_, lines + kSlack);
    return true;
  };
  size_t room = n / 8;
  if (!reserve_index(room)) {
    room = 1 + CountLineEnds(text, 0);
    if (!reserve_index(room)) throw std::bad_alloc();
  }
  room += kSlack;
  starts_.resize(room);
  size_t* out = starts_.data();
  size_t count = 0;
  out[count++] = 0;
  for (size_t base = 0; base < n; base += kMaskUnits) {
    if (room - count < kSlack) {
      room = count + CountLineEnds(text, base);
      starts_.resize(count);
      reservation.Settle();
      if (!reserve_index(room)) throw std::bad_alloc();
      room += kSlack;
      starts_.resize(room);
      out = starts_.data();
    }
    uint64_t mask = LineEndMask(text.data(), base, n);
    const int ends = CountBits(mask);
    size_t* o = out + count;
    for (size_t k = 0; k < kAhead; ++k) {  // most blocks close fewer lines
      o[k] = base + static_cast<size_t>(std::countr_zero(mask)) + 1;
      mask &= mask - 1;
    }
    for (size_t k = kAhead; k < static_cast<size_t>(ends); ++k) {
      o[k] = base + static_cast<size_t>(std::countr_zero(mask)) + 1;
      mask &= mask - 1;
    }
    count += static_cast<size_t>(ends);
  }
  // The last start opens a line only when text follows it; otherwise the last
  // line ends with the text's last line end (CR LF is one).
  if (out[count - 1] == n) {
    --count;
    end_ = n >= 2 && text[n - 1] == 0x0A && text[n - 2] == 0x0D ? n - 2 : n - 1;
  } else {
    end_ = n;
  }
  starts_.resize(count);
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
    if (!line.empty()) std::memcpy(o, line.data(), line.size() * 2);  // the host is little-endian
    o += line.size() * 2;
    std::memcpy(o, "\r\0\n\0", 4);
    o += 4;
  }
  return bytes;
}

std::u16string_view FicheLines::Line(size_t i) const {
  if (i >= starts_.size()) return {};
  const std::u16string_view text = Text();
  const size_t start = starts_[i];
  size_t end = end_;
  if (i + 1 < starts_.size()) {
    // The line end before the next line: CR LF, or one character. A line never
    // holds a CR, so a CR right before that LF is part of the line end.
    end = starts_[i + 1] - 1;
    if (text[end] == 0x0A && end > start && text[end - 1] == 0x0D) --end;
  }
  return text.substr(start, end - start);
}

void FicheLines::Append(std::u16string_view line) {
  const bool first = starts_.empty();
  const size_t at = begin_ + end_ + (first ? 0 : 1);
  // `line` may view the text itself: its offset survives a new buffer.
  const bool inside = !line.empty() && std::less_equal<>()(units_.data(), line.data()) &&
                      std::less<>()(line.data(), units_.data() + units_.size());
  const size_t from = inside ? static_cast<size_t>(line.data() - units_.data()) : 0;
  units_.resize(std::max(units_.size(), at + line.size()));
  const char16_t* source = inside ? units_.data() + from : line.data();
  if (!line.empty()) std::memmove(units_.data() + at, source, line.size() * 2);
  if (!first) units_[at - 1] = u'\n';
  units_.resize(at + line.size());
  starts_.push_back(at - begin_);
  end_ = units_.size() - begin_;
}

void FicheLines::Replace(size_t i, std::u16string_view line) {
  if (i >= starts_.size()) return;
  const std::u16string copy(line);  // `line` may view the text itself
  const size_t start = begin_ + starts_[i];
  const size_t old_length = Line(i).size();
  const auto old_end = units_.begin() + static_cast<ptrdiff_t>(start + old_length);
  if (copy.size() > old_length) {
    units_.insert(old_end, copy.size() - old_length, u'\0');
  } else {
    units_.erase(old_end - static_cast<ptrdiff_t>(old_length - copy.size()), old_end);
  }
  std::copy(copy.begin(), copy.end(), units_.begin() + static_cast<ptrdiff_t>(start));
  // Unsigned arithmetic: a shorter line moves the rest back all the same.
  const size_t shift = copy.size() - old_length;
  for (size_t j = i + 1; j < starts_.size(); ++j) starts_[j] += shift;
  end_ += shift;
}

void FicheLines::Clear() {
  units_.clear();
  begin_ = 0;
  starts_.clear();
  end_ = 0;
}

void FicheLines::ReleaseMemory() {
  Units().swap(units_);
  Units().swap(raw_);
  Starts().swap(starts_);
  begin_ = 0;
  end_ = 0;
}

size_t FicheLines::HeldBytes() const {
  return (units_.capacity() + raw_.capacity()) * sizeof(char16_t) +
         starts_.capacity() * sizeof(size_t);
}

}  // namespace quillane
