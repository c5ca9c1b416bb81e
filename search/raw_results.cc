#include "search/raw_results.h"

#include <algorithm>
#include <bit>
#include <new>

#include "platform/keyed_hash.h"
#include "platform/utf.h"

namespace quillane {

namespace {

// Code units of the first chunk, and of the biggest: each new chunk is twice the
// last, up to one huge page with the string's closing zero. So a few results take
// little memory, and millions take few chunks.
constexpr size_t kFirstChunkUnits = (size_t{32} << 10) - 1;
constexpr size_t kChunkUnits = kHugePageBytes / sizeof(char16_t) - 1;
// A record's numbers are kept in 31 bits; offsets in a chunk, in 32.
constexpr size_t kNumberLimit = size_t{1} << 31;

// The path as a result line shows it: its bytes decoded as UTF-8, and every
// control character (a newline in a file name), a tab included, as "?", so that
// the line stays one.
std::u16string ShownPath(std::string_view path) {
  std::u16string shown = Utf8ToUtf16(path);
  for (char16_t& c : shown) {
    if (c == u'\t' || IsShownAsQuestionMark(c)) c = u'?';
  }
  return shown;
}

// The last of `chunks` if `units` more fit there, or else a new one where they do.
RecordChunk& ChunkWithRoom(std::vector<RecordChunk>& chunks, size_t units) {
  if (chunks.empty() || chunks.back().capacity() - chunks.back().size() < units) {
    if (!chunks.empty()) {
      // The last chunk is full: its room left over (up to a long text's size) goes back.
      RecordChunk& full = chunks.back();
      ReleaseUnusedTail(full.data(), full.capacity() + 1, full.size() + 1);
    }
    const size_t next =
        chunks.empty() ? kFirstChunkUnits : std::min(kChunkUnits, 2 * chunks.back().capacity() + 1);
    chunks.emplace_back().reserve(std::max(next, units));
  }
  return chunks.back();
}

// Appends `text` to `chunks`; returns where it is kept, which never moves.
std::u16string_view Keep(std::vector<RecordChunk>& chunks, std::u16string_view text) {
  RecordChunk& chunk = ChunkWithRoom(chunks, text.size());
  const size_t start = chunk.size();
  chunk += text;
  return std::u16string_view(chunk).substr(start);
}

// The same for bytes, kept two to a unit.
std::string_view Keep(std::vector<RecordChunk>& chunks, std::string_view bytes) {
  RecordChunk& chunk = ChunkWithRoom(chunks, (bytes.size() + 1) / 2);
  const size_t start = chunk.size();
  chunk.resize(start + (bytes.size() + 1) / 2);
  char* const kept = reinterpret_cast<char*>(chunk.data() + start);
  std::copy(bytes.begin(), bytes.end(), kept);
  return {kept, bytes.size()};
}

}  // namespace

RecordPlace AppendRecord(std::vector<RecordChunk>& chunks, uint32_t fiche, std::u16string_view line,
                         std::u16string_view partner) {
  if (fiche >= kNumberLimit || line.size() + partner.size() >= kNumberLimit) {
    throw std::bad_alloc();
  }
  const bool short_lengths = line.size() < 0x80 && partner.size() < 0x100;
  const size_t units =
      (fiche < 0x8000 ? 1 : 2) + (short_lengths ? 1 : 5) + line.size() + partner.size();
  RecordChunk& chunk = ChunkWithRoom(chunks, units);
  const RecordPlace place{static_cast<uint32_t>(chunks.size() - 1),
                          static_cast<uint32_t>(chunk.size())};
  if (fiche >= 0x8000) chunk += static_cast<char16_t>(0x8000 + (fiche >> 16));
  chunk += static_cast<char16_t>(fiche);
  if (short_lengths) {
    chunk += static_cast<char16_t>(line.size() << 8 | partner.size());
  } else {
    chunk += static_cast<char16_t>(0x8000 + (line.size() >> 16));
    chunk += static_cast<char16_t>(line.size());
    chunk += static_cast<char16_t>(partner.size() >> 16);
    chunk += static_cast<char16_t>(partner.size());
  }
  chunk += line;
  chunk += partner;
  return place;
}

RawResults::Reader::Reader(const RawResults& raw, size_t first) : raw_(raw) {
  if (first >= raw.count_) {
    place_ = {static_cast<uint32_t>(raw.chunks.size()), 0};  // past the last record
    return;
  }
  place_ = raw.places_[first / kPlaceEvery];
  for (size_t i = first - first % kPlaceEvery; i < first; ++i) Next();
}

ResultRecord RawResults::Reader::Next() {
  const RecordChunk& chunk = raw_.chunks[place_.chunk];
  const ResultRecord record = ReadRecord(chunk.data() + place_.offset);
  place_.offset =
      static_cast<uint32_t>(record.partner.data() + record.partner.size() - chunk.data());
  if (place_.offset == chunk.size()) place_ = {place_.chunk + 1, 0};
  return record;
}

RawResults::Parts RawResults::LineParts(size_t i) const {
  const ResultRecord record = Record(i);
  const Fiche& fiche = fiches[record.fiche];
  return ResultLine::Of(record.line, record.partner, fiche.title, fiche.shown_path);
}

std::u16string RawResults::Line(size_t i) const {
  std::u16string line;
  for (std::u16string_view part : LineParts(i)) line += part;
  return line;
}

uint32_t RawResults::AddFiche(std::string_view path, std::u16string_view title) {
  fiches.push_back(
      {Keep(fiche_texts_, path), Keep(fiche_texts_, title), Keep(fiche_texts_, ShownPath(path))});
  return static_cast<uint32_t>(fiches.size() - 1);
}

void RawResults::Add(uint32_t fiche, std::u16string_view line, std::u16string_view partner) {
  const RecordPlace place = AppendRecord(chunks, fiche, line, partner);
  if (count_ % kPlaceEvery == 0) places_.push_back(place);
  ++count_;
}

void RawResults::AddFicheResults(std::string_view path, const FicheLines& lines,
                                 const std::vector<size_t>& matches) {
  if (matches.empty()) return;
  const uint32_t fiche = AddFiche(path, lines.Line(0));
  // A term's partner follows it, a translation's comes before it.
  const auto partner_index = [](size_t d) { return d % 2 == 1 ? d + 1 : d - 1; };
  auto partner_of = [&](size_t d) { return lines.Line(partner_index(d)); };
  if (matches.size() == 1) {
    Add(fiche, lines.Line(matches[0]), partner_of(matches[0]));
    return;
  }
  // An open-addressing set of the (line, partner) pairs kept so far: each slot
  // holds 1 + the index in `matches` of a kept pair, or 0.
  // A pair's hash mixes its two lines' keyed hashes, and each line is hashed
  // once: a line that holds the word is most often the partner of another.
  size_t slots = 4;
  while (slots < 2 * matches.size()) slots *= 2;
  std::vector<size_t> kept(slots, 0);
  std::vector<uint64_t> line_hashes(matches.size());
  for (size_t k = 0; k < matches.size(); ++k) line_hashes[k] = HashText(lines.Line(matches[k]));
  for (size_t k = 0; k < matches.size(); ++k) {
    const size_t d = matches[k];
    const std::u16string_view line = lines.Line(d);
    const std::u16string_view partner = partner_of(d);
    // The partner's hash: its neighbour's in `matches` when it holds the word
    // too (`matches` is in increasing order).
    const size_t partner_d = partner_index(d);
    const uint64_t partner_hash = k + 1 < matches.size() && matches[k + 1] == partner_d
                                      ? line_hashes[k + 1]
                                  : k > 0 && matches[k - 1] == partner_d ? line_hashes[k - 1]
                                                                         : HashText(partner);
    // Both hashes are keyed: a plain mix of them cannot be steered either.
    size_t slot =
        (line_hashes[k] ^ std::rotl(partner_hash, 29) * 0x9E3779B97F4A7C15u) & (slots - 1);
    bool seen = false;
    for (; kept[slot] != 0 && !seen; slot = (slot + 1) & (slots - 1)) {
      const size_t earlier = matches[kept[slot] - 1];
      seen = lines.Line(earlier) == line && partner_of(earlier) == partner;
    }
    if (seen) continue;
    kept[slot] = k + 1;
    Add(fiche, line, partner);
  }
}

}  // namespace quillane
