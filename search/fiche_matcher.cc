#include "search/fiche_matcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace quillane {

namespace {

constexpr size_t npos = std::string_view::npos;

// The fast scan compares at most this many times the word's length, plus twice
// the bytes it passes over, before it hands over to the two-way search.
constexpr size_t kFastScanAllowance = 8;

// The whole-text search converts and searches blocks of lines of about this many
// code units: the block stays in the cache, and a big fiche needs no copy of its
// whole text.
constexpr size_t kBlockUnits = size_t{64} << 10;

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

// `ansi` as units: each byte, plus 0x100 when it starts a character of `page`.
void MarkCharacterStarts(std::string_view ansi, const CodePage& page, std::u16string& units) {
  units.resize(ansi.size());
  size_t next_start = 0;
  for (size_t i = 0; i < ansi.size(); ++i) {
    const auto byte = static_cast<unsigned char>(ansi[i]);
    units[i] = byte;
    if (i == next_start) {
      units[i] |= 0x100;
      next_start += page.IsLeadByte(byte) ? 2 : 1;
    }
  }
}

}  // namespace

FicheMatcher::FicheMatcher(std::u16string_view word, const CodePage& code_page, bool fast_scan)
    : code_page_(code_page), fast_scan_(fast_scan), word_(code_page.ToAnsiUpper(word)) {
  if (word_.empty()) return;
  for (size_t i = 1; i < word_.size(); ++i) {
    if (ByteFrequency(word_[i]) < ByteFrequency(word_[rare_index_])) rare_index_ = i;
  }
  two_way_.emplace(word_);
  if (code_page.IsDoubleByte()) {
    MarkCharacterStarts(word_, code_page, unit_buffer_);
    two_way_on_characters_.emplace(unit_buffer_);
    return;
  }
  std::array<bool, 256> in_word{};
  for (char c : word_) in_word[static_cast<unsigned char>(c)] = true;
  const auto free = std::find(in_word.begin(), in_word.end(), false);
  if (free == in_word.end()) return;
  const uint16_t* table = code_page.SingleByteUpperTable();
  std::vector<uint16_t> text_table(table, table + 65536);
  for (char16_t line_end : {u'\r', u'\n', u'\u2028'}) {
    text_table[line_end] = static_cast<uint16_t>(free - in_word.begin());
  }
  text_bytes_.emplace(std::move(text_table));
}

FicheMatcher::Scan FicheMatcher::FastScan(std::string_view hay, size_t from, size_t origin,
                                          size_t& compared) const {
  const size_t n = word_.size();
  if (hay.size() < n || from > hay.size() - n) return {npos, false};
  const char rare = word_[rare_index_];
  const char* base = hay.data();
  const char* p = base + from + rare_index_;
  const char* last = base + hay.size() - n + rare_index_;  // last place the rare byte may stand
  while (p <= last) {
    p = static_cast<const char*>(std::memchr(p, rare, static_cast<size_t>(last - p) + 1));
    if (!p) break;
    const size_t start = static_cast<size_t>(p - rare_index_ - base);
    if (std::memcmp(base + start, word_.data(), n) == 0) return {start, false};
    compared += n;
    if (compared > kFastScanAllowance * n + 2 * (start - origin)) return {start + 1, true};
    ++p;
  }
  return {npos, false};
}

size_t FicheMatcher::Find(std::string_view hay, size_t from) const {
  if (!fast_scan_) return two_way_->Find(hay, from);
  size_t compared = 0;
  const Scan scan = FastScan(hay, from, from, compared);
  return scan.gave_up ? two_way_->Find(hay, scan.at) : scan.at;
}

bool FicheMatcher::FindOnCharacter(std::string_view hay, size_t from) const {
  MarkCharacterStarts(hay, code_page_, unit_buffer_);
  return two_way_on_characters_->Find(unit_buffer_, from) != npos;
}

bool FicheMatcher::Matches(std::u16string_view line) const {
  if (word_.empty() || line.empty()) return false;
  code_page_.ToAnsiUpper(line, line_buffer_);
  const std::string_view hay(line_buffer_);
  if (!code_page_.IsDoubleByte()) return Find(hay, 0) != npos;
  if (!fast_scan_) return FindOnCharacter(hay, 0);
  // An occurrence counts only when it starts on a character, not on a trail
  // byte. The scans after a rejected one share one allowance, so that many
  // rejections cannot make the search quadratic.
  size_t boundary = 0;  // the start of a character, moved forward only
  size_t compared = 0;
  for (size_t from = 0;;) {
    const Scan scan = FastScan(hay, from, 0, compared);
    if (scan.gave_up) return FindOnCharacter(hay, scan.at);
    if (scan.at == npos) return false;
    while (boundary < scan.at) {
      boundary += code_page_.IsLeadByte(static_cast<unsigned char>(hay[boundary])) ? 2 : 1;
    }
    if (boundary == scan.at) return true;
    from = scan.at + 1;
  }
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
  if (!text_bytes_) {
    FindMatchesLineByLine(lines, matches);
  } else {
    FindInText(lines, matches);
  }
}

// Converts the text with the upper-case table, one byte per code unit, a block
// of whole lines at a time, so that an offset in the bytes is the same offset in
// those lines, and searches each block at once. Line ends become a byte that the
// word lacks, so every occurrence lies inside one line, and the search goes on
// from the next line after each one. A block that holds a surrogate, or text
// not in NFC, is tested line by line: a pair is one "?" in ANSI and a
// composition joins units, so offsets would no longer agree.
void FicheMatcher::FindInText(const FicheLines& lines, std::vector<size_t>& matches) {
  const std::u16string_view text = lines.Text();
  const size_t count = lines.Count();
  for (size_t d = 1; d < count;) {
    // Lines d to e - 1: at least one, at most about kBlockUnits units more.
    const size_t begin = lines.LineStart(d);
    size_t lo = d, hi = count;  // the block ends at the first line start past the limit
    while (hi - lo > 1) {
      const size_t mid = lo + (hi - lo) / 2;
      if (lines.LineStart(mid) - begin <= kBlockUnits)
        lo = mid;
      else
        hi = mid;
    }
    const size_t e = hi;
    const size_t end = e < count ? lines.LineStart(e) : text.size();
    text_buffer_.resize(end - begin);
    const uint16_t marks = text_bytes_->Convert(
        text.data() + begin, end - begin, reinterpret_cast<unsigned char*>(text_buffer_.data()));
    if (marks & CodePage::kNotOneCharacter) {
      for (; d < e; ++d) {
        if (Matches(lines.Line(d))) matches.push_back(d);
      }
      continue;
    }
    const std::string_view hay(text_buffer_);
    for (size_t at = Find(hay, 0); at != npos;) {
      const size_t offset = at + begin;
      // The line that holds the hit: the last line starting at or before it.
      size_t first = d, last = e;
      while (last - first > 1) {
        const size_t mid = first + (last - first) / 2;
        if (lines.LineStart(mid) <= offset)
          first = mid;
        else
          last = mid;
      }
      matches.push_back(first);
      d = first + 1;
      if (d == e) break;
      at = Find(hay, lines.LineStart(d) - begin);
    }
    d = e;
  }
}

}  // namespace quillane
